// Mail addresses, server addresses, subjects and attachment names are typed by users or come
// from settings files and file names: any bytes. Whatever they hold, a header built from them is
// one header (no line break but the folding of a long subject), in ASCII, and an accepted
// server address never keeps a password.
//
// Input: pieces separated by 0x00: a mail address, a server address, a subject, a file name.

#include "mail/desktop_mail.h"
#include "mail/mail_message.h"
#include "mail/smtp_sender.h"

#include "fuzz_pieces.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Printable ASCII only, except where `folds` allows "\r\n " between encoded words.
bool oneAsciiLine(const std::string& text, bool folds) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (folds && c == '\r' && text.compare(i, 3, "\r\n ") == 0) {
            i += 2;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c >= 0x7F) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<std::string> pieces = fw::fuzz::pieces(data, size, 4);
    const std::string& address = pieces[0];
    const std::string& server = pieces[1];
    const std::string& subject = pieces[2];
    const std::string& fileName = pieces[3];

    if (fw::isMailAddress(address) &&
        (address.find_first_of("\r\n<>,") != std::string::npos || address[0] == '-'))
        __builtin_trap();

    const std::string encoded = fw::encodeSubject(subject);
    if (!oneAsciiLine(encoded, true)) __builtin_trap();

    std::string error;
    const auto parsed = fw::parseSmtpAddress(server, error);
    if (parsed && (fw::smtpAddressHoldsPassword(parsed->url) ||
                   parsed->url.find_first_of("\r\n ") != std::string::npos))
        __builtin_trap();
    if (!parsed && error.empty()) __builtin_trap();

    if (!oneAsciiLine(fw::attachmentDisposition(fileName), false)) __builtin_trap();
    if (!oneAsciiLine(fw::attachmentContentType(fileName), false)) __builtin_trap();

    const fw::MailMessage message{address, subject, fileName, {fileName}};
    if (!oneAsciiLine(fw::mailtoUrl(message), false)) __builtin_trap();
    return 0;
}
