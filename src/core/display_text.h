#pragma once
// Text that comes from a logger's memory (descriptions, names) turned into text fit to show:
// valid UTF-8 without control characters, so that it can go to a terminal, a one-line-per-record
// output, JSON, a metrics file or a document as it is.
//
// Descriptions are stored as UTF-8. Loggers written by older programs hold single-byte texts:
// a byte that does not start a valid UTF-8 character is read as Latin-1 (0x80 as the euro sign,
// as those programs wrote it). Control characters (C0, DEL, C1, the line and paragraph
// separators, the marks that turn the text's direction) and 0xFF, the value of erased memory,
// are dropped.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fw {

std::string displayText(std::string_view bytes);
std::string displayText(std::span<const uint8_t> bytes);

// The start of a longer text (one page of a description that goes on): a UTF-8 character cut
// in two at the end is left out rather than read as single bytes.
std::string displayTextStart(std::span<const uint8_t> bytes);

// The longest start of `text` that is at most `maxBytes` long and ends on a character boundary
// (a UTF-8 character is never cut in two).
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// Decodes one UTF-8 character at `i` (advancing `i`); nullopt for an invalid sequence (an
// overlong form, a surrogate, beyond U+10FFFF, cut short), when one byte is skipped.
std::optional<char32_t> nextCodePoint(std::string_view s, std::size_t& i);
void appendUtf8(std::string& out, char32_t cp);

} // namespace fw
