/*
 * Converts between eight ROM bytes held family byte first and sixteen uppercase hex characters
 * written last byte first, so the family byte ends the text.
 */
#include "core/registration.h"

namespace fw {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string registrationText(std::span<const uint8_t, 8> familyFirst) {
    std::string text;
    text.reserve(16);
    // Example: bytes 41 01 02 03 04 05 06 AB give "AB06050403020141".
    for (int i = 7; i >= 0; --i) {
        text += HexDigits[familyFirst[i] >> 4];
        text += HexDigits[familyFirst[i] & 0x0F];
    }
    return text;
}

std::string registrationText(const std::array<int16_t, 9>& rom) {
    std::array<uint8_t, 8> bytes{};
    // Only the first eight of the nine entries are used, each cut to its low byte.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(rom[i] & 0xFF);
    return registrationText(std::span<const uint8_t, 8>(bytes));
}

std::optional<int> familyFromRomString(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    std::string_view tail = text.substr(text.size() - 2);
    // The last two characters are the family byte in the text order above; only these two values
    // are recognised.
    if (tail == "41") return 0x41;
    if (tail == "21") return 0x21;
    return std::nullopt;
}

std::optional<std::array<uint8_t, 8>> registrationBytes(std::string_view text) {
    if (text.size() != 16) return std::nullopt;
    std::array<uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        int hi = hexValue(text[2 * i]);
        int lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Either case of hex digit is accepted; the first pair fills bytes[7], undoing
        // registrationText.
        bytes[7 - i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return bytes;
}

} // namespace fw
