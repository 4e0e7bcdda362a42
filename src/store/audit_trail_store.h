#pragma once
// The audit trail where the settings keep it: in the results database's own table when one is
// in use, otherwise in the user's audit.log. An entry the database cannot take goes into the
// file, so that nothing goes unrecorded.

#include "evidence/audit_store.h"

#include <filesystem>
#include <string>

namespace fw {

class AuditTrailStore : public evidence::AuditStore {
public:
    // `database`: the results database's address ("" for none); `dataFolder`: the user's data
    // folder, which holds audit.log.
    AuditTrailStore(std::string database, std::filesystem::path dataFolder)
        : address_(std::move(database)), dataFolder_(std::move(dataFolder)) {}
    // The trail the user's settings put in use.
    static AuditTrailStore inUse();

    bool append(const evidence::AuditRecord& record, std::string* error,
                std::string* warning) override;
    std::vector<evidence::AuditEntry> entries(std::string* error) const override;

    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    const std::string& database() const { return address_; }

private:
    std::filesystem::path file() const;
    std::string address_;
    std::filesystem::path dataFolder_;
};

// Appends `record` to the trail the settings put in use (an entry the database cannot take
// goes to the file, as append() says). The reason when it is in no trail at all, else "".
std::string appendToTrailInUse(const evidence::AuditRecord& record);

// The results database the settings put in use ([FormControl] UseDatabase and DatabaseName);
// "" for none.
std::string databaseInUse();

} // namespace fw
