// The input box every question of the window uses (the database's and the mail server's
// password among them).

#include "app/main_window.h"
#include "app/qt_strings.h"

#include <QInputDialog>
#include <QLineEdit>

namespace fw::app {

std::optional<QString> MainWindow::askText(const QString& title, const QString& prompt,
                                           const QString& proposal, bool password) {
    if (env_.dialogs.text) return env_.dialogs.text(title, prompt, proposal);
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, title, prompt, password ? QLineEdit::Password : QLineEdit::Normal, proposal, &ok);
    if (!ok) return std::nullopt;
    return text;
}

} // namespace fw::app
