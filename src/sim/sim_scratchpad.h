#pragma once
// The 32-byte scratchpad both logger families write through: target address TA1/TA2, the
// ending offset and status byte E/S (AA bit 7, PF bit 5, E4:E0) and the data.

#include "core/crc.h"

#include <array>
#include <cstdint>
#include <vector>

namespace fw::sim {

struct Scratchpad {
    static constexpr uint8_t AA = 0x80;
    static constexpr uint8_t PF = 0x20;

    uint8_t ta1 = 0, ta2 = 0, es = PF;
    std::array<uint8_t, 32> data{};
    int next = 0;     // offset the next written byte goes to; 32 when full
    uint16_t crc = 0; // running CRC of a write-scratchpad exchange (0Fh, TA1, TA2, data)

    uint16_t target() const { return uint16_t(ta1 | ta2 << 8); }
    int start() const { return ta1 & 0x1F; }
    int end() const { return es & 0x1F; }

    void beginWrite(uint8_t t1, uint8_t t2);
    // A full data byte arrived; false once the scratchpad is full.
    bool write(uint8_t b);
    // The answer to read scratchpad (AAh): TA1, TA2, E/S, the data from the target offset to
    // the end of the scratchpad, and the inverted CRC-16 of the command and all of those.
    std::vector<uint8_t> readAnswer() const;
    // A reset in the middle of a data byte leaves the scratchpad partly valid.
    void partialByte() { es |= PF; }
};

// Adds one byte to a 1-Wire CRC-16.
inline uint16_t crc16Add(uint16_t crc, uint8_t b) {
    const uint8_t one[1] = {b};
    return crc16(one, crc);
}

inline void Scratchpad::beginWrite(uint8_t t1, uint8_t t2) {
    ta1 = t1;
    ta2 = t2;
    es = uint8_t((t1 & 0x1F) | PF); // nothing valid yet
    next = t1 & 0x1F;
    crc = crc16Add(crc16Add(crc16Add(0, 0x0F), t1), t2);
}

inline bool Scratchpad::write(uint8_t b) {
    if (next >= 32) return false;
    data[size_t(next)] = b;
    es = uint8_t(next); // AA and PF cleared
    ++next;
    crc = crc16Add(crc, b);
    return true;
}

inline std::vector<uint8_t> Scratchpad::readAnswer() const {
    std::vector<uint8_t> answer = {ta1, ta2, es};
    for (int i = start(); i < 32; ++i) // data up to the end of the scratchpad
        answer.push_back(data[size_t(i)]);
    uint16_t sum = crc16Add(0, 0xAA);
    for (uint8_t q : answer)
        sum = crc16Add(sum, q);
    answer.push_back(uint8_t(~sum));
    answer.push_back(uint8_t(~sum >> 8));
    return answer;
}

} // namespace fw::sim
