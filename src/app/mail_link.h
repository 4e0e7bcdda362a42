#pragma once
// The main window's e-mail: the "Email" button and its "eMail results" window, the automatic
// e-mail after a save, and the one way both send (the mail server of the options, or the
// desktop's mail program). Sent on the mail thread (desk::MailService); the outcome comes back
// on the window's thread.

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace fw {
class IniFile;
struct MailMessage;
struct MailResult;
struct ThermochronImages;
} // namespace fw
namespace fw::desk {
class MailPasswords;
class MailService;
} // namespace fw::desk

namespace fw::app {

class MailDialog;

// What the e-mail asks of the window.
class MailHost {
public:
    virtual ~MailHost() = default;
    virtual IniFile* mailSettings() const = 0;
    // Asks for a password (the mail server's); nullopt when declined.
    virtual std::optional<QString> askPassword(const QString& prompt) = 0;
    // The folder new results files go to (empty: none set).
    virtual QString resultsFolder() const = 0;
    // The description new results files are named after.
    virtual std::string mailDescription() const = 0;
    // "Send directly" on the Actions tab.
    virtual bool sendDirectly() const = 0;
    // The readings as the Log tab shows them, written to `csv`; `done(false)` when not written.
    virtual void writeReadingsCsv(const QString& csv, std::function<void(bool written)> done) = 0;
    virtual void tellMail(QMessageBox::Icon icon, const QString& text) = 0;
    virtual void mailStatus(const QString& text) = 0;
    // An output was sent ("email") as `file`, for the audit trail.
    virtual void outputWritten(const std::string& action, const QString& file) {
        (void)action;
        (void)file;
    }
};

class MailLink : public QObject {
    Q_OBJECT
public:
    // `window`: the "eMail results" window's parent; `answeredBoxes`: the window's message
    // boxes are answered by the caller (tests), so the dialog's errors go there too.
    MailLink(QWidget* window, MailHost& host, ThermochronImages& images, bool answeredBoxes);
    ~MailLink() override;

    // "Email" at the end of `layout`.
    void buildEmailButton(QBoxLayout* layout);
    // "Email": the results written to a file and the "eMail results" window shown with it.
    void emailResults();
    // After a save: the file mailed to the automatic address, when there is one.
    // Then `next` runs, whatever came of it.
    void autoEmail(const QString& fileName, std::function<void()> next);

    desk::MailService& service() { return *mail_; }
    // Stops a send under way and the mail thread.
    void stop();
    QPushButton* emailButton() const { return emailBtn_; }
    // The "eMail results" window (made on first use).
    MailDialog* const& dialog() const { return mailDialog_; }

private:
    // Through the mail server of the options (direct) or the desktop's mail program.
    // Gives the function that stops it.
    std::function<void()> sendEmail(const MailMessage& message, bool direct,
                                    std::function<void(const MailResult&)> done);

    QWidget* window_;
    MailHost& host_;
    ThermochronImages& images_;
    bool answeredBoxes_;
    QPushButton* emailBtn_ = nullptr;
    MailDialog* mailDialog_ = nullptr;
    std::unique_ptr<desk::MailPasswords> mailPasswords_;
    std::unique_ptr<desk::MailService> mail_;
};

} // namespace fw::app
