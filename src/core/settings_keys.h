#pragma once
// Every key of the settings files, in one table: the section and the key exactly as they are
// stored (users' settings files rely on these spellings, so an entry is never renamed; a new
// setting is a new entry). Code names a setting by its entry here, never by a string of its
// own; tests/layout/settings_keys_check.py fails on a literal key anywhere else.
//
// Most areas have a typed struct that reads and writes their keys at once (settings_areas.h,
// ThermochronOptions, TimeAnalysisSettings, LogColours, MissionRequest). Defaults live with
// those structs' members, or at the one place that reads a key.
//
// The options window and a few panels keep their controls through the form-state walk, under
// section FormControl with the control's objectName as key. Each such control is an entry
// below, and the code that builds the control takes its objectName from the entry, so the
// name has one spelling; a window test checks that every control the walk stores has its
// entry. A few entries are stems: the stored keys are made from them (numbered, or a range
// slider's three keys, rangeKey).

#include "core/ini_file.h"

#include <span>
#include <string>
#include <string_view>

namespace fw {

struct SettingKey {
    std::string_view section;
    std::string_view name;
    friend constexpr bool operator==(const SettingKey&, const SettingKey&) = default;
};

namespace settings {

inline constexpr std::string_view Global = "Global";
inline constexpr std::string_view FormControl = "FormControl";
inline constexpr std::string_view EvidenceSection = "Evidence";
inline constexpr std::string_view SummarySection = "Summary";
inline constexpr std::string_view AnalysisSection = "Analysis1";
// An excursion profile file's one section; in the settings file each edited profile has a
// section of its own, ProfileSectionPrefix + the profile's name, with the same keys.
inline constexpr std::string_view ProfileSection = "Profile";
inline constexpr std::string_view ProfileSectionPrefix = "Profile ";

// Who the program is shown as: written at the first start from default.ini (the OEM entries
// only for the OEM company code), read by the splash, the caption and the reports.
namespace company {
inline constexpr SettingKey Code{Global, "COMPANY"}; // read case-blind as "Company" too
inline constexpr SettingKey Name{Global, "COMPANYNAME"};
inline constexpr SettingKey Contact{Global, "CONTACT"};
inline constexpr SettingKey Quote{Global, "QUOTE"};
inline constexpr SettingKey Web{Global, "WEB"};
inline constexpr SettingKey Mail{Global, "MAIL"};
inline constexpr SettingKey ProductName{Global, "ProductName"};
// Seeded from default.ini at the first start (the options' own keys are in `reader`).
inline constexpr SettingKey SeedLoggerType{Global, "LoggerType"};
inline constexpr SettingKey SeedSerialProtocol{Global, "SerialProtocol"};
} // namespace company

// The reader, its port and the modes of the main window.
namespace reader {
inline constexpr SettingKey Port{FormControl, "ThePort"};
inline constexpr SettingKey LoggerType{FormControl, "LoggerType"};
inline constexpr SettingKey SerialProtocol{FormControl, "SerialProtocol"};
inline constexpr SettingKey ModeSettings{FormControl, "ModeSettings"};
inline constexpr SettingKey ListSettings{FormControl, "ListSettings"};
inline constexpr SettingKey PollBusPeriod{FormControl, "PollBusPeriod"};
inline constexpr SettingKey AutomaticDownload{FormControl, "AutomaticDownloadChk"};
inline constexpr SettingKey AutomaticDownloadPeriod{FormControl, "AutomaticDownloadPeriod"};
inline constexpr SettingKey FastDownload{FormControl, "FastDownload"};
inline constexpr SettingKey DisableStart{FormControl, "DisableStart"};
inline constexpr SettingKey DisableSettingChanges{FormControl, "DisableSettingChanges"};
inline constexpr SettingKey HideFastStart{FormControl, "HideFastStart"};
inline constexpr SettingKey ShowSettings{FormControl, "ShowSettings"};
inline constexpr SettingKey Language{FormControl, "Language"};
inline constexpr SettingKey EscortLibrary{FormControl, "EscortLibrary"}; // no control
// The collector's port: the Harvex window keeps its own (Global) and the options' copy.
inline constexpr SettingKey HarvexPort{FormControl, "HarvexPort"};
inline constexpr SettingKey HarvexWindowPort{Global, "HarvexPort"};
// The options' scan rates, the serial logger's address range and time-out (no code reads them).
inline constexpr SettingKey FastScan{FormControl, "FScan"};
inline constexpr SettingKey SlowScan{FormControl, "SScan"};
inline constexpr SettingKey LowAddress{FormControl, "LowAddress"};
inline constexpr SettingKey HighAddress{FormControl, "HighAddress"};
inline constexpr SettingKey SerialTimeout{FormControl, "Timeout"};
} // namespace reader

// What happens when a logger is put on the reader (the Home tab's check boxes).
namespace insert {
inline constexpr SettingKey AutoDownload{Global, "AutoDownload"};
inline constexpr SettingKey AutoStopLogging{Global, "AutoStopLogging"};
inline constexpr SettingKey AutoExportToMultigraph{Global, "AutoexportToMultigraph"};
inline constexpr SettingKey AutoStart{Global, "AutoStart"};
} // namespace insert

// Where results files go and how they are named.
namespace files {
inline constexpr SettingKey Location{FormControl, "Location"};
inline constexpr SettingKey FileFormat{FormControl, "FileFormat"};
inline constexpr SettingKey ConfirmLocation{FormControl, "ChkConfirmLocation"};
inline constexpr SettingKey AutoSave{FormControl, "OptAutoSave"};
inline constexpr SettingKey SaveWithoutDialog{FormControl, "ChkSaveWithoutDialog"};
inline constexpr SettingKey ShowSavedMessage{FormControl, "ChkShowSavedMessage"};
inline constexpr SettingKey NextDbNumber{Global, "NextDBNumber"};
// The readings table's text export: its folder and the number of the next file.
inline constexpr SettingKey ExportFolder{Global, "FileDirectory"};
inline constexpr SettingKey NextExportNumber{Global, "NextFileNumber"};
} // namespace files

namespace database {
inline constexpr SettingKey Use{FormControl, "UseDatabase"};
inline constexpr SettingKey Name{FormControl, "DatabaseName"};
inline constexpr SettingKey ConnectTimeout{FormControl, "DatabaseConnectTimeout"}; // by hand
inline constexpr SettingKey CustomerTable{FormControl, "CustomerTable"}; // a hidden control
} // namespace database

namespace mail {
inline constexpr SettingKey Server{FormControl, "SmtpServer"};
inline constexpr SettingKey User{FormControl, "SmtpUser"};
inline constexpr SettingKey From{FormControl, "SmtpFrom"};
inline constexpr SettingKey Remember{FormControl, "SmtpRemember"};
inline constexpr SettingKey CaFile{FormControl, "SmtpCaFile"};   // set by hand
inline constexpr SettingKey Timeout{FormControl, "SmtpTimeout"}; // set by hand
inline constexpr SettingKey AutoEmail{FormControl, "AutoEmail"};
} // namespace mail

// How readings are shown (ThermochronOptions).
namespace display {
inline constexpr SettingKey TempFormat{FormControl, "OptTempFormat"};
inline constexpr SettingKey ShowUnits{FormControl, "OptShowUnits"};
inline constexpr SettingKey UnitText{FormControl, "OptDisplayText"};
inline constexpr SettingKey TimeFormat{FormControl, "OptTimeFormat"};
inline constexpr SettingKey AbsoluteTimeFormat{FormControl, "AbsoluteTimeFormat"};
inline constexpr SettingKey HistogramFormat{FormControl, "OptHistogramFormat"};
inline constexpr SettingKey Calibrate{FormControl, "ChkCalibrate"};
inline constexpr SettingKey OffsetAllowed{FormControl, "ChkOffsetAllowed"};
inline constexpr SettingKey AltLines{FormControl, "ChkAltLines"};
inline constexpr SettingKey ShowHistogram{FormControl, "ShowHistogram"};
inline constexpr SettingKey ShowAlarms{FormControl, "ShowAlarms"};
inline constexpr SettingKey LogDescription{FormControl, "LogDescription"};
inline constexpr SettingKey LogFixed{FormControl, "LogFixed"};
inline constexpr SettingKey LogFixedText{FormControl, "LogFixedText"};
inline constexpr SettingKey MemoryStructure{Global, "MemoryStructure"}; // description slots
// The options' Tabs and Style pages (no code reads them).
inline constexpr SettingKey ShowProfile{FormControl, "ShowProfile"};
inline constexpr SettingKey ShowSetup{FormControl, "ShowSetup"};
inline constexpr SettingKey UseSystemColours{FormControl, "UseWindowsColours"};
inline constexpr SettingKey Style{FormControl, "cbStyles"};
} // namespace display

// The graph's colours and shading (LogColours) and the RI set-up.
namespace graph {
inline constexpr SettingKey LowLine{Global, "LowLine"};
inline constexpr SettingKey HighLine{Global, "HighLine"};
inline constexpr SettingKey NormalLine{Global, "NormalLine"};
inline constexpr SettingKey LowShade{Global, "LowShade"};
inline constexpr SettingKey HighShade{Global, "HighShade"};
inline constexpr SettingKey LowShadeStyle{Global, "LowShadeStyle"};
inline constexpr SettingKey HighShadeStyle{Global, "HighShadeStyle"};
inline constexpr SettingKey RiProductType{Global, "RIProductType"};
inline constexpr SettingKey RiStartingPoint{Global, "RIStartingPoint"};
// The display controls of the graph panel and the multigraph window.
inline constexpr SettingKey ShowGrid{FormControl, "ShowGrid"};
inline constexpr SettingKey Show3D{FormControl, "Show3D"};
inline constexpr SettingKey Percent{FormControl, "Percent"};
} // namespace graph

// The last mission programmed (MissionRequest).
namespace mission {
inline constexpr SettingKey SampleRate{Global, "SampleRate"};
inline constexpr SettingKey TimeUnit{Global, "TimeUnit"}; // "Second" or "Minute"
inline constexpr SettingKey AllowRollovers{Global, "AllowRollovers"};
inline constexpr SettingKey SampleSize{Global, "SampleSize"};
inline constexpr SettingKey LowLimit{Global, "LowLimit"};
inline constexpr SettingKey HighLimit{Global, "HighLimit"};
// The Settings tab's mission controls (FormControl); the limits slider is a stem (rangeKey).
inline constexpr SettingKey SampleRateControl{FormControl, SampleRate.name};
inline constexpr SettingKey TimeUnitsControl{FormControl, "TCTimeUnits"};
inline constexpr SettingKey SampleSizeControl{FormControl, SampleSize.name};
inline constexpr SettingKey DelayTypeControl{FormControl, "DelayType"};
inline constexpr SettingKey StartDelayControl{FormControl, "StartDelay"};
inline constexpr SettingKey AllowRolloversControl{FormControl, AllowRollovers.name};
inline constexpr SettingKey LimitsControl{FormControl, "TCLimits"};
} // namespace mission

// The time analysis (TimeAnalysisSettings). The stage keys are numbered 1 to 4 after their
// stem: numbered(UseStage, 2) is "UseStage2".
namespace analysis {
inline constexpr SettingKey DirectionUp{AnalysisSection, "DirectionUp"};
inline constexpr SettingKey StartTemperature{AnalysisSection, "StartTemperature"};
inline constexpr SettingKey EndTemperature{AnalysisSection, "EndTemperature"};
inline constexpr SettingKey UseStage{AnalysisSection, "UseStage"};
inline constexpr SettingKey TargetTemperature{AnalysisSection, "TargetTemperature"};
inline constexpr SettingKey TargetTimeReach{AnalysisSection, "TargetTimeReach"};
inline constexpr SettingKey TargetTimeHold{AnalysisSection, "TargetTimeHold"};
inline constexpr SettingKey TargetTemperatureStop{AnalysisSection, "TargetTemperatureStop"};
inline constexpr SettingKey TargetTemperatureFail{AnalysisSection, "TargetTemperatureFail"};
inline constexpr int StageCount = 4;
// The options' Time Analysis page (FormControl). The stage controls are stems numbered 1 to 4
// like the keys above: numbered(UseControl, 1) is "TA_Use1".
inline constexpr SettingKey DirectionUpControl{FormControl, "TA_DirectionUp"};
inline constexpr SettingKey StartTemperatureControl{FormControl, "TA_StartTemperature"};
inline constexpr SettingKey EndTemperatureControl{FormControl, "ta_endtemperature"};
inline constexpr SettingKey UseControl{FormControl, "TA_Use"};
inline constexpr SettingKey TargetControl{FormControl, "TA_Target"};
inline constexpr SettingKey ReachControl{FormControl, "TA_Reach"};
inline constexpr SettingKey HoldControl{FormControl, "TA_Hold"};
inline constexpr SettingKey FailControl{FormControl, "TA_Fail"};
inline constexpr SettingKey StopControl{FormControl, "TA_Stop"};
} // namespace analysis

// The Actions tab's exports and the mail window's "Send directly" (FormControl).
namespace exports {
inline constexpr SettingKey AutoexportTxt{FormControl, "AutoexportTxtChk"};
inline constexpr SettingKey AutoexportExcel{FormControl, "AutoexportExcelChk"};
inline constexpr SettingKey UseExistingWorkbook{FormControl, "UseExistingWorkbookChk"};
inline constexpr SettingKey SendDirectly{FormControl, "UseOutlook"};
inline constexpr SettingKey ExportHistogram{FormControl, "ExportHist"};
} // namespace exports

// The report controls (FormControl).
namespace reports {
inline constexpr SettingKey Heading{FormControl, "HeadingTxt"};
inline constexpr SettingKey ShowInReport{FormControl, "ShowInReport"};
inline constexpr SettingKey ReadingsOption{FormControl, "RptReadingsOption"};
} // namespace reports

namespace evidence {
inline constexpr SettingKey AskReason{EvidenceSection, "AskReason"};
inline constexpr SettingKey TimeBasis{EvidenceSection, "TimeBasis"}; // "logger", "utc", "local"
} // namespace evidence

// The Summary tab's choices and the excursion profiles' keys.
namespace summary {
inline constexpr SettingKey Profile{SummarySection, "Profile"};
inline constexpr SettingKey OnlineProfile{SummarySection, "OnlineProfile"};
} // namespace summary
namespace profile {
inline constexpr SettingKey Name{ProfileSection, "Name"}; // profile files only
inline constexpr SettingKey Low{ProfileSection, "Low"};
inline constexpr SettingKey High{ProfileSection, "High"};
inline constexpr SettingKey Rules{ProfileSection, "Rules"};
} // namespace profile

// The update check, the web page fields and the rest of Global.
namespace program {
inline constexpr SettingKey AppVersion{Global, "AppVersion"};
inline constexpr SettingKey DownloadUrl{Global, "DownloadURL"};
inline constexpr SettingKey UpdateUrl{Global, "UpdateURL"};
inline constexpr SettingKey LastUpdate{Global, "LastUpdate"}; // day of the month checked
inline constexpr SettingKey LockDown{Global, "LockDown"};
inline constexpr SettingKey WordTemplate{Global, "WORDTEMPLATE"};
// Text fields of the options window kept in Global under their control's name (a password
// is never stored: see setTextField).
inline constexpr SettingKey WebUrl{Global, "WebURL"};
inline constexpr SettingKey WebLogin{Global, "WebLogin"};
inline constexpr SettingKey WebPassword{Global, "WebPassword"};
// The same edits' form-state keys.
inline constexpr SettingKey WebUrlControl{FormControl, WebUrl.name};
inline constexpr SettingKey WebLoginControl{FormControl, WebLogin.name};
inline constexpr SettingKey WebPasswordControl{FormControl, WebPassword.name};
} // namespace program

// A range slider control keeps three keys: its name and each of these (rangeKey).
inline constexpr std::string_view RangeLeft = "_Left";
inline constexpr std::string_view RangeRight = "_Right";
inline constexpr std::string_view RangeModel = "_Model";

// Every entry above once, stems included, then the keys made from the stems: each numbered
// stem 1 to analysis::StageCount, and a range slider's three.
std::span<const SettingKey> allKeys();
// The entry in `section` named `name` (compared as the file does, ASCII case-blind), or null.
const SettingKey* findKey(std::string_view section, std::string_view name);
// "UseStage" and 2 give "UseStage2".
std::string numbered(const SettingKey& stem, int n);
// "TCLimits" and RangeLeft give "TCLimits_Left".
std::string rangeKey(std::string_view control, std::string_view end);
// The section of a profile's keys in the settings file: "Profile " + name.
std::string profileSection(std::string_view profileName);

} // namespace settings

// The store's calls (ini_file.h) by table entry.
inline std::string readIniString(const SettingKey& key, const IniFile* ini,
                                 std::string_view defaultValue) {
    return readIniString(key.section, key.name, ini, defaultValue);
}
inline int readIniInteger(const SettingKey& key, const IniFile* ini, int defaultValue) {
    return readIniInteger(key.section, key.name, ini, defaultValue);
}
inline bool readIniBool(const SettingKey& key, const IniFile* ini, bool defaultValue) {
    return readIniBool(key.section, key.name, ini, defaultValue);
}
inline bool writeIniString(const SettingKey& key, IniFile* ini, std::string_view value) {
    return writeIniString(key.section, key.name, ini, value);
}
inline bool writeIniInteger(const SettingKey& key, IniFile* ini, int value) {
    return writeIniInteger(key.section, key.name, ini, value);
}
inline bool writeIniBool(const SettingKey& key, IniFile* ini, bool value) {
    return writeIniBool(key.section, key.name, ini, value);
}

} // namespace fw
