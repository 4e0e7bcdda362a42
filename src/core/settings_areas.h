#pragma once
// Typed views of the settings areas that several libraries read, each from its entries in
// settings_keys.h. The areas with a home of their own load themselves there:
// ThermochronOptions (display), TimeAnalysisSettings (analysis), LogColours (graph),
// MissionRequest (mission), SmtpSettings (mail, desk/mail_service.h), InsertSettings (insert,
// desk/insert_flow.h).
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

} // namespace fw
