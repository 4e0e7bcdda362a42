#pragma once
// What the evidence files hold as text: bytes as lower-case hexadecimal digits and back, and
// a small file read whole.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::evidence {

std::string toHex(std::span<const uint8_t> bytes);
// The bytes of `hex`; nullopt unless it is whole pairs of hexadecimal digits.
std::optional<std::vector<uint8_t>> fromHex(std::string_view hex);
// Exactly N bytes from `hex` into `out`; false (out unchanged) otherwise.
template <std::size_t N> bool fromHex(std::string_view hex, std::array<uint8_t, N>& out) {
    const auto bytes = fromHex(hex);
    if (!bytes || bytes->size() != N) return false;
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return true;
}

// The whole of `file` when it can be read and holds at most `limit` bytes.
std::optional<std::string> readSmallFile(const std::filesystem::path& file,
                                         std::size_t limit = 1 << 20);

} // namespace fw::evidence
