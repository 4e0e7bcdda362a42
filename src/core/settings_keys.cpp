/*
 * Builds the full list of stored setting keys and looks keys up in it. allKeys combines the fixed
 * entries of kAll with the keys made from stems: each numbered stem 1 to StageCount, and each
 * range slider's three suffixed keys. The list is built once on the first call and kept for the
 * program's life. findKey searches that list by section and name, ignoring ASCII case as the
 * settings file does. numbered, rangeKey and profileSection are the string builders that the made
 * keys and profile sections come from.
 */
#include "core/settings_keys.h"

#include <array>
#include <deque>
#include <vector>

namespace fw::settings {

namespace {

// Case folding covers ASCII only: 'A' to 'Z' map to lower case, and every other byte, non-ASCII
// included, must match exactly. Names of different lengths never match.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Every entry of the header, once (tests/layout/settings_keys_check.py checks that none is
// missing here).
constexpr std::array kAll = {
    company::Code,
    company::Name,
    company::Contact,
    company::Quote,
    company::Web,
    company::Mail,
    company::ProductName,
    company::SeedLoggerType,
    company::SeedSerialProtocol,
    reader::Port,
    reader::LoggerType,
    reader::SerialProtocol,
    reader::ModeSettings,
    reader::ListSettings,
    reader::PollBusPeriod,
    reader::AutomaticDownload,
    reader::AutomaticDownloadPeriod,
    reader::FastDownload,
    reader::DisableStart,
    reader::DisableSettingChanges,
    reader::HideFastStart,
    reader::ShowSettings,
    reader::Language,
    reader::EscortLibrary,
    reader::HarvexPort,
    reader::HarvexWindowPort,
    insert::AutoDownload,
    insert::AutoStopLogging,
    insert::AutoExportToMultigraph,
    insert::AutoStart,
    files::Location,
    files::FileFormat,
    files::ConfirmLocation,
    files::AutoSave,
    files::SaveWithoutDialog,
    files::ShowSavedMessage,
    files::NextDbNumber,
    files::ExportFolder,
    files::NextExportNumber,
    database::Use,
    database::Name,
    database::ConnectTimeout,
    mail::Server,
    mail::User,
    mail::From,
    mail::Remember,
    mail::CaFile,
    mail::Timeout,
    mail::AutoEmail,
    display::TempFormat,
    display::ShowUnits,
    display::UnitText,
    display::TimeFormat,
    display::AbsoluteTimeFormat,
    display::HistogramFormat,
    display::Calibrate,
    display::OffsetAllowed,
    display::AltLines,
    display::ShowHistogram,
    display::ShowAlarms,
    display::LogDescription,
    display::LogFixed,
    display::LogFixedText,
    display::MemoryStructure,
    graph::LowLine,
    graph::HighLine,
    graph::NormalLine,
    graph::LowShade,
    graph::HighShade,
    graph::LowShadeStyle,
    graph::HighShadeStyle,
    graph::RiProductType,
    graph::RiStartingPoint,
    mission::SampleRate,
    mission::TimeUnit,
    mission::AllowRollovers,
    mission::SampleSize,
    mission::LowLimit,
    mission::HighLimit,
    analysis::DirectionUp,
    analysis::StartTemperature,
    analysis::EndTemperature,
    analysis::UseStage,
    analysis::TargetTemperature,
    analysis::TargetTimeReach,
    analysis::TargetTimeHold,
    analysis::TargetTemperatureStop,
    analysis::TargetTemperatureFail,
    evidence::AskReason,
    evidence::TimeBasis,
    summary::Profile,
    summary::OnlineProfile,
    profile::Name,
    profile::Low,
    profile::High,
    profile::Rules,
    program::AppVersion,
    program::DownloadUrl,
    program::UpdateUrl,
    program::LastUpdate,
    program::LockDown,
    program::WordTemplate,
    program::WebUrl,
    program::WebLogin,
    program::WebPassword,
    reader::FastScan,
    reader::SlowScan,
    reader::LowAddress,
    reader::HighAddress,
    reader::SerialTimeout,
    database::CustomerTable,
    display::ShowProfile,
    display::ShowSetup,
    display::UseSystemColours,
    display::Style,
    graph::ShowGrid,
    graph::Show3D,
    graph::Percent,
    mission::SampleRateControl,
    mission::TimeUnitsControl,
    mission::SampleSizeControl,
    mission::DelayTypeControl,
    mission::StartDelayControl,
    mission::AllowRolloversControl,
    mission::LimitsControl,
    analysis::DirectionUpControl,
    analysis::StartTemperatureControl,
    analysis::EndTemperatureControl,
    analysis::UseControl,
    analysis::TargetControl,
    analysis::ReachControl,
    analysis::HoldControl,
    analysis::FailControl,
    analysis::StopControl,
    exports::AutoexportTxt,
    exports::AutoexportExcel,
    exports::UseExistingWorkbook,
    exports::SendDirectly,
    exports::ExportHistogram,
    reports::Heading,
    reports::ShowInReport,
    reports::ReadingsOption,
    program::WebUrlControl,
    program::WebLoginControl,
    program::WebPasswordControl,
};

// The stems whose stored keys are numbered 1 to analysis::StageCount.
constexpr SettingKey kNumbered[] = {
    analysis::UseStage,       analysis::TargetTemperature,     analysis::TargetTimeReach,
    analysis::TargetTimeHold, analysis::TargetTemperatureStop, analysis::TargetTemperatureFail,
    analysis::UseControl,     analysis::TargetControl,         analysis::ReachControl,
    analysis::HoldControl,    analysis::FailControl,           analysis::StopControl,
};

// The range sliders the form-state walk keeps (three keys each).
constexpr SettingKey kRanges[] = {mission::LimitsControl};

} // namespace

// There are 12 numbered stems times 4 stages, giving 48 keys, plus 3 for the one range slider. The
// list is therefore kAll followed by 51 made keys, from "UseStage1" to "TA_Stop4" and then
// "TCLimits_Left", "TCLimits_Right" and "TCLimits_Model".
std::span<const SettingKey> allKeys() {
    // The made names live as long as the program; a deque never moves them.
    static std::deque<std::string> madeNames;
    // A static local, so the list is built once on the first call, and C++ makes that first
    // initialisation thread-safe; later calls return the same span.
    static const std::vector<SettingKey> all = [] {
        std::vector<SettingKey> keys(kAll.begin(), kAll.end());
        auto add = [&keys](std::string_view section, std::string name) {
            // The SettingKey holds a view of the string kept in madeNames. emplace_back on a deque
            // keeps existing elements in place, whereas a vector's growth would move the strings
            // and leave earlier views dangling.
            keys.push_back({section, madeNames.emplace_back(std::move(name))});
        };
        for (const SettingKey& stem : kNumbered)
            for (int n = 1; n <= analysis::StageCount; ++n)
                add(stem.section, numbered(stem, n));
        for (const SettingKey& range : kRanges)
            for (std::string_view end : {RangeLeft, RangeRight, RangeModel})
                add(range.section, rangeKey(range.name, end));
        return keys;
    }();
    return all;
}

const SettingKey* findKey(std::string_view section, std::string_view name) {
    // A linear search over the whole list where the first match wins. The returned pointer points
    // into the static list and stays valid for the program's life. The search ignores case, so
    // ("global", "company") finds company::Code.
    for (const SettingKey& key : allKeys())
        if (sameName(key.section, section) && sameName(key.name, name)) return &key;
    // Names not in the table give null, including numbered keys past StageCount such as
    // "UseStage5".
    return nullptr;
}

std::string numbered(const SettingKey& stem, int n) {
    // n is not checked against StageCount: numbered(UseStage, 7) gives "UseStage7".
    return std::string(stem.name) + std::to_string(n);
}

std::string rangeKey(std::string_view control, std::string_view end) {
    // No separator is added, because the end already carries it: "TCLimits" and "_Left" give
    // "TCLimits_Left".
    return std::string(control) + std::string(end);
}

std::string profileSection(std::string_view profileName) {
    // Plain concatenation with no trimming: "Chilled" gives "Profile Chilled".
    return std::string(ProfileSectionPrefix) + std::string(profileName);
}

} // namespace fw::settings
