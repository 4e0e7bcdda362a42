#pragma once
// The audit trail as the trail window lists and prints it: the entries a filter keeps (the
// same filter as `frostwick-cli audit`), whether the whole chain holds and, when it does not,
// the first entry that breaks it; and the printed listing, with the filter and the chain's
// state on every page.

#include "evidence/audit_trail.h"
#include "report/report_template.h"

#include <optional>
#include <string>
#include <vector>

namespace fw::evidence {
class AuditStore;
}

namespace fw::desk {

struct AuditTrailListing {
    // The entries kept, in the trail's order, and each one's place in the whole trail.
    std::vector<evidence::AuditEntry> entries;
    std::vector<std::size_t> positions;
    std::size_t total = 0; // entries in the whole trail
    // Where the whole trail's chain breaks (nullopt: it holds), and the kept entry that
    // breaks it (nullopt when the filter left it out).
    std::optional<evidence::ChainBreak> broken;
    std::optional<std::size_t> brokenRow;
    std::string error; // the trail could not be read
    // The registrations and actions in the whole trail, sorted, for the filter's choices.
    std::vector<std::string> registrations, actions;
};

AuditTrailListing listAuditTrail(const evidence::AuditStore& trail,
                                 const evidence::AuditFilter& filter);

// "The audit trail holds: N entries, none changed or removed", or "The audit trail is broken
// at line L (entry S): WHY" (what `frostwick-cli audit verify` says).
std::string chainState(const AuditTrailListing& listing);

// The listing laid out for printing: a table of the kept entries (the breaking one in red),
// the filter and the chain's state in the page footer. `printedAt`: when it is printed.
FilledReport auditTrailReport(const AuditTrailListing& listing, const evidence::AuditFilter& filter,
                              const std::string& printedAt);

} // namespace fw::desk
