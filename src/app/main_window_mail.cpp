// The main window's answers to its database and mail links: the password dialog, the
// description edits, "Send directly".

#include "app/main_window.h"
#include "app/mission_settings_panel.h"
#include "app/qt_strings.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>

namespace fw::app {

std::optional<QString> MainWindow::askPassword(const QString& prompt) {
    if (env_.dialogs.text) return env_.dialogs.text(productName_, prompt, {});
    bool ok = false;
    const QString p =
        QInputDialog::getText(this, productName_, prompt, QLineEdit::Password, {}, &ok);
    if (!ok) return std::nullopt;
    return p;
}

QLineEdit* MainWindow::descriptionEdit(int n) const {
    return missionPanel_->descriptionEdit(n);
}

bool MainWindow::sendDirectly() const {
    return useOutlook_->isChecked();
}

} // namespace fw::app
