#include "core/display_text.h"

namespace fw {

namespace {

// The length of the valid UTF-8 character at `at` (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the bytes there are not one.
std::size_t utf8Length(std::string_view s, std::size_t at, uint32_t& codePoint) {
    const auto b = static_cast<unsigned char>(s[at]);
    std::size_t len = 0;
    uint32_t min = 0;
    if (b < 0x80) {
        codePoint = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0) {
        len = 2, min = 0x80, codePoint = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, min = 0x800, codePoint = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, codePoint = b & 0x07u;
    } else {
        return 0;
    }
    if (at + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[at + k]);
        if ((c & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (c & 0x3Fu);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return len;
}

bool isControl(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string displayText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        uint32_t cp = 0;
        if (const std::size_t len = utf8Length(bytes, at, cp)) {
            if (!isControl(cp)) out.append(bytes, at, len);
            at += len;
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[at++]);
        if (b == 0x80)
            appendUtf8(out, 0x20AC);
        else if (b != 0xFF && !isControl(b))
            appendUtf8(out, b);
    }
    return out;
}

std::string displayText(std::span<const uint8_t> bytes) {
    return displayText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string displayTextStart(std::span<const uint8_t> bytes) {
    // The last lead byte among the final three, and whether its character is complete.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const uint8_t b = bytes[bytes.size() - back];
        if ((b & 0xC0) == 0x80) continue;
        const std::size_t len = (b & 0xE0) == 0xC0   ? 2
                                : (b & 0xF0) == 0xE0 ? 3
                                : (b & 0xF8) == 0xF0 ? 4
                                                     : 1;
        if (len > back) bytes = bytes.first(bytes.size() - back);
        break;
    }
    return displayText(bytes);
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace fw
