#pragma once
// ChangePasswordDialog: "Enable security" with the current password (blank when none is set
// yet), the new one and its confirmation. See login_dialog.h.

#include "app/login_dialog.h"

namespace fw::app {

class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget* parent = nullptr, SecurityEnvironment environment = {});

    // "&Change": the new password and its confirmation must be the same and the current one
    // right; then the new one is stored (an empty one removes the password), the options
    // unlock and the window hides. Otherwise told, and nothing is stored.
    void changePassword();

private:
    void recordChange(bool removed);
    QLineEdit* oldPassword_ = nullptr;
    QLineEdit* newPassword_ = nullptr;
    QLineEdit* newPassword2_ = nullptr;
    SecurityEnvironment env_;
};

} // namespace fw::app
