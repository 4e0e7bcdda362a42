/*
 * Ties a results file's seal, the signer keys and the audit trail together. Sealing a download
 * loads or creates the workstation key, writes FILE.seal, then appends a "download" entry whose
 * details hold the seal's JSON. Verification reads the seal beside the file and, only when none
 * can be read, falls back to the trail entry of the file's absolute name. Signing first requires
 * the file to verify as Original, then asks for the passphrase, rewrites the seal file with the
 * signature and records a "sign" entry. Trail failures become warnings and never undo these
 * actions.
 */
#include "file_evidence.h"

#include "sha256.h"
#include "signer.h"
#include "workstation_key.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <system_error>

namespace fw::evidence {

namespace fs = std::filesystem;

// Trail entries store names in this form and sealFromTrail compares against it. Recording and
// lookup must both go through this function for a lost seal to be found.
std::string absoluteName(const std::string& file) {
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::absolute(file, ec), ec);
    return ec ? file : full.string();
}

// Only the prefix counts: "sim0" gives the simulated network, "usb1" the USB adapter, and any
// other name, such as a serial port's, the serial adapter.
std::string adapterOfPort(const std::string& port) {
    return port.starts_with("sim")   ? "simulated network"
           : port.starts_with("usb") ? "DS2490"
                                     : "DS2480B";
}

// The workstation's own key goes after the trusted ones. When it cannot be loaded or created,
// `error` is handed to that call and only the trusted keys come back.
std::vector<std::string> keysTrustedHere(const fs::path& dataFolder, std::string* error) {
    std::vector<std::string> keys = trustedKeys(keyFolder(dataFolder));
    if (const auto own = WorkstationKey::loadOrCreate(keyFolder(dataFolder), error))
        keys.push_back(own->publicKeyHex());
    return keys;
}

// Walks from the end of the list, so the last matching entry wins. An entry whose details do not
// parse as a seal is skipped and the search goes on.
std::optional<Seal> sealFromTrail(const AuditStore& trail, const std::string& file) {
    const auto entries = trail.entries(nullptr);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->action == "download" && it->file == file)
            if (auto seal = parseSeal(it->details)) return seal;
    return std::nullopt;
}

std::optional<Verification> verifyHere(const std::string& file, const fs::path& dataFolder,
                                       const AuditStore& trail, std::string* error) {
    const std::vector<std::string> keys = keysTrustedHere(dataFolder, error);
    auto v = verifyFile(file, keys, error);
    // Only a file without a readable seal beside it falls back to the trail. A seal file that is
    // present but altered or badly signed is never replaced.
    if (v && !v->seal) {
        if (auto seal = sealFromTrail(trail, absoluteName(file))) {
            v->status = sealStatus(*seal, v->sha256, keys);
            v->seal = std::move(seal);
        }
    }
    return v;
}

std::string verdict(const Verification& v) {
    switch (v.status) {
    case SealStatus::Original:
        return "Original as downloaded on " + v.seal->downloadedAt + " by " + v.seal->user +
               " on " + v.seal->host;
    case SealStatus::Altered:
        return "Altered since it was downloaded";
    case SealStatus::BadSignature:
        return "Seal not made by this or a trusted workstation: origin unknown";
    case SealStatus::Unsealed:
        break;
    }
    return "No seal: origin unknown";
}

// Takes the date and hh:mm out of "YYYY-MM-DDThh:mm:ssZ" and capitalises the meaning, so
// "approved" becomes "Approved". A time shorter than 16 characters loses its hh:mm part.
std::string manifestation(const FileSignature& s) {
    std::string meaning = s.meaning;
    if (!meaning.empty()) meaning[0] = static_cast<char>(std::toupper(meaning[0]));
    const std::string& at = s.signedAt;
    std::string text = meaning + " by " + s.signer + " on " + at.substr(0, 10) + " " +
                       (at.size() >= 16 ? at.substr(11, 5) : std::string()) + " UTC";
    if (!s.reason.empty()) text += " (" + s.reason + ")";
    return text;
}

std::string evidenceLines(const std::string& file, const fs::path& dataFolder,
                          const AuditStore& trail) {
    std::string error;
    const auto v = verifyHere(file, dataFolder, trail, &error);
    if (!v) return {};
    std::string text = "SHA-256 " + v->sha256 + "\n" + verdict(*v) + "\n";
    if (v->seal)
        for (const FileSignature& s : v->seal->signatures) {
            text += manifestation(s);
            // Each signature is checked against the file's current hash, so after an alteration
            // every one is marked not valid. A signature made after its signer's revocation also
            // fails here.
            if (!signatureValid(keyFolder(dataFolder), v->sha256, s))
                text += ": not valid for this file";
            text += "\n";
        }
    return text;
}

