#include "mail/mail_message.h"

namespace fw {

bool isMailAddress(const std::string& address) {
    const auto at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size()) return false;
    if (address[0] == '-') return false; // never taken for a program's option
    if (address.find('@', at + 1) != std::string::npos) return false;
    for (const char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == ',' || c == '"' || c == '\\')
            return false;
    }
    return true;
}

} // namespace fw
