#include "analysis/log_colours.h"

#include "core/ini_file.h"

namespace fw {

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
    return normalLine();
}

void LogColours::load(const IniFile& ini) {
    for (std::size_t i = 0; i < Keys.size(); ++i)
        colours[i] = static_cast<uint32_t>(
            readIniInteger("Global", Keys[i], &ini, static_cast<int>(colours[i])));
    lowShadeStyle = readIniInteger("Global", "LowShadeStyle", &ini, lowShadeStyle);
    highShadeStyle = readIniInteger("Global", "HighShadeStyle", &ini, highShadeStyle);
}

void LogColours::storeColour(IniFile& ini, int index) const {
    if (index < 0 || index >= static_cast<int>(Keys.size())) return;
    writeIniInteger("Global", Keys[static_cast<std::size_t>(index)], &ini,
                    static_cast<int>(colours[static_cast<std::size_t>(index)]));
}

void LogColours::storeStyles(IniFile& ini) const {
    writeIniInteger("Global", "LowShadeStyle", &ini, lowShadeStyle);
    writeIniInteger("Global", "HighShadeStyle", &ini, highShadeStyle);
}

ShadeStyle shadeStyle(int index) {
    return index >= 0 && index <= 3 ? static_cast<ShadeStyle>(index) : ShadeStyle::Solid;
}

} // namespace fw
