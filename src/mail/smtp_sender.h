#pragma once
// Sends a message straight to a mail server over SMTP (libcurl): "smtp://HOST:PORT" (STARTTLS
// when the server offers it, and required before a login), or "smtps://HOST:PORT" (TLS from
// the start). The message is MIME: the body as UTF-8 text, each file attached in base64.
// The password is used for this send only; it is never logged.

#include "mail/mail_message.h"

#include <string>

namespace fw {

struct SmtpSettings {
    std::string url;      // smtp://HOST:PORT or smtps://HOST:PORT
    std::string user;     // empty: no login
    std::string password; // for the login
    std::string from;     // the sender's address; empty: the user when it is an address
    std::string caFile;   // certificate authorities to trust beside the system's (optional)
    long timeoutSeconds = 60;
};

MailResult sendSmtp(const SmtpSettings& settings, const MailMessage& message);

// The Subject header's value: plain ASCII as it is, anything else as RFC 2047 UTF-8 words;
// line breaks become blanks (a subject never adds a header).
std::string encodeSubject(const std::string& subject);

} // namespace fw
