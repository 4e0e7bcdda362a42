#pragma once
// Registration text: the 8-byte 1-Wire registration number of a logger as 16 upper-case
// hexadecimal digits, CRC byte first and family code last ("9C000000113B4A21"). It is the
// logger's identity everywhere in the program.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fw {

// familyFirst: byte 0 the family code, bytes 1..6 the serial number, byte 7 the CRC.
std::string registrationText(std::span<const uint8_t, 8> familyFirst);

// rom: the ROM field of a memory image, words 0..7 holding one registration byte each (only
// the low byte of each word is used; word 8 is ignored).
std::string registrationText(const std::array<int16_t, 9>& rom);

// The family a registration text names by its last two characters: "41" -> 0x41, "21" ->
// 0x21; anything else -> nullopt (the caller then keeps the family it had).
std::optional<int> familyFromRomString(std::string_view text);

// The registration bytes (family first) back from a 16-digit registration text; nullopt when
// the text is not exactly 16 hexadecimal digits.
std::optional<std::array<uint8_t, 8>> registrationBytes(std::string_view text);

} // namespace fw
