/*
 * Builds the filtered view of the audit trail and its printed form. listAuditTrail() reads every
 * entry once, checks the whole chain, keeps the entries the filter passes, and collects the
 * filter's choices from all entries. chainState() and auditTrailReport() then work from that
 * listing alone. The report body is the heading, each row and the closing tags joined in order,
 * and the footer carries the chain's state with page placeholders.
 */
#include "desk/audit_trail_listing.h"

#include "evidence/audit_store.h"

#include <algorithm>
#include <set>

namespace fw::desk {

using evidence::AuditEntry;

AuditTrailListing listAuditTrail(const evidence::AuditStore& trail,
                                 const evidence::AuditFilter& filter) {
    AuditTrailListing listing;
    // A read failure is written into listing.error; whatever entries come back are still listed.
    const std::vector<AuditEntry> all = trail.entries(&listing.error);
    listing.total = all.size();
    // The chain is checked over all entries, not only the kept ones, so a filter never hides a
    // break from chainState().
    listing.broken = evidence::findChainBreak(all);
    std::set<std::string> registrations, actions;
    // Choices are gathered before the filter test, so the lists always offer every registration
    // and action in the trail.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const AuditEntry& e = all[i];
        if (!e.registration.empty()) registrations.insert(e.registration);
        if (!e.action.empty()) actions.insert(e.action);
        if (!evidence::keptByFilter(e, filter)) continue;
        if (listing.broken && std::size_t(listing.broken->line) == i + 1)
            listing.brokenRow = listing.entries.size();
        listing.entries.push_back(e);
        listing.positions.push_back(i);
    }
    listing.registrations.assign(registrations.begin(), registrations.end());
    listing.actions.assign(actions.begin(), actions.end());
    return listing;
}

std::string chainState(const AuditTrailListing& listing) {
    if (const auto& b = listing.broken) {
        std::string text = "The audit trail is broken at line ";
        text += std::to_string(b->line);
        text += " (entry ";
        text += std::to_string(b->seq);
        text += "): ";
        text += b->why;
        return text;
    }
    std::string text = "The audit trail holds: ";
    text += std::to_string(listing.total);
    // One entry gives "1 entry"; zero or several give "entries".
    text += listing.total == 1 ? " entry" : " entries";
    text += ", none changed or removed";
    return text;
}

namespace {

std::string cell(const std::string& text, bool header = false) {
    const char* tag = header ? "th" : "td";
    return std::string("<") + tag + " align=\"left\">" + htmlEscaped(text) + "</" + tag + ">";
}

std::string filterText(const evidence::AuditFilter& f) {
    std::string text = "Entries";
    if (!f.from.empty()) text += " from " + f.from;
    if (!f.to.empty()) text += " to " + f.to;
    if (!f.registration.empty()) text += ", logger " + f.registration;
    if (!f.action.empty()) text += ", action " + f.action;
    // No criterion set gives "Entries: all"; only a logger "X" set gives "Entries, logger X".
    if (text == "Entries") text += ": all";
    return text;
}

} // namespace

FilledReport auditTrailReport(const AuditTrailListing& listing, const evidence::AuditFilter& filter,
                              const std::string& printedAt) {
    FilledReport r;
    const std::string tableOpen =
        std::string("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                    "style=\"font-size: 7pt\"><tr>") +
        cell("#", true) + cell("Time (UTC)", true) + cell("User", true) + cell("Action", true) +
        cell("Logger", true) + cell("File", true) + cell("SHA-256", true) + cell("Details", true) +
        cell("Reason", true) + "</tr>";
    // The heading counts kept entries against the whole trail, for example "Entries: all: 12 of
    // 12", and the table header follows it.
    r.rowsBefore = std::string("<html><body><h2>Audit trail</h2><p>") +
                   htmlEscaped(filterText(filter)) + ": " + std::to_string(listing.entries.size()) +
                   " of " + std::to_string(listing.total) + "</p>" + tableOpen;
    r.rowsTableOpen = tableOpen;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const AuditEntry& e = listing.entries[i];
        const bool broken = listing.brokenRow && *listing.brokenRow == i;
        std::string row = broken ? "<tr style=\"color: #c00000\">" : "<tr>";
        row += cell(std::to_string(e.seq)) + cell(e.at) + cell(e.user + "@" + e.host) +
               cell(e.action) + cell(e.registration) + cell(e.file) + cell(e.sha256) +
               cell(e.details == "{}" ? std::string() : e.details) + cell(e.reason) + "</tr>";
        r.rows.push_back(std::move(row));
    }
    r.rowsAfter = "</table></body></html>";
    r.hasRows = true;
    // body holds the whole document, while rowsBefore, rows and rowsAfter also stay set as
    // separate pieces.
    r.body = r.rowsBefore;
    for (const std::string& row : r.rows)
        r.body += row;
    r.body += r.rowsAfter;
    const bool holds = !listing.broken;
    // The chain's state is red when the chain is broken; {{Page}} and {{Pages}} stay as literal
    // placeholders in the text.
    r.pageFooter = std::string("<table width=\"100%\" style=\"font-size: 8pt\"><tr><td") +
                   (holds ? ">" : " style=\"color: #c00000\">") + htmlEscaped(chainState(listing)) +
                   "</td><td align=\"right\">" + htmlEscaped(printedAt) +
                   " &#8212; {{Page}}/{{Pages}}</td></tr></table>";
    return r;
}

} // namespace fw::desk
