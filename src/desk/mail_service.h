#pragma once
// Sending results by e-mail without stopping the window: the message goes to the mail server
// (or the desktop's mail program) on a thread of its own and the outcome comes back on the
// main thread. The mail server's password is asked once a run, or taken from the desktop's
// keyring when the user asked to remember it, and kept there once it worked; where it is asked
// and kept is the caller's (MailPasswords).

#include "desk/serial_worker.h"
#include "mail/mail_message.h"
#include "mail/smtp_sender.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fw {
class IniFile;
}

namespace fw::desk {

// Where the mail server's password comes from and is kept.
class MailPasswords {
public:
    virtual ~MailPasswords() = default;
    // Asks the user for the password of `user`; nullopt when they declined.
    virtual std::optional<std::string> ask(const std::string& user) = 0;
    // The password kept under `key` in the desktop's keyring, if any.
    virtual std::optional<std::string> kept(const std::string& key) = 0;
    // Keeps it there; false with `why` when it cannot.
    virtual bool keep(const std::string& key, const std::string& password, std::string& why) = 0;
    virtual void forget(const std::string& key) = 0;
};

// The mail server of the settings: its address, login, sender, the certificate authorities a
// site trusts beside the system's, and how long a send may take ("SmtpTimeout", seconds).
SmtpSettings mailServerSettings(const IniFile* settings);

class MailService {
public:
    // `receiver`: the main-thread object whose life bounds the answers.
    MailService(QObject* receiver, MailPasswords& passwords);
    // Stops a send under way and waits for its thread.
    ~MailService();
    MailService(const MailService&) = delete;
    MailService& operator=(const MailService&) = delete;

    // Sends `message` through the mail server of `smtp` (its password filled in here), or,
    // unless `direct`, hands it to the desktop's mail program. `done` is told the outcome on
    // the main thread; a message that cannot be sent for want of a server or a password is
    // told at once. The function returned stops this send (told MailError::Cancelled) if it
    // is still under way or waiting.
    std::function<void()> send(const MailMessage& message, bool direct, SmtpSettings smtp,
                               bool remember, std::function<void(const MailResult&)> done);

    // Told when a password that worked could not be kept in the keyring.
    std::function<void(const std::string& why)> passwordNotKept;

    int pending() const { return worker_.pending(); }
    // Stops every send under way or waiting (each told MailError::Cancelled): the program
    // closes.
    void cancelAll();

private:
    QPointer<QObject> receiver_;
    MailPasswords& passwords_;
    std::string password_; // for this run; cleared when the server refuses it
    // Each send's stop flag, set for all when the service closes.
    std::vector<std::weak_ptr<std::atomic<bool>>> stops_;
    SerialWorker worker_;
};

} // namespace fw::desk
