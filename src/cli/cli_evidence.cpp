/*
 * Implements the evidence verbs verify, keys, audit, signer and sign, plus the helpers other verbs
 * call to seal a download, append audit entries and set the clock offset used for times. Each
 * helper passes the user's data folder and the audit trail store in use into the evidence library,
 * and prints each warning the library hands back on err without stopping. Exit codes follow a
 * pattern: ExitUsage for a bad command line, ExitBadFile for a file or store that cannot be read,
 * and ExitRefused for a refused action, failed verification or broken trail. Signing passphrases
 * come from an environment variable or from an unechoed prompt on the terminal.
 */
#include "cli/cli_evidence.h"

#include "cli/json_text.h"
#include "core/ini_file.h"
#include "core/settings_areas.h"
#include "evidence/audit_trail.h"
#include "evidence/file_evidence.h"
#include "evidence/seal.h"
#include "evidence/sha256.h"
#include "evidence/signer.h"
#include "evidence/workstation.h"
#include "evidence/workstation_key.h"
#include "store/audit_trail_store.h"
#include "store/time_anchor.h"
#include "thermochron/results_file.h"
#include "thermochron/status_decoding.h"
#include "thermochron/thermochron_options.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace fw::cli {

namespace fs = std::filesystem;
using namespace fw::evidence;

namespace {

// Exit status of verify for a file that is not the original, and of a broken trail.
constexpr int ExitNotOriginal = ExitRefused; // exit 1, the verdict says it all

fs::path dataFolder() {
    return userDataFolder();
}

std::string offsetText(int minutes) {
    char text[16];
    // Example: -330 minutes gives "UTC-05:30". The %100 keeps the hours to two digits, so the text
    // fits the buffer.
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", minutes < 0 ? '-' : '+',
                  std::abs(minutes) / 60 % 100, std::abs(minutes) % 60);
    return text;
}

// Binds the library call to this user's data folder and the audit trail in use.
std::optional<Verification> verifyHere(const std::string& file, std::string* error) {
    return evidence::verifyHere(file, dataFolder(), AuditTrailStore::inUse(), error);
}

// Each signature of the seal, valid when it signs the file as it is now.
std::string signaturesJson(const Seal& seal, const std::string& sha256) {
    // Validity is checked against the file's current hash, so a signature on a file changed since
    // signing reports valid false.
    JsonArray all;
    for (const auto& s : seal.signatures)
        all.raw(JsonObject()
                    .text("signer", s.signer)
                    .text("meaning", s.meaning)
                    .text("signed_at", s.signedAt)
                    .text("reason", s.reason)
                    .boolean("valid", signatureValid(keyFolder(dataFolder()), sha256, s))
                    .str());
    return all.str();
}

// The passphrase: FROSTWICK_SIGN_PASSPHRASE when set, else typed at the terminal without
// echo (twice when `confirm`). Nullopt when neither is there or the two differ.
std::optional<std::string> passphrase(bool confirm, std::ostream& err) {
    // An empty variable counts as unset, and the terminal is asked instead.
    if (const char* given = std::getenv("FROSTWICK_SIGN_PASSPHRASE"); given && *given)
        return std::string(given);
    // Opening /dev/tty directly lets the prompt work when the standard streams are redirected.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        err << "frostwick-cli: no terminal to ask for the passphrase: set "
               "FROSTWICK_SIGN_PASSPHRASE\n";
        return std::nullopt;
    }
    termios saved{};
    // When the terminal settings cannot be read, echo stays on and nothing is restored later.
    const bool hidden = ::tcgetattr(tty, &saved) == 0;
    if (hidden) {
        termios quiet = saved;
        // Only echo is switched off. TCSAFLUSH also throws away input typed before the prompt
        // appeared.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const auto ask = [tty](std::string_view prompt) {
        if (::write(tty, prompt.data(), prompt.size()) < 0) {
        }
        std::string line;
        char c = 0;
        // Reads one byte at a time until a newline, end of file or an error. The newline is not
        // kept, and the newline written next stands in for the Enter key that echo no longer
        // shows.
        while (::read(tty, &c, 1) == 1 && c != '\n')
            line += c;
        if (::write(tty, "\n", 1) < 0) {
        }
        return line;
    };
    std::optional<std::string> typed = ask("Passphrase: ");
    // A mismatch empties the result, so the caller gets nullopt just as when no passphrase could
    // be asked.
    if (confirm && ask("Again: ") != *typed) {
        err << "frostwick-cli: the two passphrases differ\n";
        typed.reset();
    }
    // The saved settings are put back before the descriptor closes, so the terminal is not left
    // without echo.
    if (hidden) ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    return typed;
}

} // namespace

