/*
 * Builds, stores and checks the workstation seal of a results file. sealFile hashes the file,
 * fills in the time, names and download place, and signs the compact JSON of signedFields.
 * sealJson adds that signature and the person signatures for the file on disk, and parseSeal reads
 * it back leniently. sealStatus rebuilds the signed text from the parsed fields, so signedFields
 * and parseSeal must agree on every field and default.
 */
#include "seal.h"

#include "bytes_text.h"
#include "core/atomic_file.h"
#include "core/version.h"
#include "sha256.h"
#include "workstation.h"
#include "workstation_key.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>

namespace fw::evidence {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json signedFields(const Seal& s) {
    json j = {{"sha256", s.sha256},
              {"registration", s.registration},
              {"downloaded_at", s.downloadedAt},
              {"utc_offset_minutes", s.utcOffsetMinutes},
              {"time_zone", s.timeZone},
              {"host", s.host},
              {"user", s.user},
              {"adapter", s.adapter},
              {"port", s.port},
              {"version", s.version},
              {"public_key", s.publicKey}};
    // Only in seals that have them: older seals keep the text they were signed with.
    if (s.clockOffsetMinutes) {
        // Drift defaults to 0, so a seal with an offset always signs all three clock fields.
        // parseSeal applies the same default, which keeps the rebuilt text equal.
        j["logger_clock"] = s.loggerClock;
        j["clock_offset_minutes"] = *s.clockOffsetMinutes;
        j["clock_drift_seconds"] = s.clockDriftSeconds.value_or(0);
    }
    return j;
}

// Only JSON integers within int range count: 1.5, "3" or 2^40 give nullopt, so a damaged field
// reads as absent rather than wrapping.
std::optional<int> whole(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    const auto v = it->get<long long>();
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

// A missing or non-string field reads as empty, so older seals without newer fields still parse.
std::string text(const json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

ClockOffset splitClockDifference(long long aheadSeconds) {
    constexpr long long Quarter = 15 * 60;
    // Rounded to the nearest quarter hour, halves away from zero.
    const long long quarters = aheadSeconds >= 0 ? (aheadSeconds + Quarter / 2) / Quarter
                                                 : -((Quarter / 2 - aheadSeconds) / Quarter);
    // For 3725 s ahead: (3725+450)/900 = 4 quarters, giving an offset of 60 minutes and a drift of
    // 125 s. For -1000 s: (450+1000)/900 = 1, giving -15 minutes and a drift of -100 s.
    return {static_cast<int>(quarters * 15), static_cast<int>(aheadSeconds - quarters * Quarter)};
}

std::string signedText(const Seal& seal) {
    // nlohmann's objects keep their keys sorted: the same seal always gives the same text.
    return signedFields(seal).dump();
}

std::optional<Seal> sealFile(const fs::path& file, const SealPlace& place,
                             const WorkstationKey& key, std::string* error) {
    const auto hash = sha256OfFile(file, error);
    if (!hash) return std::nullopt;
    const WorkstationTime now = workstationTimeNow();
    Seal seal;
    seal.sha256 = *hash;
    seal.registration = place.registration;
    seal.downloadedAt = now.utc;
    seal.utcOffsetMinutes = now.utcOffsetMinutes;
    seal.timeZone = now.timeZone;
    seal.host = hostName();
    seal.user = userName();
    seal.adapter = place.adapter;
    seal.port = place.port;
    seal.version = std::string(kVersion);
    // Without a clock reading no clock field is set, so the signed text leaves all of them out.
    if (place.clockAheadSeconds) {
        const ClockOffset clock = splitClockDifference(*place.clockAheadSeconds);
        seal.loggerClock = place.loggerClock;
        seal.clockOffsetMinutes = clock.offsetMinutes;
        seal.clockDriftSeconds = clock.driftSeconds;
    }
    seal.publicKey = key.publicKeyHex();
    // The public key is set first because it is part of the signed text, so signing must come
    // last.
    seal.signature = key.sign(signedText(seal));
    return seal;
}

fs::path sealPath(const fs::path& resultsFile) {
    fs::path path = resultsFile;
    path += ".seal";
    return path;
}

// The signatures are kept outside signedFields, so adding a person's signature leaves the
// workstation signature valid.
std::string sealJson(const Seal& seal) {
    json j = signedFields(seal);
    j["signature"] = seal.signature;
    j["signatures"] = json::array();
    for (const auto& s : seal.signatures)
        j["signatures"].push_back({{"signer", s.signer},
                                   {"meaning", s.meaning},
                                   {"signed_at", s.signedAt},
                                   {"reason", s.reason},
                                   {"public_key", s.publicKey},
                                   {"signature", s.signature}});
    return j.dump(2) + "\n";
}

// A parse error gives a discarded value, not an exception, and fails the object check. Missing
// fields become empty or zero, and only a seal with both a hash and a signature is accepted.
std::optional<Seal> parseSeal(std::string_view text) {
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    Seal s;
    s.sha256 = evidence::text(j, "sha256");
    s.registration = evidence::text(j, "registration");
    s.downloadedAt = evidence::text(j, "downloaded_at");
    s.utcOffsetMinutes = whole(j, "utc_offset_minutes").value_or(0);
    s.timeZone = evidence::text(j, "time_zone");
    s.host = evidence::text(j, "host");
    s.user = evidence::text(j, "user");
    s.adapter = evidence::text(j, "adapter");
    s.port = evidence::text(j, "port");
    s.version = evidence::text(j, "version");
    s.loggerClock = evidence::text(j, "logger_clock");
    s.clockOffsetMinutes = whole(j, "clock_offset_minutes");
    // Drift is read only alongside an offset, matching signedFields.
    if (s.clockOffsetMinutes) s.clockDriftSeconds = whole(j, "clock_drift_seconds").value_or(0);
    s.publicKey = evidence::text(j, "public_key");
    s.signature = evidence::text(j, "signature");
    if (const auto it = j.find("signatures"); it != j.end() && it->is_array())
        for (const auto& e : *it)
            if (e.is_object())
                s.signatures.push_back({evidence::text(e, "signer"), evidence::text(e, "meaning"),
                                        evidence::text(e, "signed_at"), evidence::text(e, "reason"),
                                        evidence::text(e, "public_key"),
                                        evidence::text(e, "signature")});
    if (s.sha256.empty() || s.signature.empty()) return std::nullopt;
    return s;
}

bool writeSeal(const fs::path& resultsFile, const Seal& seal, std::string* error) {
    return writeFileAtomically(sealPath(resultsFile), sealJson(seal), error);
}

std::optional<Seal> readSeal(const fs::path& resultsFile) {
    const auto text = readSmallFile(sealPath(resultsFile));
    return text ? parseSeal(*text) : std::nullopt;
}

const char* statusName(SealStatus status) {
    switch (status) {
    case SealStatus::Original:
        return "original";
    case SealStatus::Altered:
        return "altered";
    case SealStatus::BadSignature:
        return "bad_signature";
    case SealStatus::Unsealed:
        break;
    }
    return "unsealed";
}

SealStatus sealStatus(const Seal& seal, const std::string& sha256,
                      const std::vector<std::string>& keys) {
    // An untrusted key gives BadSignature without its signature being checked. The hash is
    // compared only for a genuine seal, so a seal with edited fields reads as BadSignature, not
    // Altered.
    const bool trusted = std::find(keys.begin(), keys.end(), seal.publicKey) != keys.end();
    if (!trusted || !verifySignature(seal.publicKey, signedText(seal), seal.signature))
        return SealStatus::BadSignature;
    return seal.sha256 == sha256 ? SealStatus::Original : SealStatus::Altered;
}

std::string personSignedText(const std::string& sha256, const FileSignature& s) {
    return json{{"sha256", sha256},        {"signer", s.signer}, {"meaning", s.meaning},
                {"signed_at", s.signedAt}, {"reason", s.reason}, {"public_key", s.publicKey}}
        .dump();
}

// Without a readable seal the status stays Unsealed; only an unreadable results file gives
// nullopt.
std::optional<Verification> verifyFile(const fs::path& file, const std::vector<std::string>& keys,
                                       std::string* error) {
    const auto hash = sha256OfFile(file, error);
    if (!hash) return std::nullopt;
    Verification v;
    v.sha256 = *hash;
    v.seal = readSeal(file);
    if (v.seal) v.status = sealStatus(*v.seal, v.sha256, keys);
    return v;
}

} // namespace fw::evidence
