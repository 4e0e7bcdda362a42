#pragma once
// 1-Wire check codes.
//
// crc8: the Dallas/Maxim CRC-8 (polynomial x^8 + x^5 + x^4 + 1, reflected 0x8C, initial 0)
// that closes every registration number and some device answers. Running crc8 over a block
// that ends with its own CRC byte gives 0.
//
// crc16: the 1-Wire CRC-16 (polynomial x^16 + x^15 + x^2 + 1, 0x8005 reflected = 0xA001,
// initial value given by the caller, normally 0) used by read-memory-with-CRC and the
// scratchpad commands. The device sends the inverted CRC, low byte first; running crc16 over
// the data followed by those two bytes leaves the residue Crc16Residue.

#include <cstdint>
#include <span>

namespace fw {

uint8_t crc8(std::span<const uint8_t> bytes, uint8_t seed = 0);

inline constexpr uint16_t Crc16Residue = 0xB001;

uint16_t crc16(std::span<const uint8_t> bytes, uint16_t seed = 0);

// True when `bytes` ends with the two inverted CRC-16 bytes (low byte first) of the data
// before them, as read-memory-with-CRC answers do.
bool crc16Valid(std::span<const uint8_t> bytesWithCrc, uint16_t seed = 0);

} // namespace fw
