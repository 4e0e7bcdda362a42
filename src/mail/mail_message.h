#pragma once
// One message of results: an address, a subject, a body and the files attached.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct MailMessage {
    std::string to;
    std::string subject;
    std::string body;
    std::vector<std::filesystem::path> attachments;
};

// Why a message was not sent, for a caller to act on (the sentence says it to a person).
enum class MailError {
    None,
    BadAddress,  // the mail server's address, the recipient's or the sender's is not one
    Attachment,  // a file to attach is missing or cannot be read
    Unreachable, // the server cannot be reached or did not answer in time
    Login,       // the server refused the login (a wrong or missing password)
    Encryption,  // no encrypted connection, or its certificate was not accepted
    Refused,     // the server refused the recipient or the message
    NotSetUp,    // no mail server set, no password given, no mail program found
    Cancelled,   // the send was stopped (by the user, or the program closing)
    Other,
};

// What a send came to: ok, or one sentence saying why not (the server, the login, a refused
// recipient, a missing file) and its kind.
struct MailResult {
    bool ok = false;
    std::string error;
    MailError kind = ok ? MailError::None : MailError::Other;
};

// The kind's name for the log: "bad address", "login", ...
std::string_view mailErrorName(MailError kind);

// A failed send goes to the log (tag mail) with its kind and sentence; nothing when it went.
// Returns `result`.
const MailResult& logMailResult(const MailResult& result);

// True when `address` is one plain e-mail address: an at sign after its first character, a
// domain after it, no blanks, control characters, angle brackets or commas.
bool isMailAddress(const std::string& address);

} // namespace fw
