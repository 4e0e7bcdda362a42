#pragma once
// The stored temperature offset a logger may carry in user memory page 14 (device
// 0x01C0-0x01DF):
//
//   bytes 0-2  0x1A 0x09 0x45
//   bytes 3-4  offset code, big-endian: offset in °C = (code - 255) / 10
//   bytes 5-31 0x00
//
// The same page holds the user calibration table instead when byte 0 is 0x22.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace fw {

// The offset in °C stored in page 14; nullopt when the page holds no offset block (or is
// shorter than 5 bytes).
std::optional<double> readOffsetBlock(std::span<const uint8_t> page14);

// The offset code for an offset in °C: offset x 10 + 255, rounded to the nearest whole
// number (so -0.3 gives 252, not 251 as a truncated 251.99999... would) and kept to
// 0..65535.
int offsetCode(double offsetC);

// The 32-byte page that stores `offsetC`.
std::array<uint8_t, 32> makeOffsetBlock(double offsetC);

} // namespace fw
