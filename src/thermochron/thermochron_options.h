#pragma once
// The options that decoding, the details text, the readings table and the text export read.
//
// One small plain struct: the options window keeps it in step with its controls, and the
// command line fills it from the user settings file. Every member carries the name of the
// control it mirrors; the settings keys are those names in section FormControl.

#include "thermochron/models.h"

#include <filesystem>
#include <memory>
#include <string>

namespace fw {

class IniFile;

// optTimeFormat: the "When" column of the readings.
enum class TimeFormat { Absolute = 0, Relative = 1, Offset = 2 };
// Which clock absolute times are shown on: the logger's own (as it was set, in the zone of the
// computer that programmed it), UTC ("2026-10-25T01:30:00Z"), or this computer's zone with
// the offset in force at each time ("2026-10-25T02:30:00+01:00"). UTC and local times need
// the logger clock's offset from UTC (clockOffsetMinutes).
enum class TimeBasis { Logger = 0, Utc = 1, Local = 2 };
// optHistogramFormat: the value column of the histogram table.
enum class HistogramFormat { Count = 0, Duration = 1, Percentage = 2 };

struct ThermochronOptions {
    static constexpr const char* DefaultAbsoluteTimeFormat = "dd/mm/yyyy hh:mm:ss";

    TempFormat tempFormat = TempFormat::Celsius; // optTempFormat
    int showUnits = 0;                           // OptShowUnits: 0 hide, 1 show
    std::string unitText = "\xC2\xB0"            // OptDisplayText ("°C")
                           "C";
    TimeFormat timeFormat = TimeFormat::Absolute;               // optTimeFormat
    std::string absoluteTimeFormat = DefaultAbsoluteTimeFormat; // AbsoluteTimeFormat
    HistogramFormat histogramFormat = HistogramFormat::Count;   // optHistogramFormat
    // Not stored: what the file's seal says (or assumes) and the View menu chose.
    TimeBasis timeBasis = TimeBasis::Logger;
    int clockOffsetMinutes = 0;  // the logger's clock minus UTC
    bool calibrate = false;      // ChkCalibrate: "Show calibrated values if possible"
    bool offsetAllowed = false;  // ChkOffsetAllowed: "Allow offset to be stored in unit"
    bool altLines = true;        // chkAltLines: "Alternating line shading" (main window)
    bool showHistogram = false;  // ShowHistogram: the Histogram tab may appear
    bool showAlarms = false;     // ShowAlarms: the Alarms tab may appear
    bool logDescription = false; // LogDescription: graph title from slot 1
    bool logFixed = false;       // LogFixed: fixed graph title prefix
    std::string logFixedText;    // LogFixedText
    // Section Global, key MemoryStructure: the description slots (DescriptionSlots string form).
    std::string memoryStructure = "S:48:1:Description";

    // The temperature display choices tcCountToString takes.
    TempDisplay display() const { return TempDisplay{tempFormat, showUnits, unitText}; }

    // Reads every member from section FormControl (memoryStructure from Global); a missing or
    // unreadable key keeps the
    // member's current value. A stored radio-group index outside its list is brought back
    // inside it (above the list: the last choice; below: the first).
    void load(const IniFile& ini);
    // Writes every member back (memory only; the caller saves the file).
    void store(IniFile& ini) const;
};

// The user settings file: $XDG_CONFIG_HOME/frostwick/frostwick.ini, or
// ~/.config/frostwick/frostwick.ini when XDG_CONFIG_HOME is not set; while it is missing, the
// file of the same name in the user's data folder, where it was kept before (the desktop
// program moves it at its next start). Empty when neither XDG_CONFIG_HOME nor HOME is set.
std::filesystem::path userSettingsPath();

// Where the settings file was kept before: the user's data folder's frostwick.ini.
std::filesystem::path legacyUserSettingsPath();

// The user's data folder: $XDG_DATA_HOME/frostwick, or ~/.local/share/frostwick (edited report
// templates, the results kept). Empty when neither XDG_DATA_HOME nor HOME is set.
std::filesystem::path userDataFolder();

// The user settings file, read; null when there is none.
std::unique_ptr<IniFile> openUserSettings();

// Options from the user settings file; the defaults when it is missing or unreadable.
ThermochronOptions loadUserOptions();

} // namespace fw
