#include "thermochron/thermochron_options.h"

#include "core/ini_file.h"
#include "core/settings_keys.h"

#include <cstdlib>

namespace fw {

namespace {

// A radio group's stored index, kept inside its list of `count` choices.
int radioIndex(const IniFile& ini, const SettingKey& key, int current, int count) {
    const int value = readIniInteger(key, &ini, current);
    if (value < 0) return 0;
    if (value >= count) return count - 1;
    return value;
}

void setInt(IniFile& ini, const SettingKey& key, int v) {
    ini.setValue(key.section, key.name, std::to_string(v));
}

void setBool(IniFile& ini, const SettingKey& key, bool v) {
    ini.setValue(key.section, key.name, v ? "1" : "0");
}

void setText(IniFile& ini, const SettingKey& key, const std::string& v) {
    ini.setValue(key.section, key.name, v);
}

} // namespace

void ThermochronOptions::load(const IniFile& ini) {
    namespace k = settings::display;
    tempFormat =
        static_cast<TempFormat>(radioIndex(ini, k::TempFormat, static_cast<int>(tempFormat), 3));
    showUnits = radioIndex(ini, k::ShowUnits, showUnits, 2);
    unitText = readIniString(k::UnitText, &ini, unitText);
    timeFormat =
        static_cast<TimeFormat>(radioIndex(ini, k::TimeFormat, static_cast<int>(timeFormat), 3));
    absoluteTimeFormat = readIniString(k::AbsoluteTimeFormat, &ini, absoluteTimeFormat);
    histogramFormat = static_cast<HistogramFormat>(
        radioIndex(ini, k::HistogramFormat, static_cast<int>(histogramFormat), 3));
    calibrate = readIniBool(k::Calibrate, &ini, calibrate);
    offsetAllowed = readIniBool(k::OffsetAllowed, &ini, offsetAllowed);
    altLines = readIniBool(k::AltLines, &ini, altLines);
    showHistogram = readIniBool(k::ShowHistogram, &ini, showHistogram);
    showAlarms = readIniBool(k::ShowAlarms, &ini, showAlarms);
    logDescription = readIniBool(k::LogDescription, &ini, logDescription);
    logFixed = readIniBool(k::LogFixed, &ini, logFixed);
    logFixedText = readIniString(k::LogFixedText, &ini, logFixedText);
    memoryStructure = readIniString(k::MemoryStructure, &ini, memoryStructure);
}

void ThermochronOptions::store(IniFile& ini) const {
    namespace k = settings::display;
    setInt(ini, k::TempFormat, static_cast<int>(tempFormat));
    setInt(ini, k::ShowUnits, showUnits);
    setText(ini, k::UnitText, unitText);
    setInt(ini, k::TimeFormat, static_cast<int>(timeFormat));
    setText(ini, k::AbsoluteTimeFormat, absoluteTimeFormat);
    setInt(ini, k::HistogramFormat, static_cast<int>(histogramFormat));
    setBool(ini, k::Calibrate, calibrate);
    setBool(ini, k::OffsetAllowed, offsetAllowed);
    setBool(ini, k::AltLines, altLines);
    setBool(ini, k::ShowHistogram, showHistogram);
    setBool(ini, k::ShowAlarms, showAlarms);
    setBool(ini, k::LogDescription, logDescription);
    setBool(ini, k::LogFixed, logFixed);
    setText(ini, k::LogFixedText, logFixedText);
    setText(ini, k::MemoryStructure, memoryStructure);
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
