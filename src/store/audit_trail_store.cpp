/*
 * Writes and reads the audit trail, either in the results database the user settings name or in
 * audit.log in the user data folder. append tries the database first and builds the next entry
 * from the last stored one inside the database's own transaction; if that fails, it falls back to
 * the file. entries reads only from the store the address selects and does not fall back.
 */
#include "store/audit_trail_store.h"

#include "core/ini_file.h"
#include "core/log.h"
#include "core/settings_areas.h"
#include "store/results_database.h"
#include "thermochron/thermochron_options.h"

namespace fw {

using namespace fw::evidence;

std::string databaseInUse() {
    const auto settings = openUserSettings();
    // Without readable settings the address is empty, which selects the file.
    return settings ? DatabaseSettings::load(settings.get()).nameInUse() : std::string();
}

AuditTrailStore AuditTrailStore::inUse() {
    return {databaseInUse(), userDataFolder()};
}

std::filesystem::path AuditTrailStore::file() const {
    return auditLogPath(dataFolder_);
}

bool AuditTrailStore::append(const AuditRecord& record, std::string* error, std::string* warning) {
    if (!address_.empty()) {
        ResultsDatabase db;
        const bool stored = db.open(address_) &&
                            db.appendAuditEntry([&](long long lastSeq, const std::string& line) {
                                std::optional<AuditEntry> last;
                                // lastSeq 0 means the table is empty, so last stays unset and
                                // nextAuditEntry starts the trail.
                                if (lastSeq > 0) {
                                    // A damaged last entry: the next one follows its number.
                                    last = parseEntry(line).value_or(AuditEntry{});
                                    last->seq = lastSeq;
                                }
                                const AuditEntry e = nextAuditEntry(record, last);
                                return std::pair(e.seq, entryJson(e));
                            });
        if (stored) return true;
        // The failed database write is logged and, when the caller asks for it, reported through
        // warning. The record then goes to the file below.
        FW_LOG(log::Tag::Store, log::Level::Warning,
               "audit trail entry recorded in " + file().string() + " instead of the database");
        if (warning)
            *warning = "the results database's audit trail cannot be written (" + db.lastError() +
                       "): recorded in " + file().string();
    }
    // Reached both when no database is in use and after the database refused the entry. Only this
    // file write sets error.
    return AuditLog(file()).append(record, error);
}

std::string appendToTrailInUse(const AuditRecord& record) {
    std::string error;
    // No warning is asked for here, so a fallback to the file shows only in the log.
    if (AuditTrailStore::inUse().append(record, &error, nullptr)) return {};
    // Makes sure a failed append always returns a non-empty reason.
    if (error.empty()) error = "the audit trail cannot be written";
    FW_LOG(log::Tag::Store, log::Level::Warning, "audit trail entry not recorded: " + error);
    return error;
}

std::vector<AuditEntry> AuditTrailStore::entries(std::string* error) const {
    // With a database address there is no fallback to the file: a failure returns an empty list
    // with error set.
    if (address_.empty()) return AuditLog(file()).entries(error);
    ResultsDatabase db;
    std::vector<AuditEntry> all;
    const auto lines = db.open(address_) ? db.auditEntries() : std::nullopt;
    if (!lines) {
        if (error) *error = address_ + ": " + db.lastError();
        return all;
    }
    for (const std::string& line : *lines)
        all.push_back(entryOfLine(line));
    return all;
}

} // namespace fw
