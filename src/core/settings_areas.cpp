#include "core/settings_areas.h"

#include "core/ini_file.h"
#include "core/settings_keys.h"

namespace fw {

namespace {

void put(IniFile& ini, const SettingKey& key, std::string_view value) {
    ini.setValue(key.section, key.name, value);
}

} // namespace

DatabaseSettings DatabaseSettings::load(const IniFile* settings) {
    namespace k = settings::database;
    DatabaseSettings s;
    s.use = readIniBool(k::Use, settings, s.use);
    s.name = readIniString(k::Name, settings, s.name);
    if (const std::string text = readIniString(k::ConnectTimeout, settings, ""); !text.empty())
        s.connectTimeoutSeconds = parseIniInteger(text);
    return s;
}

void DatabaseSettings::store(IniFile& settings) const {
    namespace k = settings::database;
    put(settings, k::Use, use ? "1" : "0");
    put(settings, k::Name, name);
    if (connectTimeoutSeconds)
        put(settings, k::ConnectTimeout, std::to_string(*connectTimeoutSeconds));
}

EvidenceSettings EvidenceSettings::load(const IniFile* settings) {
    namespace k = settings::evidence;
    EvidenceSettings s;
    s.askReason = readIniBool(k::AskReason, settings, s.askReason);
    s.timeBasis = readIniString(k::TimeBasis, settings, s.timeBasis);
    return s;
}

void EvidenceSettings::store(IniFile& settings) const {
    namespace k = settings::evidence;
    put(settings, k::AskReason, askReason ? "1" : "0");
    put(settings, k::TimeBasis, timeBasis);
}

} // namespace fw
