#include "thermochron/offset_block.h"

#include <algorithm>
#include <cmath>

namespace fw {

std::optional<double> readOffsetBlock(std::span<const uint8_t> page14) {
    if (page14.size() < 5) return std::nullopt;
    if (page14[0] != 0x1A || page14[1] != 0x09 || page14[2] != 0x45) return std::nullopt;
    const int code = page14[3] * 256 + page14[4];
    return (code - 255) / 10.0;
}

int offsetCode(double offsetC) {
    const double code = offsetC * 10 + 255;
    if (!(code >= 0)) return 0; // also NaN
    if (code >= 65535) return 65535;
    return int(std::lround(code));
}

std::array<uint8_t, 32> makeOffsetBlock(double offsetC) {
    std::array<uint8_t, 32> page{};
    const int code = offsetCode(offsetC);
    page[0] = 0x1A;
    page[1] = 0x09;
    page[2] = 0x45;
    page[3] = uint8_t(code >> 8);
    page[4] = uint8_t(code & 0xFF);
    return page;
}

} // namespace fw
