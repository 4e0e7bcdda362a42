#pragma once
// The log colour set: five colours (0x00BBGGRR, blue in the high byte) and the two band fill
// styles, kept in section Global of the user settings; every chart and coloured table uses it.

#include "analysis/point_colour.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace fw {

class IniFile;

enum class ShadeStyle { Solid = 0, Crosses = 1, Vertical = 2, Hide = 3 };

struct LogColours {
    // Indexes 0..4: LowLine, HighLine, NormalLine, LowShade, HighShade.
    std::array<uint32_t, 5> colours = {0xFF0000, 0x0000FF, 0x008000, 0xFFC8C8, 0xC8C8FF};
    int lowShadeStyle = 0;  // settings::graph::LowShadeStyle
    int highShadeStyle = 0; // settings::graph::HighShadeStyle

    uint32_t lowLine() const { return colours[0]; }
    uint32_t highLine() const { return colours[1]; }
    uint32_t normalLine() const { return colours[2]; }
    uint32_t lowShade() const { return colours[3]; }
    uint32_t highShade() const { return colours[4]; }

    // A point class's colour: blue is the fixed 0xFF0000, fail the HighLine colour.
    uint32_t pointColour(PointColour colour) const;

    // Reads every key of section Global (a missing or unreadable key keeps the default).
    void load(const IniFile& ini);
    // Writes one colour (index 0..4) or both styles.
    void storeColour(IniFile& ini, int index) const;
    void storeStyles(IniFile& ini) const;
};

// The brush a stored style index draws: any index outside 0..3 draws solid.
ShadeStyle shadeStyle(int index);

} // namespace fw