// A failed append reaches the user only as warnings; the caller gets no result and carries on.
void appendToTrail(const AuditRecord& record, std::ostream& err) {
    std::vector<std::string> warnings;
    AuditTrailStore trail = AuditTrailStore::inUse();
    evidence::appendToTrail(trail, record, &warnings);
    for (const std::string& w : warnings)
        err << "frostwick-cli: warning: " << w << '\n';
}

std::optional<std::string> sealDownload(const std::string& file, const std::string& registration,
                                        const std::string& port, std::ostream& err,
                                        const std::string& adapter, std::time_t clockReadAt) {
    SealPlace place;
    // The clock drift is worked out only when the caller noted when it read the logger's clock,
    // and the file yields one.
    if (const auto clock = clockReadAt != 0 ? loggerClockOf(file) : std::nullopt) {
        appendIsoDateTime(place.loggerClock, *clock);
        place.loggerClock.pop_back(); // no zone: the 'Z' goes
        // The difference is in days: a logger 1/1440 of a day ahead gives 60 seconds, and one
        // behind gives a negative count.
        place.clockAheadSeconds =
            std::llround((*clock - fromUnixSeconds(double(clockReadAt))) * 86400.0);
    }
    place.registration = registration;
    place.port = port;
    // An adapter named by the caller wins over the one worked out from the port name.
    place.adapter = !adapter.empty() ? adapter : adapterOfPort(port);
    std::string error;
    std::vector<std::string> warnings;
    AuditTrailStore trail = AuditTrailStore::inUse();
    const auto seal = sealDownloadedFile(file, place, dataFolder(), trail, &error, &warnings);
    for (const std::string& w : warnings)
        err << "frostwick-cli: warning: " << w << '\n';
    // Failing to seal is only a warning: the results file stays saved, and the caller gets nullopt
    // instead of a hash.
    if (!seal) {
        err << "frostwick-cli: warning: " << file << " was saved but not sealed: " << error << '\n';
        return std::nullopt;
    }
    return seal->sha256;
}

std::string reportEvidence(const std::string& file, TimeBasis basis) {
    return evidenceLines(file, dataFolder(), AuditTrailStore::inUse()) + timeBasisLine(basis);
}

void anchorTimes(ThermochronOptions& options, const std::string& file, std::ostream& err) {
    // On the logger's own time base no offset is applied; otherwise the offset recorded with the
    // file is used.
    if (options.timeBasis == TimeBasis::Logger) return;
    const ClockAnchor anchor = clockAnchorOf(file);
    options.clockOffsetMinutes = anchor.offsetMinutes;
    // When the file recorded no offset, the anchor falls back to this computer's offset, and the
    // user is told which one was used.
    if (anchor.assumed)
        err << "frostwick-cli: " << file
            << ": no clock offset was recorded when it was downloaded: its times assume the "
               "logger ran on this computer's time ("
            << offsetText(anchor.offsetMinutes) << ")\n";
}

void recordAction(const std::string& action, const std::string& file, const std::string& source,
                  std::ostream& err, const std::string& details) {
    appendToTrail(actionRecord(action, file, source, details), err);
}

void recordLoggerAction(const std::string& action, const std::string& registration,
                        const std::string& details, std::ostream& err, const std::string& reason) {
    AuditRecord record;
    record.action = action;
    record.registration = registration;
    // An empty details string becomes "{}", so the record always carries a JSON object.
    record.details = details.empty() ? "{}" : details;
    record.reason = reason;
    appendToTrail(record, err);
}

bool reasonRequired() {
    // Without user settings no reason is required.
    const auto settings = openUserSettings();
    return settings && EvidenceSettings::load(settings.get()).askReason;
}

