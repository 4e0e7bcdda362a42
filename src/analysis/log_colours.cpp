/*
 * Maps each point class to a colour of the set. It also moves the five colours and two fill styles
 * between the struct and the IniFile, each colour under the key at its index in Keys.
 */
#include "analysis/log_colours.h"

#include "core/ini_file.h"
#include "core/settings_keys.h"

namespace fw {

namespace {

// Indexes 0..4 of LogColours::colours.
constexpr std::array<SettingKey, 5> Keys = {settings::graph::LowLine, settings::graph::HighLine,
                                            settings::graph::NormalLine, settings::graph::LowShade,
                                            settings::graph::HighShade};

} // namespace

uint32_t LogColours::pointColour(PointColour colour) const {
    switch (colour) {
    case PointColour::Low:
        return lowLine();
    case PointColour::Normal:
        return normalLine();
    case PointColour::High:
    case PointColour::Fail:
        return highLine();
    case PointColour::Blue:
        return 0xFF0000;
    }
    // Reached only for a value outside the named classes.
    return normalLine();
}

void LogColours::load(const IniFile& ini) {
    for (std::size_t i = 0; i < Keys.size(); ++i)
        colours[i] =
            static_cast<uint32_t>(readIniInteger(Keys[i], &ini, static_cast<int>(colours[i])));
    lowShadeStyle = readIniInteger(settings::graph::LowShadeStyle, &ini, lowShadeStyle);
    highShadeStyle = readIniInteger(settings::graph::HighShadeStyle, &ini, highShadeStyle);
}

void LogColours::storeColour(IniFile& ini, int index) const {
    // An index outside 0..4 writes nothing.
    if (index < 0 || index >= static_cast<int>(Keys.size())) return;
    writeIniInteger(Keys[static_cast<std::size_t>(index)], &ini,
                    static_cast<int>(colours[static_cast<std::size_t>(index)]));
}

void LogColours::storeStyles(IniFile& ini) const {
    writeIniInteger(settings::graph::LowShadeStyle, &ini, lowShadeStyle);
    writeIniInteger(settings::graph::HighShadeStyle, &ini, highShadeStyle);
}

ShadeStyle shadeStyle(int index) {
    // For example, 2 gives Vertical, while 7 or -1 give Solid.
    return index >= 0 && index <= 3 ? static_cast<ShadeStyle>(index) : ShadeStyle::Solid;
}

} // namespace fw
