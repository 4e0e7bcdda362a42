#pragma once
// What a results file is worth as evidence, for both programs: sealing a download and
// recording it, checking a file against its seal (or the seal its download left in the
// trail), the verdict and signatures a report prints, and the trail entries of actions.

#include "audit_store.h"
#include "seal.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw::evidence {

// What a collector's downloads come through, as their seals name it.
inline constexpr const char* CollectorAdapter = "Harvex collector";

// `file` made absolute and canonical where it can be; as given otherwise.
std::string absoluteName(const std::string& file);

// What a download came through, by its port's name: the simulated network, a DS2490 ("usb")
// or a DS2480B (a serial port).
std::string adapterOfPort(const std::string& port);

// This workstation's key and the keys trusted here (the key folder of `dataFolder`).
std::vector<std::string> keysTrustedHere(const std::filesystem::path& dataFolder,
                                         std::string* error);

// The seal the newest download entry of `file` (absolute) holds in the trail.
std::optional<Seal> sealFromTrail(const AuditStore& trail, const std::string& file);

// `file` against its seal, with the keys trusted here; a file whose seal file is gone (copied
// without one) against the seal its download's entry in the trail holds.
std::optional<Verification> verifyHere(const std::string& file,
                                       const std::filesystem::path& dataFolder,
                                       const AuditStore& trail, std::string* error);

// "Original as downloaded on ... by ... on ...", "Altered since it was downloaded" ...
std::string verdict(const Verification& v);

// "Approved by NAME on YYYY-MM-DD hh:mm UTC (reason)".
std::string manifestation(const FileSignature& s);

// The evidence lines a report of `file` carries: its SHA-256, the verdict and each
// signature's manifestation (with ": not valid for this file" where it does not sign it).
std::string evidenceLines(const std::string& file, const std::filesystem::path& dataFolder,
                          const AuditStore& trail);

// Seals `file` just downloaded (FILE.seal beside it) and records the download, seal
// included, in `trail`. Nullopt (with `error` set) when no seal could be made: the download
// stands. `warnings` gets what did not go as asked with the trail.
std::optional<Seal> sealDownloadedFile(const std::string& file, const SealPlace& place,
                                       const std::filesystem::path& dataFolder, AuditStore& trail,
                                       std::string* error, std::vector<std::string>* warnings);

// The entry of `action` on `file` (an output, or a results file) with the file's hash as it
// is now; for an output written from a results file `source` names it (its hash goes into
// the details and its seal's registration into the entry). `details` is a JSON object or "".
AuditRecord actionRecord(const std::string& action, const std::string& file,
                         const std::string& source, const std::string& details = {});

// The "clear" entry of a collector's memory emptied through `port`: how many missions its
// index listed (negative when the index was not read) and the results files they were saved
// in first.
AuditRecord collectorClearRecord(const std::string& port, int missions,
                                 const std::vector<std::string>& files = {});

// Appends `record`; what went wrong goes into `warnings` (the action stands).
void appendToTrail(AuditStore& trail, const AuditRecord& record,
                   std::vector<std::string>* warnings);

// A person's signature asked for: who signs, with which meaning and reason.
struct SignRequest {
    std::string signer, meaning, reason;
};
// Why a file was not signed.
enum class SignRefusal {
    None,
    Unreadable,  // the file cannot be read
    NotOriginal, // altered, unsealed or sealed by an unknown workstation
    NoPassphrase,
    Refused, // wrong passphrase, unknown or revoked signer, meaning not in the list
    NotKept, // the seal file could not be written: nothing signed
};
// Signs the sealed, unaltered results `file` as `request` says: the signature goes into its
// seal file and into `trail` ("sign"). The passphrase is asked for (`passphrase`) only once
// the file is known to be the original; nullopt from it signs nothing. Nullopt when nothing
// was signed, with `why` and a sentence in `error`; `warnings` gets what went wrong with the
// trail (the signature stands).
std::optional<FileSignature>
signResultsFile(const std::string& file, const SignRequest& request,
                const std::function<std::optional<std::string>()>& passphrase,
                const std::filesystem::path& dataFolder, AuditStore& trail, SignRefusal* why,
                std::string* error, std::vector<std::string>* warnings);

} // namespace fw::evidence
