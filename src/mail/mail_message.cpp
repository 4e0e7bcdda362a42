/*
 * Shared by both senders: the log names of MailError values, the warning written for a failed
 * result, and the address check run before a message goes out.
 */
#include "mail/mail_message.h"

#include "core/log.h"

namespace fw {

std::string_view mailErrorName(MailError kind) {
    switch (kind) {
    case MailError::None:
        return "none";
    case MailError::BadAddress:
        return "bad address";
    case MailError::Attachment:
        return "attachment";
    case MailError::Unreachable:
        return "unreachable";
    case MailError::Login:
        return "login";
    case MailError::Encryption:
        return "encryption";
    case MailError::Refused:
        return "refused";
    case MailError::NotSetUp:
        return "not set up";
    case MailError::Cancelled:
        return "cancelled";
    case MailError::Other:
        return "other";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

const MailResult& logMailResult(const MailResult& result) {
    if (!result.ok && log::enabled(log::Tag::Mail, log::Level::Warning)) {
        const std::string_view kind = mailErrorName(result.kind);
        // The kind goes through %.*s with its size because a string_view need not end in a null.
        log::writef(log::Tag::Mail, log::Level::Warning, "not sent (%.*s): %s",
                    static_cast<int>(kind.size()), kind.data(), result.error.c_str());
    }
    return result;
}

bool isMailAddress(const std::string& address) {
    const auto at = address.find('@');
    // Needs a character before the @ and at least one after it: "a@b" passes, "@b" and "a@" do
    // not.
    if (at == std::string::npos || at == 0 || at + 1 >= address.size()) return false;
    if (address[0] == '-') return false; // never taken for a program's option
    if (address.find('@', at + 1) != std::string::npos) return false;
    for (const char c : address) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes up to 0x20 cover blanks and control characters; bytes above 0x7F pass, so
        // addresses in UTF-8 are accepted.
        if (u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == ',' || c == '"' || c == '\\')
            return false;
    }
    return true;
}

} // namespace fw
