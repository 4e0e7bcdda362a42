#pragma once
// One message of results: an address, a subject, a body and the files attached.

#include <filesystem>
#include <string>
#include <vector>

namespace fw {

struct MailMessage {
    std::string to;
    std::string subject;
    std::string body;
    std::vector<std::filesystem::path> attachments;
};

// What a send came to: ok, or one sentence saying why not (the server, the login, a refused
// recipient, a missing file).
struct MailResult {
    bool ok = false;
    std::string error;
};

// True when `address` is one plain e-mail address: an at sign after its first character, a
// domain after it, no blanks, control characters, angle brackets or commas.
bool isMailAddress(const std::string& address);

} // namespace fw
