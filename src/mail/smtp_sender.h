#pragma once
// Sends a message straight to a mail server over SMTP (libcurl): "smtp://HOST:PORT" (STARTTLS
// when the server offers it, and required before a login, whether the user comes from the
// settings or from the address), or "smtps://HOST:PORT" (TLS from the start). The message is
// MIME: the body as UTF-8 text, each file attached in base64. The password is used for this
// send only; it is never logged.

#include "mail/mail_message.h"

#include <atomic>
#include <optional>
#include <string>

namespace fw {

struct SmtpSettings {
    std::string url;      // smtp://HOST:PORT or smtps://HOST:PORT
    std::string user;     // empty: no login
    std::string password; // for the login
    std::string from;     // the sender's address; empty: the user when it is an address
    std::string caFile;   // certificate authorities to trust beside the system's (optional)
    long connectTimeoutSeconds = 20; // until the server has answered
    long timeoutSeconds = 60;        // the whole send
    // Set from another thread, it stops a send under way (MailError::Cancelled).
    const std::atomic<bool>* cancel = nullptr;
};

MailResult sendSmtp(const SmtpSettings& settings, const MailMessage& message);

// A mail server's address taken apart: smtp:// or smtps://, a host, and the user when the
// address names one ("smtp://alice@HOST:PORT" is a login as alice). An address that holds a
// password is refused: an address shows in the process list and is kept in settings files.
struct SmtpAddress {
    std::string url;  // the address without its user
    std::string user; // the login the address names, or empty
    bool tls = false; // smtps://: TLS from the start
};
std::optional<SmtpAddress> parseSmtpAddress(const std::string& text, std::string& error);
bool smtpAddressHoldsPassword(const std::string& text);

// The Content-Type and Content-Disposition header lines of an attached file: application/pdf
// for .pdf, text/csv (UTF-8) for .csv, application/octet-stream for anything else; the name as
// a quoted string when it is plain printable ASCII, else by RFC 2231 (filename*=utf-8''...),
// so that no name can end a header line.
std::string attachmentContentType(const std::string& fileName);
std::string attachmentDisposition(const std::string& fileName);

// The Subject header's value: printable ASCII as it is, anything else as RFC 2047 UTF-8 words;
// line breaks become blanks (a subject never adds a header).
std::string encodeSubject(const std::string& subject);

} // namespace fw
