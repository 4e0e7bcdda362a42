#include "core/settings_keys.h"

#include <array>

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
    return kAll;
}

const SettingKey* findKey(std::string_view section, std::string_view name) {
    for (const SettingKey& key : kAll)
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
