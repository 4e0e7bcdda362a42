#pragma once
// The seal of a downloaded results file: what was downloaded (its SHA-256), from which logger,
// when (UTC, with the workstation's offset and zone), where (host, user, adapter and port),
// by which program, signed with the workstation's key. It is kept in a small file beside the
// results file ("NAME.seal"), so that a copied file keeps it, and in the audit trail. The
// results file itself is not changed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fw::evidence {

class WorkstationKey;

// A person's signature of a sealed file (kept with the seal, see signing).
struct FileSignature {
    std::string signer, meaning, signedAt, reason;
    std::string publicKey, signature;
};

struct Seal {
    std::string sha256;
    std::string registration;
    std::string downloadedAt; // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    int utcOffsetMinutes = 0;
    std::string timeZone;
    std::string host, user, adapter, port, version;
    // The logger's clock as read at the download ("YYYY-MM-DDTHH:MM:SS", no zone: it runs on
    // the time of the computer that programmed it) and its difference from UTC then: the
    // offset, rounded to 15 minutes, and the rest (drift). Not in seals made without a clock.
    std::string loggerClock;
    std::optional<int> clockOffsetMinutes, clockDriftSeconds;
    std::string publicKey, signature; // the workstation's
    std::vector<FileSignature> signatures;
};

// Where and when this workstation is now: the fields of a seal other than the file's.
struct SealPlace {
    std::string registration, adapter, port;
    // The logger's clock as read and how far it was ahead of UTC (seconds) when it was read;
    // none for a download whose clock reading has no time of its own (a collector's).
    std::string loggerClock;
    std::optional<long long> clockAheadSeconds;
};

// A clock's difference from UTC in seconds as an offset of whole quarter hours (the zone it
// was set in) and the rest (the clock's drift, seconds).
struct ClockOffset {
    int offsetMinutes = 0;
    int driftSeconds = 0;
};
ClockOffset splitClockDifference(long long aheadSeconds);

// The seal of `file` as downloaded now, signed with `key`; nullopt when the file cannot be
// read (`error` says why).
std::optional<Seal> sealFile(const std::filesystem::path& file, const SealPlace& place,
                             const WorkstationKey& key, std::string* error);

// The text the workstation signs: every field of the seal but the signatures, in a fixed
// order.
std::string signedText(const Seal& seal);

// The seal file of a results file, and reading and writing it (written atomically).
std::filesystem::path sealPath(const std::filesystem::path& resultsFile);
bool writeSeal(const std::filesystem::path& resultsFile, const Seal& seal, std::string* error);
std::optional<Seal> readSeal(const std::filesystem::path& resultsFile);
std::string sealJson(const Seal& seal);
std::optional<Seal> parseSeal(std::string_view json);

// What a results file is against its seal.
enum class SealStatus { Original, Altered, Unsealed, BadSignature };
const char* statusName(SealStatus status); // "original", "altered", "unsealed", "bad_signature"

// What a file with hash `sha256` is against `seal`, given the keys trusted here.
SealStatus sealStatus(const Seal& seal, const std::string& sha256,
                      const std::vector<std::string>& keys);

// The text a person's signature signs: the file's hash and every field of the signature but
// the signature itself.
std::string personSignedText(const std::string& sha256, const FileSignature& signature);

struct Verification {
    SealStatus status = SealStatus::Unsealed;
    std::string sha256; // the file's now
    std::optional<Seal> seal;
};

// Checks `file` against its seal: the signature by one of `keys` (this workstation's and the
// trusted ones), then the hash. Nullopt when the file cannot be read.
std::optional<Verification> verifyFile(const std::filesystem::path& file,
                                       const std::vector<std::string>& keys, std::string* error);

} // namespace fw::evidence
