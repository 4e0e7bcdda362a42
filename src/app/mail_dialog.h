#pragma once
// MailDialog ("eMail results"): the address (the last one used comes back), subject, body, the
// results file attached (and, when ticked, its readings as a CSV file) and "Send directly" (through
// the mail server in Options, otherwise the desktop's mail program). Send hands the message to
// `send`; a failure says why and the window stays open, a success remembers the address and closes
// it. The window is not held while the message goes; Cancel stops it.

#include "mail/mail_message.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace fw::test {
struct MainWindowPeer;
}

namespace fw::app {

class MailDialog : public QDialog {
    Q_OBJECT
public:
    explicit MailDialog(QWidget* parent = nullptr);

    // Sends the message (direct: through the mail server) and tells `done` the outcome later,
    // on this thread; gives a function that stops the send (Cancel while it is under way).
    std::function<std::function<void()>(const MailMessage& message, bool direct,
                                        std::function<void(const MailResult&)> done)>
        send;
    // Writes the readings as a CSV file and gives its path to `written` once it is there;
    // empty when it could not (it has said why). Unset: no CSV can be attached.
    std::function<void(std::function<void(const QString& csv)> written)> readingsCsv;
    // Tells an error (tests answer it); unset: a message box.
    std::function<void(const QString& text)> error;

    void setAttachment(const QString& path);
    void sendMail();
    // Cancel: a send under way is stopped and says nothing more.
    void reject() override;

private:
    void sendMessage(const MailMessage& m);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend struct test::MainWindowPeer;
    QLineEdit* receiverEmail_ = nullptr;
    QLineEdit* theSubject_ = nullptr;
    QPlainTextEdit* theBody_ = nullptr;
    QLineEdit* theAttachment_ = nullptr;
    QCheckBox* attachCsv_ = nullptr;
    QCheckBox* useOutlook_ = nullptr;
    QPushButton* sendBtn_ = nullptr;
    std::function<void()> stopSend_; // while a send is under way
};

} // namespace fw::app
