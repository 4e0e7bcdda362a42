/*
 * Passes each call straight to the file-backed AuditLog; appending to the file never sets the
 * warning.
 */
#include "audit_store.h"

namespace fw::evidence {

bool FileAuditStore::append(const AuditRecord& record, std::string* error, std::string*) {
    return log_.append(record, error);
}

std::vector<AuditEntry> FileAuditStore::entries(std::string* error) const {
    return log_.entries(error);
}

} // namespace fw::evidence
