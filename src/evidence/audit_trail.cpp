/*
 * Builds, stores and checks a hash-chained audit trail kept as one JSON object per line. fields
 * gives the object that an entry's hash covers; entryHash hashes its text, and entryJson adds the
 * hash itself. AuditLog::append opens the file for appending and takes an exclusive flock. It then
 * reads the last entry from the file's end, lets nextAuditEntry number, stamp and hash the next
 * one, and writes and fsyncs it. Reading turns each unparsable line into an entry numbered -1,
 * which findChainBreak reports and keptByFilter drops.
 */
#include "audit_trail.h"

#include "sha256.h"
#include "workstation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace fw::evidence {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json fields(const AuditEntry& e) {
    // Details that are JSON text are embedded as an object, so the hash does not depend on their
    // spacing. parseEntry dumps them back to text, and this parse repeats when verifying, giving
    // the same hash.
    json details = json::parse(e.details, nullptr, false);
    if (details.is_discarded()) details = e.details; // kept as text, still hashed
    // nlohmann::json objects keep their keys sorted, so dump() gives the same text whatever order
    // they are listed in here.
    return {{"seq", e.seq},
            {"at", e.at},
            {"utc_offset_minutes", e.utcOffsetMinutes},
            {"user", e.user},
            {"host", e.host},
            {"action", e.action},
            {"registration", e.registration},
            {"file", e.file},
            {"sha256", e.sha256},
            {"details", details},
            {"reason", e.reason},
            {"prev_hash", e.prevHash}};
}

std::string text(const json& j, const char* key) {
    const auto it = j.find(key);
    // A missing key or a non-string value gives empty text instead of an exception.
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Holds an exclusive lock on the open log while an entry is appended.
class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd) {
        // The wait is retried only when a signal interrupts it. The destructor unlocks, and
        // copying is deleted so one lock never unlocks twice.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() { ::flock(fd_, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes after them. It retries on EINTR
    // and fails on a zero or negative count.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The trail's last entry, read from the end of the open file (a long trail is not read whole
// for each new entry); nullopt when the last line is not an entry or the trail is empty.
std::optional<AuditEntry> lastEntry(int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0) return std::nullopt;
    std::string tail;
    off_t at = size;
    constexpr off_t Chunk = 4096;
    // Back from the end until the line before the last one's break is in `tail`.
    while (at > 0) {
        const off_t from = std::max<off_t>(0, at - Chunk);
        std::string chunk(static_cast<std::size_t>(at - from), '\0');
        if (::pread(fd, chunk.data(), chunk.size(), from) != static_cast<ssize_t>(chunk.size()))
            return std::nullopt;
        tail.insert(0, chunk);
        at = from;
        const auto end = tail.find_last_not_of('\n');
        // Only line breaks have been read so far, so the loop reads further back.
        if (end == std::string::npos) continue;
        if (tail.rfind('\n', end) != std::string::npos || at == 0) break;
    }
    const auto end = tail.find_last_not_of('\n');
    if (end == std::string::npos) return std::nullopt;
    const auto start = tail.rfind('\n', end);
    const std::size_t begin = start == std::string::npos ? 0 : start + 1;
    auto entry = parseEntry(std::string_view(tail).substr(begin, end + 1 - begin));
    // A line that parses but has no positive seq is not taken as the last entry.
    if (!entry || entry->seq <= 0) return std::nullopt;
    return entry;
}

} // namespace

fs::path auditLogPath(const fs::path& dataFolder) {
    return dataFolder / "audit.log";
}

std::string entryHash(const AuditEntry& entry) {
    return sha256Hex(fields(entry).dump());
}

std::string entryJson(const AuditEntry& entry) {
    json j = fields(entry);
    j["hash"] = entry.hash;
    return j.dump();
}

std::optional<AuditEntry> parseEntry(std::string_view line) {
    const json j = json::parse(line, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    AuditEntry e;
    if (const auto it = j.find("seq"); it != j.end() && it->is_number_integer())
        e.seq = it->get<long long>();
    if (const auto it = j.find("utc_offset_minutes"); it != j.end() && it->is_number_integer())
        e.utcOffsetMinutes = it->get<int>();
    e.at = text(j, "at");
    e.user = text(j, "user");
    e.host = text(j, "host");
    e.action = text(j, "action");
    e.registration = text(j, "registration");
    e.file = text(j, "file");
    e.sha256 = text(j, "sha256");
    if (const auto it = j.find("details"); it != j.end())
        e.details = it->is_string() ? it->get<std::string>() : it->dump();
    e.reason = text(j, "reason");
    e.prevHash = text(j, "prev_hash");
    e.hash = text(j, "hash");
    return e;
}

std::optional<ChainBreak> findChainBreak(const std::vector<AuditEntry>& entries) {
    std::string prev;
    long long seq = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AuditEntry& e = entries[i];
        const long long line = static_cast<long long>(i) + 1;
        // Example: seqs 1, 2, 4 break at the third with "its number is 4 where 3 was due". A -1
        // entry always breaks here, since seq + 1 is at least 1.
        if (e.seq != seq + 1) {
            std::string why = "its number is ";
            why += std::to_string(e.seq);
            why += " where ";
            why += std::to_string(seq + 1);
            why += " was due";
            return ChainBreak{line, e.seq, why};
        }
        // prev starts empty, so the first entry must have an empty prevHash.
        if (e.prevHash != prev)
            return ChainBreak{line, e.seq, "it does not follow the entry before it"};
        if (entryHash(e) != e.hash)
            return ChainBreak{line, e.seq, "it was changed after it was written"};
        prev = e.hash;
        seq = e.seq;
    }
    return std::nullopt;
}

