#pragma once
// The audit trail: who did what to which logger or file, and when, in entries that cannot be
// changed or removed unseen. Each entry carries the hash of the one before it and its own
// hash over all its fields, so an edited or removed entry breaks the chain from there on.
//
// AuditLog keeps the trail in a file, one JSON object per line, appended durably under a lock
// (several programs may write at once). The results database keeps the same entries in a
// table of its own.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fw::evidence {

struct AuditEntry {
    long long seq = 0;
    std::string at; // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    int utcOffsetMinutes = 0;
    std::string user, host, action, registration, file, sha256;
    std::string details; // a JSON object: old and new values and the like ("{}" when none)
    std::string reason;
    std::string prevHash, hash;
};

// What an entry is about; the trail fills in the rest (seq, time, user, host, hashes).
struct AuditRecord {
    std::string action, registration, file, sha256, details = "{}", reason;
};

// The hash an entry must have: SHA-256 over its fields but `hash`, in a fixed form.
std::string entryHash(const AuditEntry& entry);
std::string entryJson(const AuditEntry& entry); // one line, no line break
std::optional<AuditEntry> parseEntry(std::string_view line);

// The entry that follows `last` (the first one when there is none): `record` stamped now with
// this workstation's user and host, numbered and hashed. For any store of the trail.
AuditEntry nextAuditEntry(const AuditRecord& record, const std::optional<AuditEntry>& last);

// A stored line as an entry; a line that is not one gives an entry that breaks the chain
// where it stands (number -1), so that verifying finds it.
AuditEntry entryOfLine(std::string_view line);

// Where a chain breaks: the first entry (its seq, or its line) that does not follow.
struct ChainBreak {
    long long line = 0; // 1-based
    long long seq = 0;
    std::string why;
};
// The first break in `entries` (in their order), or nullopt when the chain holds.
std::optional<ChainBreak> findChainBreak(const std::vector<AuditEntry>& entries);

// Which entries a listing of the trail keeps: times in UTC ("YYYY-MM-DDTHH:MM:SSZ"), each
// bound kept; an empty field keeps every entry. Lines that are not entries are never kept.
struct AuditFilter {
    std::string from, to, registration, action;
};
bool keptByFilter(const AuditEntry& entry, const AuditFilter& filter);

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM[:SS][Z]" as a UTC time the trail's times compare with;
// a date alone is the start of the day (`end`: its last second). Nullopt when malformed.
std::optional<std::string> auditFilterTime(const std::string& text, bool end);

class AuditLog {
public:
    explicit AuditLog(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& file() const { return file_; }

    // Appends `record` as the next entry, stamped now; false (with `error` set) when it could
    // not be written to disk.
    bool append(const AuditRecord& record, std::string* error);

    // Every entry in order; lines that are not entries are kept as entries that break the
    // chain (so that verifying finds them). `error` is set when the file cannot be read.
    std::vector<AuditEntry> entries(std::string* error = nullptr) const;

private:
    std::filesystem::path file_;
};

// The user's audit log file: `dataFolder`/audit.log.
std::filesystem::path auditLogPath(const std::filesystem::path& dataFolder);

} // namespace fw::evidence
