#pragma once
// Typed views of the settings areas that several libraries read, each from its entries in
// settings_keys.h. The areas with a home of their own load themselves there:
// ThermochronOptions (display), TimeAnalysisSettings (analysis), LogColours (graph),
// MissionRequest (mission), SmtpSettings (mail, desk/mail_service.h), InsertSettings (insert,
// desk/insert_flow.h), UpdateCheckSettings (the update check, desk/update_check.h).
//
// `load` takes the settings file, or null for the program-folder file (as every store call);
// an absent or unreadable entry keeps the member's default.

#include <optional>
#include <string>

namespace fw {

class IniFile;

// The results database (FormControl UseDatabase, DatabaseName, DatabaseConnectTimeout).
struct DatabaseSettings {
    bool use = false;
    std::string name; // a file path or a postgresql:// address
    // Set by hand (no control); none: the database's own default.
    std::optional<int> connectTimeoutSeconds;

    static DatabaseSettings load(const IniFile* settings);
    void store(IniFile& settings) const;
    // The database in use: its name when one is switched on, else empty.
    std::string nameInUse() const { return use ? name : std::string(); }
};

// Evidence (section Evidence): whether a reason is asked for each change of what a mission
// is judged by, and which clock times are shown on.
struct EvidenceSettings {
    bool askReason = false;
    std::string timeBasis = "logger"; // "logger", "utc" or "local"

    static EvidenceSettings load(const IniFile* settings);
    void store(IniFile& settings) const;
};

// Who the program is shown as (section Global): the company code and texts the first start
// writes, the product name, and the reader seeds copied from default.ini at the first start.
// Callers fall back on different texts where a key is absent (the splash on the maker's, a
// report on none), so `load` takes the fallbacks as a struct of their own.
struct CompanySettings {
    int code = 0; // COMPANY
    std::string name;
    std::string contact;
    std::string quote;
    std::string web;
    std::string mail;
    std::string productName = "Frostwick";
    int seedLoggerType = 0;
    int seedSerialProtocol = 0;

    static CompanySettings load(const IniFile* settings, const CompanySettings& fallback);
    static CompanySettings load(const IniFile* settings); // falls back on the defaults above
    void store(IniFile& settings) const;
    friend bool operator==(const CompanySettings&, const CompanySettings&) = default;
};

// What the main window reads of the options (section FormControl): the reader, the reading
// mode, what a download does, the tabs and locks, and the results files.
struct WindowOptions {
    int port = 0;        // ThePort: 0 USB, -1 disabled, n serial
    int loggerType = 0;  // 0: the Thermochron reader
    int readingMode = 0; // ModeSettings: 0 offline, 1 the online list
    int autoSave = 1;    // OptAutoSave: 0 nothing, 1 save, 2 ask
    bool showSettings = true;
    bool disableStart = false;
    bool disableSettingChanges = false;
    bool saveWithoutDialog = false;
    bool showSavedMessage = true;
    bool useDatabase = false;
    int language = 0;
    std::string location; // as stored: may start with "[MyDocuments]"

    bool thermochronReader() const { return loggerType == 0; }

    static WindowOptions load(const IniFile* settings);
    void store(IniFile& settings) const;
    friend bool operator==(const WindowOptions&, const WindowOptions&) = default;
};

} // namespace fw
