/*
 * Builds the mail server settings from the ini file and runs each send as a task on one worker;
 * the outcome comes back through the receiver. Each send gets a shared stop flag. The service
 * keeps only weak references to these flags, so cancelAll and each send's canceller can set a flag
 * without keeping it alive. Before posting, the run's password is filled in, from the keyring when
 * remembering or else by asking. In the result callback it is then cleared, forgotten or kept
 * depending on the outcome.
 */
#include "desk/mail_service.h"

#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "mail/desktop_mail.h"

#include <algorithm>

namespace fw::desk {

SmtpSettings mailServerSettings(const IniFile* settings) {
    SmtpSettings s;
    s.url = readIniString(settings::mail::Server, settings, "");
    s.user = readIniString(settings::mail::User, settings, "");
    s.from = readIniString(settings::mail::From, settings, "");
    // No control for these two: set by hand.
    s.caFile = readIniString(settings::mail::CaFile, settings, "");
    // The timeout is floored at one second: a setting of 0 or -5 becomes 1, and an absent one
    // becomes 60.
    s.timeoutSeconds = std::max(1, readIniInteger(settings::mail::Timeout, settings, 60));
    // The connect timeout keeps its SmtpSettings default unless that exceeds the overall timeout;
    // a timeout of 5 caps it at 5.
    s.connectTimeoutSeconds = std::min(s.connectTimeoutSeconds, s.timeoutSeconds);
    return s;
}

MailService::MailService(QObject* receiver, MailPasswords& passwords)
    : receiver_(receiver), passwords_(passwords), worker_("mail") {}

MailService::~MailService() {
    // The flags are set before finish() so that queued sends return the cancelled result instead
    // of contacting the server.
    cancelAll();
    worker_.finish();
}

void MailService::cancelAll() {
    for (const auto& stop : stops_)
        if (const auto flag = stop.lock()) *flag = true;
}

namespace {

MailResult cancelled() {
    return {false, "The message was not sent: it was cancelled.", MailError::Cancelled};
}

} // namespace

std::function<void()> MailService::send(const MailMessage& message, bool direct, SmtpSettings s,
                                        bool remember,
                                        std::function<void(const MailResult&)> done) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // Expired entries are pruned on each send, so stops_ holds only flags that some send still
    // owns.
    std::erase_if(stops_, [](const auto& kept) { return kept.expired(); });
    stops_.push_back(stop);
    // The canceller holds only a weak reference, so calling it after the send has finished does
    // nothing.
    const auto canceller = [weak = std::weak_ptr(stop)] {
        if (const auto flag = weak.lock()) *flag = true;
    };
    if (!direct) {
        worker_.post<MailResult>(
            [message, stop] { return *stop ? cancelled() : sendWithDesktop(message); }, receiver_,
            std::move(done));
        return canceller;
    }
    // Without a server, done is called before send returns, and an empty function comes back
    // because there is nothing to cancel.
    if (s.url.empty()) {
        done({false, "No mail server is set in Options (Save: \"Mail server\").",
              MailError::NotSetUp});
        return {};
    }
    // "Remember": the password from the desktop's keyring, and kept there once it worked.
    const std::string keyringKey = "smtp " + s.user + " " + s.url;
    bool fromKeyring = false;
    // The keyring is read only while this run holds no password; once password_ is set, later
    // sends reuse it without reading the keyring or asking.
    if (!s.user.empty() && password_.empty() && remember) {
        if (auto kept = passwords_.kept(keyringKey)) {
            password_ = *kept;
            fromKeyring = true;
        }
    }
    bool asked = false;
    // With no user, no password is asked for, and an empty one is sent.
    if (!s.user.empty() && password_.empty()) {
        const auto password = passwords_.ask(s.user);
        if (!password) {
            done({false, "No password was given for the mail server.", MailError::NotSetUp});
            return {};
        }
        password_ = *password;
        asked = true;
    }
    s.password = password_;
    // The raw pointer stays valid while the task runs, because the task also captures stop by
    // shared_ptr.
    s.cancel = stop.get();
    worker_.post<MailResult>(
        [s, message, stop] { return *stop ? cancelled() : sendSmtp(s, message); }, receiver_,
        [this, s, keyringKey, fromKeyring, asked, remember,
         done = std::move(done)](const MailResult& r) {
            if (r.kind == MailError::Login) {
                // The password is cleared only if it is still the one that was tried. A keyring
                // password that was refused is also removed from the keyring.
                if (password_ == s.password) password_.clear(); // asked again next time
                if (fromKeyring) passwords_.forget(keyringKey);
            } else if (r.ok && asked && remember) {
                std::string why;
                if (!passwords_.keep(keyringKey, s.password, why) && passwordNotKept)
                    passwordNotKept(why);
            }
            if (done) done(r);
        });
    return canceller;
}

} // namespace fw::desk
