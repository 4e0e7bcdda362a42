#pragma once
// SHA-256 as 64 lower-case hexadecimal digits.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fw::evidence {

std::string sha256Hex(std::span<const uint8_t> bytes);
std::string sha256Hex(std::string_view text);
// The file's hash; nullopt (with `error` set) when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& file, std::string* error);

} // namespace fw::evidence
