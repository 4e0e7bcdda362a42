#pragma once
// Where the audit trail is kept: the user's file (FileAuditStore) or the results database
// (its own store, which falls back to the file). Seals, verifying and recording actions go
// through this interface, so that both programs keep the trail the same way.

#include "audit_trail.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fw::evidence {

class AuditStore {
public:
    virtual ~AuditStore() = default;
    // Appends `record` as the next entry; false (with `error` set) when it was not written.
    // `warning` says when it went somewhere else than asked (the file for the database).
    virtual bool append(const AuditRecord& record, std::string* error, std::string* warning) = 0;
    // Every entry in order; `error` is set when the trail cannot be read.
    virtual std::vector<AuditEntry> entries(std::string* error) const = 0;
};

// The trail in the user's audit.log.
class FileAuditStore : public AuditStore {
public:
    explicit FileAuditStore(std::filesystem::path file) : log_(std::move(file)) {}
    bool append(const AuditRecord& record, std::string* error, std::string* warning) override;
    std::vector<AuditEntry> entries(std::string* error) const override;

private:
    AuditLog log_;
};

} // namespace fw::evidence
