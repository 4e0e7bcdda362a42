/*
 * Builds the password window of "Enable security" and the helpers both security windows share: the
 * masked edit, the password store, the error box, unlocking, and the Enable/Cancel buttons. Enable
 * runs unlockWithPassword, which checks the typed text, always empties the field, and on a match
 * unlocks and accepts. On a wait or a wrong password it reports and keeps the window open.
 */
#include "app/login_dialog.h"

#include "app/options_dialog.h"
#include "app/qt_strings.h"
#include "app/site_password.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw::app {

QLineEdit* maskedPasswordEdit(const char* name, QWidget* parent) {
    auto* edit = named(new QLineEdit(parent), name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet("QLineEdit { lineedit-password-character: 35; }"); // '#'
    edit->setMinimumWidth(220);
    return edit;
}

SitePassword& passwordOf(const SecurityEnvironment& env) {
    // An injected store wins; otherwise the run's shared sitePassword(), so callers always get a
    // reference.
    return env.password ? *env.password : sitePassword();
}

void tellSecurity(QWidget* window, const SecurityEnvironment& env, const QString& text) {
    // With env.message set, no box is shown at all; otherwise a modal box titled with the window's
    // own title.
    if (env.message)
        env.message(QMessageBox::Critical, text);
    else
        QMessageBox(QMessageBox::Critical, window->windowTitle(), text, QMessageBox::Ok, window)
            .exec();
}

void unlockSecurity(const SecurityEnvironment& env) {
    // env.unlocked takes precedence; with neither it set nor an options form open, nothing
    // unlocks.
    if (env.unlocked)
        env.unlocked();
    else if (OptionsDialog* options = optionsForm())
        options->enableSecurity();
}

void addSecurityButtons(QDialog* window, QBoxLayout* layout, const char* caption, const char* name,
                        std::vector<QLineEdit*> fields, std::function<void()> onClick) {
    auto* buttons = new QDialogButtonBox(window);
    QPushButton* ok = buttons->addButton(caption, QDialogButtonBox::AcceptRole);
    ok->setObjectName(name);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("BtnCancel");
    layout->addWidget(buttons);
    QObject::connect(ok, &QPushButton::clicked, window, std::move(onClick));
    // Cancel empties the given edits before rejecting, so a typed password is gone when the window
    // is shown again.
    QObject::connect(cancel, &QPushButton::clicked, window, [window, fields] {
        for (QLineEdit* edit : fields)
            edit->clear();
        window->reject();
    });
}

QString passwordWaitText(int seconds) {
    return tx("Too many wrong passwords. Try again in %1 seconds.", "RSPasswordWait").arg(seconds);
}

LoginDialog::LoginDialog(QWidget* parent, SecurityEnvironment environment)
    : QDialog(parent), env_(std::move(environment)) {
    setObjectName("LoginFrm");
    setWindowTitle("Enable security");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    oldPassword_ = maskedPasswordEdit("OldPassword", this);
    auto* label = named(new QLabel("Password", this), "LblPassword");
    label->setBuddy(oldPassword_);
    form->addRow(label, oldPassword_);
    layout->addLayout(form);
    addSecurityButtons(this, layout, "&Enable", "BtnEnable", {oldPassword_},
                       [this] { unlockWithPassword(); });
}

void LoginDialog::unlockWithPassword() {
    SitePassword& password = passwordOf(env_);
    const SitePassword::Check result = password.check(oldPassword_->text().toStdString());
    // Cleared before the result is acted on, so every outcome leaves the field empty.
    oldPassword_->clear();
    if (result == SitePassword::Check::Match) {
        unlockSecurity(env_);
        accept();
    } else if (result == SitePassword::Check::Wait) {
        // On Wait, the text carries the seconds the store still holds back further checks.
        tellSecurity(this, env_, passwordWaitText(password.secondsToWait()));
    } else {
        tellSecurity(this, env_, tx("Password incorrect.", "RSPasswordIncorrect"));
    }
}

} // namespace fw::app
