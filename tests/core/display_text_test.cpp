#include "core/display_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw {
namespace {

TEST(DisplayText, UnicodeStaysOldBytesReadAsLatin1AndControlsGo) {
    // Byte strings that are not UTF-8 throw the layout tool's column count off: laid out by hand.
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"Fridge 3", "Fridge 3"},
        {"Café Ærø 5°C", "Café Ærø 5°C"},
        {"Caf\xE9 \xC6r\xF8 5\xB0 ", "Café Ærø 5° "},                     // old single bytes
        {"5\x80", "5€"},                                                  // the euro sign of old
        {"\x1B[31mRED\x1B[0m", "[31mRED[0m"},                             // terminal escapes
        {"A\r\nEA00000000000099  DS1921G", "AEA00000000000099  DS1921G"}, // a forged line
        {"a\tb\x07\x7F!", "ab!"},
        {"x\xC2\x9B[2J\xE2\x80\xA8y\xE2\x80\xA9", "x[2Jy"}, // C1 CSI, line/paragraph separators
        {"x\x9By", "xy"},                                   // a C1 byte on its own
        {"x\xE2\x80\xAEy\xE2\x81\xA6z", "xyz"},              // marks that turn the text's direction
        {"Fr\x01\x01\xFF\xFF", "Fr"},                       // padding and erased memory
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                   // an overlong form is two old bytes
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},   // a surrogate: single bytes
        {"end\xC3", "end\xC3\x83"},                         // a cut character: a single byte
        {"\xF0\x9F\x8C\xA1", "\xF0\x9F\x8C\xA1"},           // four bytes
    };
    // clang-format on
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(displayText(bytes), shown) << bytes;
        EXPECT_EQ(displayText(shown), shown) << "again: " << shown;
    }
}

TEST(DisplayText, PageStartsAndPrefixesNeverCutACharacter) {
    const std::pair<std::string, std::string> pages[] = {
        {"Caf\xC3", "Caf"}, // the rest of the character is on the next page
        {"x\xE2\x82", "x"}, {"x€", "x€"}, {"Café", "Café"}, {"ab\x01\x01", "ab"},
    };
    for (const auto& [bytes, shown] : pages)
        EXPECT_EQ(displayTextStart(std::vector<uint8_t>(bytes.begin(), bytes.end())), shown)
            << bytes;

    const std::string text = "aé€"; // 1 + 2 + 3 bytes
    const std::pair<std::size_t, std::string> prefixes[] = {
        {0, ""}, {1, "a"}, {2, "a"}, {3, "aé"}, {5, "aé"}, {6, text}, {60, text}};
    for (const auto& [size, start] : prefixes)
        EXPECT_EQ(utf8Prefix(text, size), start) << size;
}

} // namespace
} // namespace fw
