/*
 * Converts between bytes and lower-case hexadecimal text and reads a small file whole. Each
 * function stands alone and shares no state with the others.
 */
#include "bytes_text.h"

#include <fstream>

namespace fw::evidence {

std::string toHex(std::span<const uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // Each byte becomes two digits, high nibble first: 0xA7 gives "a", then "7".
        text += Digits[b >> 4];
        text += Digits[b & 0xF];
    }
    return text;
}

std::optional<std::vector<uint8_t>> fromHex(std::string_view hex) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // An odd length cannot be whole pairs, so it is refused before anything is decoded: "abc"
    // gives nullopt.
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(hex[2 * i]), low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t limit) {
    std::error_code ec;
    // A size that cannot be read, for example for a missing file, or a size over `limit` gives
    // nullopt before the file is opened.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > limit) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
    return text;
}

} // namespace fw::evidence
