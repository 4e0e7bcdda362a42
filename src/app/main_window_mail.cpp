// The main window's answers to its database and mail links: the password dialog, the
// description edits, "Send directly"; the input box every question of the window uses.

#include "app/main_window.h"
#include "app/qt_strings.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>

namespace fw::app {

std::optional<QString> MainWindow::askPassword(const QString& prompt) {
    return askText(productName_, prompt, {}, true);
}

std::optional<QString> MainWindow::askText(const QString& title, const QString& prompt,
                                           const QString& proposal, bool password) {
    if (env_.dialogs.text) return env_.dialogs.text(title, prompt, proposal);
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, title, prompt, password ? QLineEdit::Password : QLineEdit::Normal, proposal, &ok);
    if (!ok) return std::nullopt;
    return text;
}

QLineEdit* MainWindow::descriptionEdit(int n) const {
    return mission_->descriptionEdit(n);
}

bool MainWindow::sendDirectly() const {
    return useOutlook_->isChecked();
}

} // namespace fw::app
