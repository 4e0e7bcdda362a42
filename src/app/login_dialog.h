#pragma once
// The two "Enable security" windows: LoginDialog asks for the site password, and
// ChangePasswordDialog (change_password_dialog.h) sets or changes it. Either one, after the
// right password, unlocks the lock-down options of the options window and hides itself.

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <vector>

class QBoxLayout;
class QLineEdit;

namespace fw::app {

class SitePassword;

struct SecurityEnvironment {
    SitePassword* password = nullptr; // null: the run's (sitePassword())
    // An error box with an OK button; empty: a real one.
    std::function<void(QMessageBox::Icon icon, const QString& text)> message;
    // After the right password; empty: the options window of the run unlocks.
    std::function<void()> unlocked;
};

// A password edit that shows '#' for every character typed.
QLineEdit* maskedPasswordEdit(const char* name, QWidget* parent);

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr, SecurityEnvironment environment = {});

    // "&Enable": the password typed is checked; right: unlock and hide; wrong: told, and the
    // window stays.
    void unlockWithPassword();

private:
    QLineEdit* oldPassword_ = nullptr;
    SecurityEnvironment env_;
};

// Shared by both windows.
SitePassword& passwordOf(const SecurityEnvironment& env);
void tellSecurity(QWidget* window, const SecurityEnvironment& env, const QString& text);
void unlockSecurity(const SecurityEnvironment& env);
// The window's default button and "Cancel" (which empties `fields` and closes the window).
void addSecurityButtons(QDialog* window, QBoxLayout* layout, const char* caption, const char* name,
                        std::vector<QLineEdit*> fields, std::function<void()> onClick);
// "Too many wrong passwords..." with the seconds left.
QString passwordWaitText(int seconds);

} // namespace fw::app
