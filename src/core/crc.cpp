#include "core/crc.h"

namespace fw {

uint8_t crc8(std::span<const uint8_t> bytes, uint8_t seed) {
    uint8_t crc = seed;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint8_t((crc >> 1) ^ 0x8C) : uint8_t(crc >> 1);
    }
    return crc;
}

uint16_t crc16(std::span<const uint8_t> bytes, uint16_t seed) {
    uint16_t crc = seed;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

bool crc16Valid(std::span<const uint8_t> bytesWithCrc, uint16_t seed) {
    if (bytesWithCrc.size() < 2) return false;
    return crc16(bytesWithCrc, seed) == Crc16Residue;
}

} // namespace fw
