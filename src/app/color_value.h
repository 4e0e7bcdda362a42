#pragma once
// Colours are stored as classic colour values 0x00BBGGRR (red in the low byte).

#include <QColor>
#include <cstdint>

namespace fw::app {

inline QColor colorFromColorValue(std::uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

inline std::uint32_t colorValueFromColor(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
           (std::uint32_t(c.blue()) << 16);
}

} // namespace fw::app
