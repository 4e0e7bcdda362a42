#include "thermochron/text_document.h"

#include <cstdint>

namespace fw {

namespace {

constexpr std::string_view kCrLf = "\r\n";

void appendHexByte(std::string& out, unsigned value) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[(value >> 4) & 0xF];
    out += digits[value & 0xF];
}

// Decodes one UTF-8 sequence at text[i]; returns the code point and advances i. Malformed
// bytes give U+FFFD and advance by one.
uint32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    const int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += len;
    return cp;
}

} // namespace

std::string rtfEscape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 8);
    std::size_t i = 0;
    while (i < utf8.size()) {
        const uint32_t cp = nextCodePoint(utf8, i);
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\t') {
            out += "\\tab ";
        } else if (cp < 0x20 || cp == 0x7F) {
            appendHexByte(out, cp);
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp >= 0xA0 && cp <= 0xFF) {
            appendHexByte(out, cp);
        } else if (cp == 0x20AC) {
            appendHexByte(out, 0x80);
        } else {
            // \uN takes a signed 16-bit number; "?" is the fallback for old readers.
            // Characters beyond the basic plane are written as their surrogate pair.
            auto unicode = [&](uint32_t unit) {
                out += "\\u";
                out += std::to_string(static_cast<int16_t>(static_cast<uint16_t>(unit)));
                out += '?';
            };
            if (cp > 0xFFFF) {
                const uint32_t v = cp - 0x10000;
                unicode(0xD800 + (v >> 10));
                unicode(0xDC00 + (v & 0x3FF));
            } else {
                unicode(cp);
            }
        }
    }
    return out;
}

void TextDocument::heading(std::string_view title) {
    blocks_.push_back(Block{Kind::Heading, std::string(title), {}, false, false});
}

void TextDocument::line(std::string_view label, std::string_view value, bool highlight,
                        LineShading& shading) {
    const bool shaded = shading.next();
    blocks_.push_back(Block{Kind::Line, std::string(label), std::string(value), highlight, shaded});
}

void TextDocument::blank() {
    blocks_.push_back(Block{Kind::Blank, {}, {}, false, false});
}

std::string_view TextDocument::rtfStart() {
    static const std::string start = [] {
        std::string s =
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl{\\f0\\fnil\\fcharset0 "
            "MS Sans Serif;}{\\f1\\fnil MS Sans Serif;}}\\viewkind4\\uc1\\pard\\lang1033";
        struct Rgb {
            int r, g, b;
        };
        static constexpr Rgb colours[] = {
            {0, 0, 0},       {0, 0, 255},   {0, 255, 255},   {0, 255, 0},    {255, 0, 255},
            {255, 0, 0},     {255, 255, 0}, {255, 255, 255}, {0, 0, 128},    {0, 128, 128},
            {0, 128, 0},     {128, 0, 128}, {128, 0, 0},     {128, 128, 0},  {128, 128, 128},
            {192, 192, 192}, {50, 50, 50},  {50, 50, 255},   {230, 230, 230}};
        s += "{\\colortbl;";
        for (const Rgb& c : colours) {
            s += "\\red" + std::to_string(c.r) + "\\green" + std::to_string(c.g) + "\\blue" +
                 std::to_string(c.b) + ";";
        }
        s += "}";
        return s;
    }();
    return start;
}

std::string TextDocument::toRtf() const {
    std::string out(rtfStart());
    for (const Block& b : blocks_) {
        out += kCrLf;
        switch (b.kind) {
        case Kind::Heading:
            out += "\\b\\f0\\fs16\\cf1\\fi0\\ul ";
            out += rtfEscape(b.label);
            out += "\\b0\\ul0 \\par \\par";
            break;
        case Kind::Line:
            out += " \\pard\\fi300\\tx1680";
            out += b.highlight ? "\\cf18" : "\\cf17";
            if (b.shaded)
                out += " \\shading500 ";
            else if (!b.label.empty() && b.label.front() >= '0' && b.label.front() <= '9')
                out += ' '; // a digit would run into the colour number
            out += rtfEscape(b.label);
            out += "\\tab ";
            out += rtfEscape(b.value);
            out += " \\par ";
            break;
        case Kind::Blank:
            out += "\\cf1  \\par";
            break;
        }
    }
    out += kCrLf;
    out += "\\par }";
    return out;
}

std::string TextDocument::toPlainText() const {
    std::string out;
    for (const Block& b : blocks_) {
        switch (b.kind) {
        case Kind::Heading:
            out += b.label;
            out += "\n\n";
            break;
        case Kind::Line:
            out += b.label;
            out += '\t';
            out += b.value;
            out += '\n';
            break;
        case Kind::Blank:
            out += '\n';
            break;
        }
    }
    return out;
}

} // namespace fw