AuditEntry nextAuditEntry(const AuditRecord& record, const std::optional<AuditEntry>& last) {
    AuditEntry e;
    // With no last entry, the new one gets seq 1 and an empty prevHash.
    e.seq = last ? last->seq + 1 : 1;
    if (last) e.prevHash = last->hash;
    const WorkstationTime now = workstationTimeNow();
    e.at = now.utc;
    e.utcOffsetMinutes = now.utcOffsetMinutes;
    e.user = userName();
    e.host = hostName();
    e.action = record.action;
    e.registration = record.registration;
    e.file = record.file;
    e.sha256 = record.sha256;
    e.details = record.details.empty() ? "{}" : record.details;
    e.reason = record.reason;
    // The hash is computed last, after every field it covers is set; fields leaves out hash
    // itself.
    e.hash = entryHash(e);
    return e;
}

AuditEntry entryOfLine(std::string_view line) {
    if (auto e = parseEntry(line)) return std::move(*e);
    AuditEntry notAnEntry;
    notAnEntry.seq = -1;
    notAnEntry.hash = "not an entry";
    return notAnEntry;
}

bool AuditLog::append(const AuditRecord& record, std::string* error) {
    std::error_code ec;
    // A failure to create the folder is not reported here; only open's failure sets error.
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    // O_APPEND puts each write at the end, however lastEntry moved the offset. A new file is
    // readable and writable by its owner only.
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = file_.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = false;
    {
        // The write and fsync happen while the lock is held, so two writers cannot take the same
        // seq. The braces release the lock before close.
        FileLock lock(fd);
        // The last entry, read under the lock, gives the number and the hash to follow.
        std::optional<AuditEntry> last = lastEntry(fd);
        // The file is non-empty but its last line is no entry. The whole trail is read and the
        // latest entry with a positive seq is followed; if there is none, numbering restarts at 1.
        if (!last && ::lseek(fd, 0, SEEK_END) > 0) {
            // The end of the trail is damaged: go on from its last good entry (the damage
            // stays for verifying to find).
            const auto all = entries();
            for (auto it = all.rbegin(); it != all.rend() && !last; ++it)
                if (it->seq > 0) last = *it;
        }
        const AuditEntry e = nextAuditEntry(record, last);
        // fsync makes the entry durable before success is reported. errno then describes whichever
        // of write or fsync failed.
        ok = writeAll(fd, entryJson(e) + "\n") && ::fsync(fd) == 0;
        if (!ok && error) *error = file_.string() + ": " + std::strerror(errno);
    }
    ::close(fd);
    return ok;
}

std::vector<AuditEntry> AuditLog::entries(std::string* error) const {
    std::vector<AuditEntry> all;
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        // A missing file is an empty trail, not an error.
        if (error && fs::exists(file_)) *error = file_.string() + ": cannot be read";
        return all;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines are skipped, so a ChainBreak's line counts entries, not file lines.
        if (!line.empty()) all.push_back(entryOfLine(line));
    }
    return all;
}

bool keptByFilter(const AuditEntry& e, const AuditFilter& filter) {
    if (e.seq < 0) return false;
    // Fixed-width UTC text compares in time order as strings, and both bounds are inclusive.
    if ((!filter.from.empty() && e.at < filter.from) || (!filter.to.empty() && e.at > filter.to))
        return false;
    if (!filter.registration.empty() && e.registration != filter.registration) return false;
    return filter.action.empty() || e.action == filter.action;
}

std::optional<std::string> auditFilterTime(const std::string& t, bool end) {
    const auto digits = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n; ++i)
            if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
        return true;
    };
    if (!digits(0, 4) || t[4] != '-' || !digits(5, 2) || t[7] != '-' || !digits(8, 2))
        return std::nullopt;
    // A date alone becomes its first second, or its last with end, as in YYYY-MM-DDT23:59:59Z.
    if (t.size() == 10) return t + (end ? "T23:59:59Z" : "T00:00:00Z");
    if (t[10] != 'T' || !digits(11, 2) || t.size() < 16 || t[13] != ':' || !digits(14, 2))
        return std::nullopt;
    std::string seconds = ":00";
    std::size_t at = 16;
    if (t.size() >= 19 && t[16] == ':' && digits(17, 2)) {
        seconds = t.substr(16, 3);
        at = 19;
    } else if (end) {
        seconds = ":59";
    }
    // After the minutes or seconds, only a single closing Z may follow; anything else gives
    // nullopt.
    if (at < t.size() && !(at + 1 == t.size() && t[at] == 'Z')) return std::nullopt;
    return t.substr(0, 16) + seconds + "Z";
}

} // namespace fw::evidence
