#include "app/change_password_dialog.h"

#include "app/qt_strings.h"
#include "app/site_password.h"
#include "store/audit_trail_store.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace fw::app {

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent, SecurityEnvironment environment)
    : QDialog(parent), env_(std::move(environment)) {
    setObjectName("ChangePasswordFrm");
    setWindowTitle("Enable security");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    auto add = [&](QLineEdit*& edit, const char* name, const char* caption, const char* note) {
        edit = maskedPasswordEdit(name, this);
        auto* label = named(new QLabel(caption, this), QString("Lbl") + name);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
        if (note) {
            auto* hint = named(new QLabel(note, this), QString("Note") + name);
            hint->setEnabled(false);
            grid->addWidget(hint, row++, 1);
        }
    };
    add(oldPassword_, "OldPassword", "&Original Password", "(Leave blank for first time use)");
    add(newPassword_, "NewPassword", "&New Password", nullptr);
    add(newPassword2_, "NewPassword2", "Password Confirmation",
        "(The above two should be identical)");
    layout->addLayout(grid);
    addSecurityButtons(this, layout, "&Change", "BtnChange",
                       {oldPassword_, newPassword_, newPassword2_}, [this] { changePassword(); });
}

// The trail says that the site password changed (or was removed), never what it is.
void ChangePasswordDialog::recordChange(bool removed) {
    evidence::AuditRecord record;
    record.action = "site password changed";
    record.details = removed ? R"({"password":"removed"})" : R"({"password":"changed"})";
    appendToTrailInUse(record);
}

void ChangePasswordDialog::changePassword() {
    const std::string typed = newPassword_->text().toStdString();
    if (passwordKey(typed) != passwordKey(newPassword2_->text().toStdString())) {
        tellSecurity(this, env_,
                     tx("The confirmation password is not the same as the new password.",
                        "RSPasswordConfirmation"));
        return;
    }
    SitePassword& password = passwordOf(env_);
    const SitePassword::Check current = password.check(oldPassword_->text().toStdString());
    if (current == SitePassword::Check::Wait) {
        tellSecurity(this, env_, passwordWaitText(password.secondsToWait()));
        return;
    }
    if (current != SitePassword::Check::Match) {
        oldPassword_->clear();
        tellSecurity(this, env_, tx("Current password was not entered.", "RSPasswordNotEntered"));
        return;
    }
    if (!password.set(typed)) {
        tellSecurity(this, env_,
                     tx("The password could not be stored. Check that the per-machine settings "
                        "file can be written.",
                        "RSPasswordNotStored"));
        return;
    }
    recordChange(typed.empty());
    for (QLineEdit* edit : {oldPassword_, newPassword_, newPassword2_})
        edit->clear();
    unlockSecurity(env_);
    accept();
}

} // namespace fw::app
