/*
 * Moves each settings area between an IniFile and its typed struct. Every load starts from a
 * default-constructed struct, or for CompanySettings from a caller's fallback. It passes each
 * member's current value as the read's default, so a missing or unreadable entry leaves that
 * member unchanged. Every store writes all its members into the given IniFile through setValue,
 * with booleans as "1"/"0" and integers in decimal.
 */
#include "core/settings_areas.h"

#include "core/ini_file.h"
#include "core/settings_keys.h"

namespace fw {

namespace {

// Keys come from the settings table, so the section and name always have the table's spelling.
void put(IniFile& ini, const SettingKey& key, std::string_view value) {
    ini.setValue(key.section, key.name, value);
}

void putInteger(IniFile& ini, const SettingKey& key, int value) {
    put(ini, key, std::to_string(value));
}

// Uses the same "1"/"0" text the registry store writes for booleans.
void putBool(IniFile& ini, const SettingKey& key, bool value) {
    put(ini, key, value ? "1" : "0");
}

} // namespace

DatabaseSettings DatabaseSettings::load(const IniFile* settings) {
    namespace k = settings::database;
    DatabaseSettings s;
    s.use = readIniBool(k::Use, settings, s.use);
    s.name = readIniString(k::Name, settings, s.name);
    // Read as text so that an absent or empty entry leaves the timeout unset (the database's own
    // default) instead of becoming 0. A non-empty entry that does not parse also leaves it unset.
    if (const std::string text = readIniString(k::ConnectTimeout, settings, ""); !text.empty())
        s.connectTimeoutSeconds = parseIniInteger(text);
    return s;
}

void DatabaseSettings::store(IniFile& settings) const {
    namespace k = settings::database;
    putBool(settings, k::Use, use);
    put(settings, k::Name, name);
    // An unset timeout writes nothing, so a value already in the file stays there.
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
    putBool(settings, k::AskReason, askReason);
    put(settings, k::TimeBasis, timeBasis);
}

// Each member reads with the matching fallback member as its default. A caller passing an empty
// name gets "" when COMPANYNAME is absent, while load(settings) gets the struct's own defaults,
// such as "Frostwick" for productName.
CompanySettings CompanySettings::load(const IniFile* settings, const CompanySettings& fallback) {
    namespace k = settings::company;
    CompanySettings s;
    s.code = readIniInteger(k::Code, settings, fallback.code);
    s.name = readIniString(k::Name, settings, fallback.name);
    s.contact = readIniString(k::Contact, settings, fallback.contact);
    s.quote = readIniString(k::Quote, settings, fallback.quote);
    s.web = readIniString(k::Web, settings, fallback.web);
    s.mail = readIniString(k::Mail, settings, fallback.mail);
    s.productName = readIniString(k::ProductName, settings, fallback.productName);
    // The seeds are read from Global, not from the reader's FormControl keys of the same names.
    s.seedLoggerType = readIniInteger(k::SeedLoggerType, settings, fallback.seedLoggerType);
    s.seedSerialProtocol =
        readIniInteger(k::SeedSerialProtocol, settings, fallback.seedSerialProtocol);
    return s;
}

CompanySettings CompanySettings::load(const IniFile* settings) {
    // The fallback is a default-constructed struct: code 0, empty texts, productName "Frostwick"
    // and both seeds 0.
    return load(settings, CompanySettings{});
}

void CompanySettings::store(IniFile& settings) const {
    namespace k = settings::company;
    putInteger(settings, k::Code, code);
    put(settings, k::Name, name);
    put(settings, k::Contact, contact);
    put(settings, k::Quote, quote);
    put(settings, k::Web, web);
    put(settings, k::Mail, mail);
    put(settings, k::ProductName, productName);
    putInteger(settings, k::SeedLoggerType, seedLoggerType);
    putInteger(settings, k::SeedSerialProtocol, seedSerialProtocol);
}

WindowOptions WindowOptions::load(const IniFile* settings) {
    namespace r = settings::reader;
    namespace f = settings::files;
    WindowOptions s;
    s.port = readIniInteger(r::Port, settings, s.port);
    s.loggerType = readIniInteger(r::LoggerType, settings, s.loggerType);
    // Stored under the ModeSettings key, although the member is named readingMode.
    s.readingMode = readIniInteger(r::ModeSettings, settings, s.readingMode);
    s.autoSave = readIniInteger(f::AutoSave, settings, s.autoSave);
    s.showSettings = readIniBool(r::ShowSettings, settings, s.showSettings);
    s.disableStart = readIniBool(r::DisableStart, settings, s.disableStart);
    s.disableSettingChanges =
        readIniBool(r::DisableSettingChanges, settings, s.disableSettingChanges);
    s.saveWithoutDialog = readIniBool(f::SaveWithoutDialog, settings, s.saveWithoutDialog);
    s.showSavedMessage = readIniBool(f::ShowSavedMessage, settings, s.showSavedMessage);
    // Shares database::Use with DatabaseSettings, so storing either struct overwrites the other's
    // switch.
    s.useDatabase = readIniBool(settings::database::Use, settings, s.useDatabase);
    s.language = readIniInteger(r::Language, settings, s.language);
    // Kept as stored; a "[MyDocuments]" prefix is not resolved here.
    s.location = readIniString(f::Location, settings, s.location);
    return s;
}

void WindowOptions::store(IniFile& settings) const {
    namespace r = settings::reader;
    namespace f = settings::files;
    putInteger(settings, r::Port, port);
    putInteger(settings, r::LoggerType, loggerType);
    putInteger(settings, r::ModeSettings, readingMode);
    putInteger(settings, f::AutoSave, autoSave);
    putBool(settings, r::ShowSettings, showSettings);
    putBool(settings, r::DisableStart, disableStart);
    putBool(settings, r::DisableSettingChanges, disableSettingChanges);
    putBool(settings, f::SaveWithoutDialog, saveWithoutDialog);
    putBool(settings, f::ShowSavedMessage, showSavedMessage);
    putBool(settings, settings::database::Use, useDatabase);
    putInteger(settings, r::Language, language);
    put(settings, f::Location, location);
}

} // namespace fw
