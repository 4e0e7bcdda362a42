#include "core/settings_keys.h"

#include <array>
#include <iterator>
#include <vector>

namespace fw::settings {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The controls the form-state walk keeps under their objectName that no code reads by key
// (section FormControl).
constexpr SettingKey kControls[] = {
    // The options window (its web fields are kept in Global too).
    {FormControl, "FScan"},
    {FormControl, "SScan"},
    {FormControl, "LowAddress"},
    {FormControl, "HighAddress"},
    {FormControl, "Timeout"},
    {FormControl, "ShowProfile"},
    {FormControl, "ShowSetup"},
    {FormControl, "UseWindowsColours"},
    {FormControl, "cbStyles"},
    {FormControl, "CustomerTable"},
    {FormControl, "WebURL"},
    {FormControl, "WebLogin"},
    {FormControl, "WebPassword"},
    {FormControl, "TA_DirectionUp"},
    {FormControl, "TA_StartTemperature"},
    {FormControl, "ta_endtemperature"},
    {FormControl, "TA_Use1"},
    {FormControl, "TA_Use2"},
    {FormControl, "TA_Use3"},
    {FormControl, "TA_Use4"},
    {FormControl, "TA_Target1"},
    {FormControl, "TA_Target2"},
    {FormControl, "TA_Target3"},
    {FormControl, "TA_Target4"},
    {FormControl, "TA_Reach1"},
    {FormControl, "TA_Reach2"},
    {FormControl, "TA_Reach3"},
    {FormControl, "TA_Reach4"},
    {FormControl, "TA_Hold1"},
    {FormControl, "TA_Hold2"},
    {FormControl, "TA_Hold3"},
    {FormControl, "TA_Hold4"},
    {FormControl, "TA_Fail1"},
    {FormControl, "TA_Fail2"},
    {FormControl, "TA_Fail3"},
    {FormControl, "TA_Fail4"},
    {FormControl, "TA_Stop1"},
    {FormControl, "TA_Stop2"},
    {FormControl, "TA_Stop3"},
    {FormControl, "TA_Stop4"},
    // The Actions tab and the report controls.
    {FormControl, "AutoexportTxtChk"},
    {FormControl, "AutoexportExcelChk"},
    {FormControl, "UseExistingWorkbookChk"},
    {FormControl, "UseOutlook"},
    {FormControl, "ExportHist"},
    {FormControl, "HeadingTxt"},
    {FormControl, "ShowInReport"},
    {FormControl, "RptReadingsOption"},
    // The graph's display controls.
    {FormControl, "ShowGrid"},
    {FormControl, "Show3D"},
    {FormControl, "Percent"},
    // The Settings tab's mission controls (the range slider keeps three keys).
    {FormControl, "SampleRate"},
    {FormControl, "TCTimeUnits"},
    {FormControl, "SampleSize"},
    {FormControl, "DelayType"},
    {FormControl, "StartDelay"},
    {FormControl, "AllowRollovers"},
    {FormControl, "TCLimits_Left"},
    {FormControl, "TCLimits_Right"},
    {FormControl, "TCLimits_Model"},
};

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
};

} // namespace

std::span<const SettingKey> allKeys() {
    static const std::vector<SettingKey> all = [] {
        std::vector<SettingKey> keys(kAll.begin(), kAll.end());
        keys.insert(keys.end(), std::begin(kControls), std::end(kControls));
        return keys;
    }();
    return all;
}

const SettingKey* findKey(std::string_view section, std::string_view name) {
    for (const SettingKey& key : allKeys())
        if (sameName(key.section, section) && sameName(key.name, name)) return &key;
    return nullptr;
}

std::string numbered(const SettingKey& stem, int n) {
    return std::string(stem.name) + std::to_string(n);
}

std::string profileSection(std::string_view profileName) {
    return std::string(ProfileSectionPrefix) + std::string(profileName);
}

} // namespace fw::settings