int runVerify(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::string file;
    bool json = false;
    // A lone "-" counts as a file name, because only arguments longer than one character are
    // treated as options.
    for (const std::string& a : args) {
        if (a == "--json") {
            json = true;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "frostwick-cli verify: unknown option " << a << '\n';
            return ExitUsage;
        } else if (file.empty()) {
            file = a;
        } else {
            err << "frostwick-cli verify: one results file at a time\n";
            return ExitUsage;
        }
    }
    if (file.empty()) {
        err << "frostwick-cli verify: no results file given\n";
        return ExitUsage;
    }
    std::string error;
    const auto v = verifyHere(file, &error);
    if (!v) {
        err << "frostwick-cli: " << file << ": " << error << '\n';
        return ExitBadFile;
    }
    const std::string name = absoluteName(file);
    // Every result other than Original is logged as verify_failed before anything is printed. An
    // unsealed file logs an empty registration.
    if (v->status != SealStatus::Original) {
        AuditRecord record;
        record.action = "verify_failed";
        record.registration = v->seal ? v->seal->registration : "";
        record.file = name;
        record.sha256 = v->sha256;
        record.details = JsonObject().text("status", statusName(v->status)).str();
        appendToTrail(record, err);
    }
    if (json) {
        JsonObject o;
        o.text("status", statusName(v->status)).text("sha256", v->sha256);
        const Seal none;
        // With no seal, a default Seal fills the fields, so the JSON always has the same keys.
        const Seal& s = v->seal ? *v->seal : none;
        o.text("sealed_sha256", s.sha256)
            .text("registration", s.registration)
            .text("downloaded_at", s.downloadedAt)
            .number("utc_offset_minutes", s.utcOffsetMinutes)
            .text("time_zone", s.timeZone)
            .text("host", s.host)
            .text("user", s.user)
            .raw("signatures", signaturesJson(s, v->sha256));
        out << o.str() << '\n';
    } else {
        out << file << ": " << verdict(*v) << '\n' << "SHA-256: " << v->sha256 << '\n';
    }
    // The exit status alone tells a script whether the file is the original.
    return v->status == SealStatus::Original ? ExitOk : ExitNotOriginal;
}

int runKeys(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const fs::path folder = keyFolder(dataFolder());
    std::string error;
    // --trust needs exactly one file after it; any other pair of arguments falls to the usage
    // error below.
    if (args.size() == 2 && args[0] == "--trust") {
        if (!trustPublicKey(folder, args[1], &error)) {
            err << "frostwick-cli: " << error << '\n';
            return ExitBadFile;
        }
        out << "Trusted: seals made with the key in " << args[1] << " now verify here\n";
        return ExitOk;
    }
    // After this check, the arguments are either empty, which lists the keys, or the single
    // --export.
    if (args.size() > 1 || (args.size() == 1 && args[0] != "--export")) {
        err << "frostwick-cli keys: give --export or --trust FILE\n";
        return ExitUsage;
    }
    // The first run on a workstation creates the key, so this normally succeeds even when no key
    // exists yet.
    const auto key = WorkstationKey::loadOrCreate(folder, &error);
    if (!key) {
        err << "frostwick-cli: " << error << '\n';
        return ExitBadFile;
    }
    if (!args.empty()) {
        out << publicKeyLine(key->publicKeyHex(), hostName());
        return ExitOk;
    }
    out << "This workstation: " << key->publicKeyHex() << '\n';
    for (const std::string& trusted : trustedKeys(folder))
        out << "Trusted:          " << trusted << '\n';
    return ExitOk;
}

namespace {

std::string entryLine(const AuditEntry& e) {
    std::string line = e.at;
    std::string seq = "#";
    seq += std::to_string(e.seq);
    // Empty parts are skipped, but user@host always has at least the "@". A line reads like "time
    // #12  user@host  action  registration  file  (reason)".
    for (const std::string& part : {seq, e.user + "@" + e.host, e.action, e.registration, e.file})
        if (!part.empty()) (line += "  ") += part;
    if (!e.reason.empty()) ((line += "  (") += e.reason) += ")";
    return line;
}

} // namespace

int runAudit(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const AuditTrailStore log = AuditTrailStore::inUse();
    // "audit verify" checks the chain of the whole trail and ignores the filters below.
    if (!args.empty() && args[0] == "verify") {
        if (args.size() > 1) {
            err << "frostwick-cli audit verify: takes no options\n";
            return ExitUsage;
        }
        std::string error;
        const auto entries = log.entries(&error);
        if (!error.empty()) {
            err << "frostwick-cli: " << error << '\n';
            return ExitBadFile;
        }
        // On the first break found the trail is reported as broken, with exit 1 like a file that
        // is not the original.
        if (const auto broken = findChainBreak(entries)) {
            out << "The audit trail is broken at line " << broken->line << " (entry " << broken->seq
                << "): " << broken->why << '\n';
            return ExitNotOriginal;
        }
        out << "The audit trail holds: " << entries.size()
            << (entries.size() == 1 ? " entry" : " entries") << ", none changed or removed\n";
        return ExitOk;
    }
    AuditFilter filter;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--json") {
            json = true;
        } else if ((a == "--from" || a == "--to") && hasValue) {
            const auto t = auditFilterTime(args[++i], a == "--to");
            if (!t) {
                err << "frostwick-cli audit: " << a << " takes YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]"
                    << " (UTC), not " << args[i] << '\n';
                return ExitUsage;
            }
            (a == "--from" ? filter.from : filter.to) = *t;
        } else if (a == "--registration" && hasValue) {
            filter.registration = args[++i];
        } else {
            err << "frostwick-cli audit: unknown option or missing value: " << a << '\n';
            return ExitUsage;
        }
    }
    std::string error;
    const auto entries = log.entries(&error);
    if (!error.empty()) {
        err << "frostwick-cli: " << error << '\n';
        return ExitBadFile;
    }
    JsonArray all;
    for (const AuditEntry& e : entries) {
        // Filtered entries are either printed at once as text lines or gathered into one JSON
        // array that is printed after the loop.
        if (!keptByFilter(e, filter)) continue;
        if (json)
            all.raw(entryJson(e));
        else
            out << entryLine(e) << '\n';
    }
    if (json) out << all.str() << '\n';
    return ExitOk;
}