void appendToTrail(AuditStore& trail, const AuditRecord& record,
                   std::vector<std::string>* warnings) {
    std::string error, warning;
    if (!trail.append(record, &error, &warning) && warnings)
        warnings->push_back("not in the audit trail: " + error);
    if (!warning.empty() && warnings) warnings->push_back(warning);
}

std::optional<Seal> sealDownloadedFile(const std::string& file, const SealPlace& place,
                                       const fs::path& dataFolder, AuditStore& trail,
                                       std::string* error, std::vector<std::string>* warnings) {
    // Nothing is recorded in the trail unless the key loads, the seal is made and its file is
    // written; otherwise the caller gets nullopt with `error`.
    const auto key = WorkstationKey::loadOrCreate(keyFolder(dataFolder), error);
    if (!key) return std::nullopt;
    auto seal = sealFile(file, place, *key, error);
    if (!seal || !writeSeal(file, *seal, error)) return std::nullopt;
    AuditRecord record;
    record.action = "download";
    record.registration = place.registration;
    record.file = absoluteName(file);
    record.sha256 = seal->sha256;
    record.details = sealJson(*seal);
    appendToTrail(trail, record, warnings);
    return seal;
}

// The registration comes from the source's seal when a source is named, otherwise from the file's
// own seal. An unreadable file or source gives an empty hash rather than failing.
AuditRecord actionRecord(const std::string& action, const std::string& file,
                         const std::string& source, const std::string& details) {
    AuditRecord record;
    record.action = action;
    record.file = absoluteName(file);
    record.sha256 = sha256OfFile(file, nullptr).value_or("");
    nlohmann::ordered_json what = nlohmann::ordered_json::object();
    if (!source.empty()) {
        what["source"] = absoluteName(source);
        what["source_sha256"] = sha256OfFile(source, nullptr).value_or("");
        if (const auto seal = readSeal(source)) record.registration = seal->registration;
    } else if (const auto seal = readSeal(file)) {
        record.registration = seal->registration;
    }
    if (!details.empty()) {
        auto parsed = nlohmann::ordered_json::parse(details, nullptr, false);
        if (!parsed.is_discarded()) what["details"] = std::move(parsed);
    }
    // The replace handler keeps invalid UTF-8 in names from throwing: bad bytes are written as
    // U+FFFD.
    record.details = what.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return record;
}

AuditRecord collectorClearRecord(const std::string& port, int missions,
                                 const std::vector<std::string>& files) {
    AuditRecord record;
    record.action = "clear";
    nlohmann::ordered_json what = {{"device", CollectorAdapter}, {"port", port}};
    if (missions >= 0) what["missions"] = missions;
    if (!files.empty()) {
        what["files"] = nlohmann::ordered_json::array();
        for (const std::string& f : files)
            what["files"].push_back(absoluteName(f));
    }
    record.details = what.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return record;
}

std::optional<FileSignature>
signResultsFile(const std::string& file, const SignRequest& request,
                const std::function<std::optional<std::string>()>& passphrase,
                const fs::path& dataFolder, AuditStore& trail, SignRefusal* why, std::string* error,
                std::vector<std::string>* warnings) {
    const auto refuse = [&](SignRefusal reason, std::string text) {
        if (why) *why = reason;
        if (error) *error = std::move(text);
        return std::nullopt;
    };
    std::string problem;
    // The passphrase is not asked for until this check passes. It uses only the seal file, not the
    // trail, so a file that lost its seal file is refused as NotOriginal.
    auto v = verifyFile(file, keysTrustedHere(dataFolder, &problem), &problem);
    if (!v) return refuse(SignRefusal::Unreadable, file + ": " + problem);
    if (v->status != SealStatus::Original)
        return refuse(SignRefusal::NotOriginal, file + " is not signed: " + verdict(*v));
    const std::optional<std::string> secret = passphrase ? passphrase() : std::nullopt;
    if (!secret) return refuse(SignRefusal::NoPassphrase, "no passphrase given: nothing signed");
    auto signature = signFile(keyFolder(dataFolder), request.signer, *secret, v->sha256,
                              request.meaning, request.reason, &problem);
    if (!signature) return refuse(SignRefusal::Refused, problem);
    // The seal exists because Original is only set alongside one. The signature is added to this
    // copy and the whole seal file is rewritten.
    v->seal->signatures.push_back(*signature);
    if (!writeSeal(file, *v->seal, &problem))
        return refuse(SignRefusal::NotKept,
                      std::string("the signature could not be kept: ") + problem);
    nlohmann::ordered_json what{{"signer", request.signer}, {"meaning", request.meaning}};
    // Written only once the seal file holds the signature; a trail failure becomes a warning and
    // the signature is still returned.
    appendToTrail(
        trail,
        {"sign", v->seal->registration, absoluteName(file), v->sha256, what.dump(), request.reason},
        warnings);
    if (why) *why = SignRefusal::None;
    return signature;
}

} // namespace fw::evidence
