/*
 * Turns bytes from a logger's memory into text that can be shown. displayText walks the bytes with
 * nextCodePoint and copies each valid character that isControl does not reject. Each byte that
 * fails to decode is read as a single-byte Latin-1 character and re-encoded with appendUtf8.
 * displayTextStart first drops a character cut off at the end, so its bytes are not read as
 * Latin-1. utf8Prefix cuts text at a character boundary without decoding it.
 */
#include "core/display_text.h"

namespace fw {

namespace {

// C0 controls, DEL and C1, the line and paragraph separators, the left-to-right and right-to-left
// marks, the embedding and override marks U+202A-U+202E and the isolates U+2066-U+2069.
bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace

// Precondition: i < s.size(), since the lead byte is read without a check. Each failure moves i on
// by exactly one byte, so a caller can go on decoding from the next byte.
std::optional<char32_t> nextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // The lead byte gives the length and its payload bits; minimum is the smallest code point that
    // needs this length.
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return std::nullopt;
    }
    if (i + length > s.size()) {
        ++i;
        return std::nullopt;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Example: C0 80 decodes to 0, below the two-byte minimum 0x80, so this overlong form of NUL
    // is refused; surrogates D800-DFFF are refused as well.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += length;
    return cp;
}

// Picks the one- to four-byte form by the size of the value; callers pass code points from
// nextCodePoint or single byte values.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string displayText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t start = at;
        if (const std::optional<char32_t> cp = nextCodePoint(bytes, at)) {
            // A valid character's bytes are copied as they stand rather than re-encoded.
            if (!isControl(*cp)) out.append(bytes, start, at - start);
            continue;
        }
        // Not UTF-8: a byte of an older program's single-byte text.
        const auto b = static_cast<unsigned char>(bytes[start]);
        // Bytes 0x81-0x9F map to C1 controls and are dropped by isControl; 0xA0-0xFE become
        // U+00A0-U+00FE, two bytes each in the output.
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

// Example: a page ending E2 82 (a three-byte character cut after two bytes). Back 1 is a
// continuation byte; back 2 is a lead byte of length 3 > 2, so both bytes are dropped. A complete
// last character, or a single-byte one, leaves the span as it is.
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
    // text[end] exists because text is longer than maxBytes; stepping back over continuation bytes
    // stops at a lead byte. Example: a followed by C3 A9, with maxBytes 2, stops at 1 and gives a.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace fw
