#pragma once
// The register pages of a logger as the image holds them (registerPage1, registerPage2: the two
// pages of 32 bytes from the first register), read by device address.

#include "thermochron/ds1921_registers.h"
#include "thermochron/ds1922_registers.h"

#include <array>
#include <cstdint>
#include <span>

namespace fw {

struct RegisterPages {
    static constexpr int First = ds1921::RegisterPage;
    static_assert(First == ds1922::RegisterPage, "both families' registers start together");

    const std::array<uint8_t, 32>& page1;
    const std::array<uint8_t, 32>& page2;

    uint8_t operator[](int address) const {
        const int i = address - First;
        return i < 32 ? page1[std::size_t(i)] : page2[std::size_t(i - 32)];
    }
    std::span<const uint8_t> from(int address) const {
        const int i = address - First;
        return i < 32 ? std::span<const uint8_t>(page1).subspan(std::size_t(i))
                      : std::span<const uint8_t>(page2).subspan(std::size_t(i - 32));
    }
    // Three bytes from `address`, low byte first (the sample counters, a start delay).
    int32_t u24(int address) const {
        return int32_t((*this)[address]) | int32_t((*this)[address + 1]) << 8 |
               int32_t((*this)[address + 2]) << 16;
    }
    bool any(int address, uint8_t bits) const { return ((*this)[address] & bits) != 0; }
};

} // namespace fw
