#pragma once
// The evidence commands of frostwick-cli:
//   verify FILE [--json]      is the results file byte for byte what was downloaded, sealed
//                             by a trusted workstation? Exit 0 yes, 1 no, 2 unreadable.
//   keys [--export | --trust FILE]
//                             this workstation's public key, and trusting another's.
//   audit [--from T] [--to T] [--registration R] [--json] | audit verify
//                             the audit trail, and whether its chain holds (exit 1 when not).

#include "cli/cli.h"
#include "core/date_time.h"
#include "thermochron/thermochron_options.h"

#include <ctime>
#include <optional>
#include <string>

namespace fw::evidence {
struct AuditRecord;
}

namespace fw::cli {

// Appends `record` to the audit trail in use; a trail that cannot be written is a warning on
// `err`, and what was done stands.
void appendToTrail(const evidence::AuditRecord& record, std::ostream& err);

// Seals a results file just downloaded from `port` (FILE.seal beside it) and records the
// download, seal included, in the audit trail; the file's SHA-256. `adapter` names what it
// came through ("" for the 1-Wire adapter the port name says). `clockReadAt` is when the
// logger's clock was read (0: not by this computer, as a collector's records): the seal then
// holds the clock's offset from UTC and its drift. A seal that cannot be made is a warning on
// `err`: the download stands (nullopt).
std::optional<std::string> sealDownload(const std::string& file, const std::string& registration,
                                        const std::string& port, std::ostream& err,
                                        const std::string& adapter = {},
                                        std::time_t clockReadAt = 0);

// The evidence a printed report of `file` carries on every page: the file's SHA-256 and what
// it is against its seal, each signature's manifestation ("Approved by NAME on YYYY-MM-DD
// hh:mm UTC (reason)"), and the basis of the report's times.
std::string reportEvidence(const std::string& file, TimeBasis basis);

// Puts the file's clock offset into `options` when they show UTC or local times; an assumed
// offset is said on `err`.
void anchorTimes(ThermochronOptions& options, const std::string& file, std::ostream& err);

// Records `action` on `file` in the audit trail with the file's hash as it is now. For an
// output written from a results file, `source` names that file: the details say which file
// and which hash it came from, and the registration is its seal's. A trail that cannot be
// written is a warning on `err`; the action stands.
void recordAction(const std::string& action, const std::string& file, const std::string& source,
                  std::ostream& err, const std::string& details = {});

// Records `action` on the logger `registration` (programmed, restarted, stopped ...) in the
// audit trail, with `details` (a JSON object, or empty) and the reason the user gave.
void recordLoggerAction(const std::string& action, const std::string& registration,
                        const std::string& details, std::ostream& err,
                        const std::string& reason = {});

// Whether the user's settings ask for a reason with every change of alarm limits or
// profiles ([Evidence] AskReason).
bool reasonRequired();

int runVerify(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int runKeys(std::span<const std::string> args, std::ostream& out, std::ostream& err);
// signer add NAME | signer revoke NAME: personal signing keys (the passphrase from the
// terminal or FROSTWICK_SIGN_PASSPHRASE).
int runSigner(std::span<const std::string> args, std::ostream& out, std::ostream& err);
// sign FILE --signer NAME --meaning reviewed|approved|responsible [--reason TEXT]: a person's
// signature of a sealed, unaltered results file, kept with its seal.
int runSign(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int runAudit(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