int runSigner(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const fs::path folder = keyFolder(dataFolder());
    // Exactly two arguments: the action and the signer's name.
    if (args.size() != 2 || (args[0] != "add" && args[0] != "revoke")) {
        err << "frostwick-cli signer: give add NAME or revoke NAME\n";
        return ExitUsage;
    }
    const std::string& name = args[1];
    std::string error;
    if (args[0] == "revoke") {
        // Revoking needs no passphrase; only a successful revoke is written to the audit trail.
        if (!revokeSigner(folder, name, &error)) {
            err << "frostwick-cli: " << error << '\n';
            return ExitRefused;
        }
        // The signer's name goes into the entry's details as JSON; the other text fields stay
        // empty.
        appendToTrail({"signer_revoked", "", "", "", JsonObject().text("signer", name).str(), ""},
                      err);
        out << "Signer " << name << " revoked: signatures made from now on are not valid\n";
        return ExitOk;
    }
    // A new signer's passphrase is asked twice, and a mismatch or the lack of a terminal refuses
    // the add.
    const auto secret = passphrase(true, err);
    if (!secret) return ExitRefused;
    if (!addSigner(folder, name, *secret, &error)) {
        err << "frostwick-cli: " << error << '\n';
        return ExitRefused;
    }
    appendToTrail({"signer_added", "", "", "", JsonObject().text("signer", name).str(), ""}, err);
    out << "Signer " << name << " added\n";
    return ExitOk;
}

int runSign(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::string file, signer, meaning, reason;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--signer" && hasValue) {
            signer = args[++i];
        } else if (a == "--meaning" && hasValue) {
            meaning = args[++i];
        } else if (a == "--reason" && hasValue) {
            reason = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            err << "frostwick-cli sign: unknown option or missing value: " << a << '\n';
            return ExitUsage;
        } else if (file.empty()) {
            file = a;
        } else {
            err << "frostwick-cli sign: one results file at a time\n";
            return ExitUsage;
        }
    }
    // The meaning has to be one that isSignatureMeaning accepts; the usage text names reviewed,
    // approved and responsible.
    if (file.empty() || signer.empty() || !isSignatureMeaning(meaning)) {
        err << "frostwick-cli sign: give FILE --signer NAME --meaning "
               "reviewed|approved|responsible\n";
        return ExitUsage;
    }
    std::string error;
    std::vector<std::string> warnings;
    SignRefusal why = SignRefusal::None;
    AuditTrailStore trail = AuditTrailStore::inUse();
    // The passphrase is asked through a callback, so the prompt appears only if the library gets
    // as far as needing it.
    const auto signature = signResultsFile(
        file, {signer, meaning, reason}, [&err] { return passphrase(false, err); }, dataFolder(),
        trail, &why, &error, &warnings);
    for (const std::string& w : warnings)
        err << "frostwick-cli: warning: " << w << '\n';
    if (!signature) {
        // A missing passphrase was said where it was asked for.
        if (why != SignRefusal::NoPassphrase) err << "frostwick-cli: " << error << '\n';
        // An unreadable file or a signature that could not be kept is a file problem; every other
        // refusal gives ExitRefused.
        return why == SignRefusal::Unreadable || why == SignRefusal::NotKept ? ExitBadFile
                                                                             : ExitRefused;
    }
    out << file << ": " << meaning << " by " << signer << " on " << signature->signedAt << '\n';
    return ExitOk;
}

} // namespace fw::cli
