#pragma once
// Little-endian reads and writes at byte offsets of fixed layouts.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace fw::le {

inline uint16_t u16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline int16_t i16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<int16_t>(u16(b, at));
}
inline uint32_t u32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
inline int32_t i32(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<int32_t>(u32(b, at));
}
inline uint64_t u64(std::span<const uint8_t> b, std::size_t at) {
    return uint64_t(u32(b, at)) | uint64_t(u32(b, at + 4)) << 32;
}
inline double f64(std::span<const uint8_t> b, std::size_t at) {
    return std::bit_cast<double>(u64(b, at));
}

inline void put16(std::span<uint8_t> b, std::size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put32(std::span<uint8_t> b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
inline void put64(std::span<uint8_t> b, std::size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
inline void putF64(std::span<uint8_t> b, std::size_t at, double v) {
    put64(b, at, std::bit_cast<uint64_t>(v));
}

} // namespace fw::le
