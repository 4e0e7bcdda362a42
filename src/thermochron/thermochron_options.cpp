#include "thermochron/thermochron_options.h"

#include "core/ini_file.h"

#include <cstdlib>

namespace fw {

namespace {

// A radio group's stored index, kept inside its list of `count` choices.
int radioIndex(const IniFile& ini, const char* key, int current, int count) {
    const int value = readIniInteger(ThermochronOptions::Section, key, &ini, current);
    if (value < 0) return 0;
    if (value >= count) return count - 1;
    return value;
}

} // namespace

void ThermochronOptions::load(const IniFile& ini) {
    const char* s = Section;
    tempFormat =
        static_cast<TempFormat>(radioIndex(ini, "OptTempFormat", static_cast<int>(tempFormat), 3));
    showUnits = radioIndex(ini, "OptShowUnits", showUnits, 2);
    unitText = readIniString(s, "OptDisplayText", &ini, unitText);
    timeFormat =
        static_cast<TimeFormat>(radioIndex(ini, "OptTimeFormat", static_cast<int>(timeFormat), 3));
    absoluteTimeFormat = readIniString(s, "AbsoluteTimeFormat", &ini, absoluteTimeFormat);
    histogramFormat = static_cast<HistogramFormat>(
        radioIndex(ini, "OptHistogramFormat", static_cast<int>(histogramFormat), 3));
    calibrate = readIniBool(s, "ChkCalibrate", &ini, calibrate);
    offsetAllowed = readIniBool(s, "ChkOffsetAllowed", &ini, offsetAllowed);
    altLines = readIniBool(s, "ChkAltLines", &ini, altLines);
    showHistogram = readIniBool(s, "ShowHistogram", &ini, showHistogram);
    showAlarms = readIniBool(s, "ShowAlarms", &ini, showAlarms);
    logDescription = readIniBool(s, "LogDescription", &ini, logDescription);
    logFixed = readIniBool(s, "LogFixed", &ini, logFixed);
    logFixedText = readIniString(s, "LogFixedText", &ini, logFixedText);
    memoryStructure = readIniString("Global", "MemoryStructure", &ini, memoryStructure);
}

void ThermochronOptions::store(IniFile& ini) const {
    const char* s = Section;
    auto setInt = [&](const char* key, int v) { ini.setValue(s, key, std::to_string(v)); };
    auto setBool = [&](const char* key, bool v) { ini.setValue(s, key, v ? "1" : "0"); };
    setInt("OptTempFormat", static_cast<int>(tempFormat));
    setInt("OptShowUnits", showUnits);
    ini.setValue(s, "OptDisplayText", unitText);
    setInt("OptTimeFormat", static_cast<int>(timeFormat));
    ini.setValue(s, "AbsoluteTimeFormat", absoluteTimeFormat);
    setInt("OptHistogramFormat", static_cast<int>(histogramFormat));
    setBool("ChkCalibrate", calibrate);
    setBool("ChkOffsetAllowed", offsetAllowed);
    setBool("ChkAltLines", altLines);
    setBool("ShowHistogram", showHistogram);
    setBool("ShowAlarms", showAlarms);
    setBool("LogDescription", logDescription);
    setBool("LogFixed", logFixed);
    ini.setValue(s, "LogFixedText", logFixedText);
    ini.setValue("Global", "MemoryStructure", memoryStructure);
}

namespace {

// $VARIABLE, or ~/FALLBACK when it is not set; empty when neither is.
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / fallback;
    return {};
}

} // namespace

std::filesystem::path userDataFolder() {
    const auto base = xdgFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? base : base / "frostwick";
}

std::filesystem::path userSettingsPath() {
    const auto base = xdgFolder("XDG_CONFIG_HOME", ".config");
    if (base.empty()) return {};
    const auto path = base / "frostwick" / "frostwick.ini";
    const auto legacy = legacyUserSettingsPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !legacy.empty() &&
        std::filesystem::is_regular_file(legacy, ec))
        return legacy;
    return path;
}

std::filesystem::path legacyUserSettingsPath() {
    const auto folder = userDataFolder();
    return folder.empty() ? folder : folder / "frostwick.ini";
}

std::unique_ptr<IniFile> openUserSettings() {
    const std::filesystem::path path = userSettingsPath();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
    return std::make_unique<IniFile>(path);
}

ThermochronOptions loadUserOptions() {
    ThermochronOptions options;
    if (const auto ini = openUserSettings(); ini && ini->loaded()) options.load(*ini);
    return options;
}

} // namespace fw
