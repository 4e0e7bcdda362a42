// verify, keys and audit as a user runs them: a download is sealed, and every later change of
// the file, its seal or the trail shows.
#include "cli/cli_evidence.h"
#include "cli_run.h"
#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace fw {
namespace {

namespace fs = std::filesystem;
using test::runCli;

// Short names for the helpers that read and write a whole file as text.
std::string read(const fs::path& file) {
    return test::readFileText(file);
}
void write(const fs::path& file, const std::string& text) {
    test::writeFileText(file, text);
}

// A workstation: its own data folder (keys, audit trail), and a folder to work in.
class Workstation {
public:
    // Points XDG_DATA_HOME at this workstation's own folder; saved_ is declared first and so
    // captures the previous value before this runs.
    Workstation() { use(); }
    // Puts XDG_DATA_HOME back as it was before this workstation, or removes it; two nested
    // workstations restore in reverse order, each to the value it found.
    ~Workstation() {
        if (saved_)
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    // Can be called again to point the environment back at this workstation after another one took
    // over.
    void use() const { ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1); }
    fs::path work() const { return work_.path(); }
    // Where the audit trail is expected under the data folder.
    fs::path auditLog() const { return data_.path() / "frostwick" / "audit.log"; }

private:
    // Read once at construction, before use() changes the variable.
    std::optional<std::string> saved_ = [] {
        const char* v = std::getenv("XDG_DATA_HOME");
        return v ? std::optional<std::string>(v) : std::nullopt;
    }();
    test::TempDir data_, work_;
};

// Parses with exceptions off, so output that is not JSON gives a discarded value instead of
// throwing; the status check is non-fatal and the caller goes on.
nlohmann::json verifyJson(const fs::path& file, int expectedStatus) {
    const auto r = runCli({"verify", file.string(), "--json"});
    EXPECT_EQ(r.status, expectedStatus) << r.err;
    return nlohmann::json::parse(r.out, nullptr, false);
}

TEST(CliEvidence, ADownloadIsSealedAndEveryChangeShows) {
    Workstation here;
    const fs::path file = here.work() / "m.sav";
    // "sim" with no file is a simulated network with a default logger.
    auto r = runCli({"download", "--port", "sim", "-o", file.string(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto download = nlohmann::json::parse(r.out);
    // The seal is written beside the results file, under its name plus ".seal".
    ASSERT_TRUE(fs::exists(file.string() + ".seal"));

    auto v = verifyJson(file, 0);
    EXPECT_EQ(v["status"], "original");
    EXPECT_EQ(v["sha256"], download["sha256"]);
    EXPECT_EQ(v["sealed_sha256"], v["sha256"]);
    EXPECT_EQ(v["registration"].get<std::string>().size(), 16u);
    // The download time is given in UTC, with a trailing Z.
    EXPECT_EQ(v["downloaded_at"].get<std::string>().back(), 'Z');
    for (const char* key : {"utc_offset_minutes", "time_zone", "host", "user", "signatures"})
        EXPECT_TRUE(v.contains(key)) << key;
    r = runCli({"verify", file.string()});
    EXPECT_NE(r.out.find("Original as downloaded on "), std::string::npos) << r.out;

    // A copy without its seal has no origin; with it, it is the original.
    fs::copy_file(file, here.work() / "bare.sav");
    // The copy with no seal file exits 1 as unsealed.
    EXPECT_EQ(verifyJson(here.work() / "bare.sav", 1)["status"], "unsealed");
    // With its seal copied under the matching name, the copy verifies as original, so the seal
    // follows the content, not the path.
    fs::copy_file(file, here.work() / "copy.sav");
    fs::copy_file(file.string() + ".seal", here.work() / "copy.sav.seal");
    EXPECT_EQ(verifyJson(here.work() / "copy.sav", 0)["status"], "original");

    // One byte of the log changed: altered, and still so when the seal file is deleted (the
    // trail keeps the seal of the download).
    std::string bytes = read(file);
    // Flips the lowest bit of the byte 100 from the end.
    bytes[bytes.size() - 100] ^= 0x01;
    write(file, bytes);
    EXPECT_EQ(verifyJson(file, 1)["status"], "altered");
    fs::remove(file.string() + ".seal");
    // Removing the seal file after the change still gives "altered", not "unsealed".
    EXPECT_EQ(verifyJson(file, 1)["status"], "altered");
    r = runCli({"verify", file.string()});
    EXPECT_EQ(r.status, 1);
    // A failed verify gives its verdict on standard output and writes nothing to standard error.
    EXPECT_EQ(r.err, "") << "the verdict is the whole answer";

    // A missing file exits 2; a verify with no file named is a usage error (1).
    EXPECT_EQ(runCli({"verify", (here.work() / "none.sav").string()}).status, 2);
    EXPECT_EQ(runCli({"verify"}).status, 1);

    // Every failed verify is in the trail, after the download.
    r = runCli({"audit", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto trail = nlohmann::json::parse(r.out);
    // The download plus the four failed verifies, at least; the successful verifies of this test
    // are not counted.
    ASSERT_GE(trail.size(), 5u);
    EXPECT_EQ(trail[0]["action"], "download");
    EXPECT_EQ(trail[0]["sha256"], download["sha256"]);
    int failed = 0;
    for (const auto& e : trail)
        failed += e["action"] == "verify_failed";
    // Four failures: the bare copy, the altered file twice with --json and once without; the
    // missing file and the usage error are expected not to count.
    EXPECT_EQ(failed, 4);
    // audit verify checks the trail's chain and exits 0 while it is unbroken.
    EXPECT_EQ(runCli({"audit", "verify"}).status, 0);
}

// Each export or graph is logged with its own hash, the hash of the results file it came from and
// that file's logger.
TEST(CliEvidence, OutputsAreInTheTrailWithTheirHashAndWhatTheyCameFrom) {
    Workstation here;
    const fs::path file = here.work() / "m.sav";
    ASSERT_EQ(runCli({"download", "--port", "sim", "-o", file.string()}).status, 0);
    const std::string downloaded = verifyJson(file, 0)["sha256"];
    struct Output {
        std::vector<std::string> args;
        const char* action;
        const char* name;
    } outputs[] = {
        {{"export", file.string(), "-o", (here.work() / "m.csv").string()}, "export", "m.csv"},
        {{"export", file.string(), "-o", (here.work() / "m.xlsx").string()}, "export", "m.xlsx"},
        {{"graph", file.string(), "-o", (here.work() / "m.svg").string()}, "graph", "m.svg"},
    };
    for (const auto& o : outputs) {
        const auto r = runCli(o.args);
        ASSERT_EQ(r.status, 0) << o.name << r.err;
    }
    const auto trail = nlohmann::json::parse(runCli({"audit", "--json"}).out);
    // Four entries, the download and the three outputs, so the successful verify above added none.
    ASSERT_EQ(trail.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& e = trail[i + 1];
        const fs::path output = here.work() / outputs[i].name;
        EXPECT_EQ(e["action"], outputs[i].action);
        EXPECT_EQ(fs::path(e["file"].get<std::string>()).filename(), outputs[i].name);
        // verify --json is expected to report the hash of an output file too, matching the one
        // logged for it.
        EXPECT_EQ(e["sha256"], nlohmann::json::parse(
                                   runCli({"verify", output.string(), "--json"}).out)["sha256"]);
        EXPECT_EQ(e["details"]["source_sha256"], downloaded);
        EXPECT_EQ(e["registration"], trail[0]["registration"]);
    }
}

// The second workstation has an empty data folder, so it trusts no key until the first one's
// public key is imported.
TEST(CliEvidence, AnotherWorkstationVerifiesOnceItTrustsTheKey) {
    Workstation here;
    const fs::path file = here.work() / "m.sav";
    ASSERT_EQ(runCli({"download", "--port", "sim", "-o", file.string()}).status, 0);
    auto r = runCli({"keys", "--export"});
    ASSERT_EQ(r.status, 0);
    const fs::path exported = here.work() / "here.pub";
    write(exported, r.out);

    Workstation elsewhere;
    // Verifying there exits 1 as bad_signature, not as altered or unsealed.
    EXPECT_EQ(verifyJson(file, 1)["status"], "bad_signature") << "a key not trusted there";
    // Trusting a file that is not a key exits 2.
    EXPECT_EQ(runCli({"keys", "--trust", (here.work() / "m.sav").string()}).status, 2);
    r = runCli({"keys", "--trust", exported.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(verifyJson(file, 0)["status"], "original");
    // An unknown keys option is a usage error (1).
    EXPECT_EQ(runCli({"keys", "--frobnicate"}).status, 1);
}

TEST(CliEvidence, TheTrailListsByTimeAndLoggerAndNamesWhereItBreaks) {
    Workstation here;
    for (const char* name : {"a.sav", "b.sav"})
        ASSERT_EQ(runCli({"download", "--port", "sim", "-o", (here.work() / name).string()}).status,
                  0);
    auto all = nlohmann::json::parse(runCli({"audit", "--json"}).out);
    ASSERT_EQ(all.size(), 2u);
    const std::string registration = all[0]["registration"];
    // The date part of the first entry's time, its first ten characters, used as a whole-day bound
    // for --from and --to.
    const std::string day = all[0]["at"].get<std::string>().substr(0, 10);
    struct Filter {
        std::vector<std::string> args;
        std::size_t entries;
    } filters[] = {
        {{"--registration", registration}, 2},
        {{"--registration", "0000000000000041"}, 0},
        {{"--from", day}, 2},
        {{"--to", day}, 2},
        {{"--to", "2000-01-01"}, 0},
        {{"--from", "2999-01-01T00:00"}, 0},
    };
    for (const auto& f : filters) {
        std::vector<std::string> args{"audit", "--json"};
        args.insert(args.end(), f.args.begin(), f.args.end());
        const auto r = runCli(args);
        ASSERT_EQ(r.status, 0) << f.args[1] << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out).size(), f.entries) << f.args[0] << " " << f.args[1];
    }
    // Each of these is rejected as a --from value with exit 1: not a date, a month past 12, a
    // one-digit hour, a zone offset.
    for (const char* bad : {"yesterday", "2026-13", "2026-12-01T9:00", "2026-12-01T09:00+01"})
        EXPECT_EQ(runCli({"audit", "--from", bad}).status, 1) << bad;

    // The first entry's file changed by hand: the chain breaks at line 1.
    std::string trail = read(here.auditLog());
    // Changes the file name of the first entry, the first place "a.sav" appears in the trail, so
    // the chain must break at its first line.
    trail.replace(trail.find("a.sav"), 5, "x.sav");
    write(here.auditLog(), trail);
    const auto r = runCli({"audit", "verify"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 1"), std::string::npos) << r.out;
}

TEST(CliEvidence, SignaturesNameTheSignerTheMeaningAndTheTimeAndFailWhenTheyShould) {
    Workstation here;
    const fs::path file = here.work() / "m.sav";
    ASSERT_EQ(runCli({"download", "--port", "sim", "-o", file.string()}).status, 0);
    ::setenv("FROSTWICK_SIGN_PASSPHRASE", "correct horse", 1);
    ASSERT_EQ(runCli({"signer", "add", "Ann Smith"}).status, 0);
    // A name already in use is refused, as is one holding a path.
    EXPECT_EQ(runCli({"signer", "add", "Ann Smith"}).status, 1) << "the name is taken";
    EXPECT_EQ(runCli({"signer", "add", "../evil"}).status, 1);

    // Only the first attempt has both the right passphrase and a listed meaning; each other one
    // lacks exactly one of them.
    struct Attempt {
        const char* what;
        std::vector<std::string> args;
        const char* passphrase;
        int status;
    } attempts[] = {
        {"approved", {"--meaning", "approved", "--reason", "batch 7 released"}, "correct horse", 0},
        {"a wrong passphrase", {"--meaning", "reviewed"}, "wrong horse", 1},
        {"a meaning not in the list", {"--meaning", "liked"}, "correct horse", 1},
        {"no meaning", {}, "correct horse", 1},
    };
    for (const auto& a : attempts) {
        ::setenv("FROSTWICK_SIGN_PASSPHRASE", a.passphrase, 1);
        std::vector<std::string> args{"sign", file.string(), "--signer", "Ann Smith"};
        args.insert(args.end(), a.args.begin(), a.args.end());
        EXPECT_EQ(runCli(args).status, a.status) << a.what;
    }
    auto v = verifyJson(file, 0);
    // Exactly one signature: the three failed attempts added none.
    ASSERT_EQ(v["signatures"].size(), 1u) << v.dump();
    const auto& signature = v["signatures"][0];
    EXPECT_EQ(signature["signer"], "Ann Smith");
    EXPECT_EQ(signature["meaning"], "approved");
    EXPECT_EQ(signature["reason"], "batch 7 released");
    EXPECT_EQ(signature["signed_at"].get<std::string>().back(), 'Z');
    EXPECT_EQ(signature["valid"], true);

    // Revoked: no new signature, the earlier one stands.
    ::setenv("FROSTWICK_SIGN_PASSPHRASE", "correct horse", 1);
    // After revoking, a new signature is refused, while the one made before stays valid.
    ASSERT_EQ(runCli({"signer", "revoke", "Ann Smith"}).status, 0);
    EXPECT_EQ(
        runCli({"sign", file.string(), "--signer", "Ann Smith", "--meaning", "reviewed"}).status,
        1);
    EXPECT_EQ(verifyJson(file, 0)["signatures"][0]["valid"], true);

    // The file changed after signing: the signature no longer holds, nor can it be signed.
    std::string bytes = read(file);
    // Flips the lowest bit of byte 200, so the file no longer matches its seal or the signature.
    bytes[200] ^= 0x01;
    write(file, bytes);
    v = verifyJson(file, 1);
    EXPECT_EQ(v["status"], "altered");
    EXPECT_EQ(v["signatures"][0]["valid"], false);
    ::unsetenv("FROSTWICK_SIGN_PASSPHRASE");

    const auto trail = nlohmann::json::parse(runCli({"audit", "--json"}).out);
    int signs = 0;
    for (const auto& e : trail)
        signs += e["action"] == "sign";
    // Only the one successful sign is logged as "sign"; refused attempts are not.
    EXPECT_EQ(signs, 1);
}

// This computer's zone for one test.
class Zone {
public:
    // Saves any TZ already set, then sets the zone; tzset makes the C library's local time
    // functions read the new TZ.
    explicit Zone(const char* zone) {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores TZ or removes it, then calls tzset again so later tests use the zone as it was.
    ~Zone() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

// The "When" cells of an export, in order.
std::vector<std::string> exportTimes(const std::vector<std::string>& args) {
    const auto r = runCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> times;
    std::istringstream lines(r.out);
    std::string line;
    // Keeps lines that start with a year beginning "202" and are longer than 4 characters, taking
    // the cell before the first comma; header and other lines are dropped.
    while (std::getline(lines, line))
        if (line.size() > 4 && line.compare(0, 3, "202") == 0)
            times.push_back(line.substr(0, line.find(',')));
    return times;
}

// A logger programmed in Berlin in October, on summer time (its clock two hours ahead of
// UTC), sampling every 30 minutes across the night the clocks go back, and downloaded in
// December, when Berlin is one hour ahead.
TEST(CliEvidence, TimesOfAMissionAcrossTheChangeOfTheClocksInEachBasis) {
    const Zone berlin("Europe/Berlin");
    Workstation here;
    auto b = test::ResultsFileBuilder::forModel(model::DS1922L);
    Ds1922State& big = b.big();
    // A mission still running, sampling every 30 minutes, started at 02:00 on the logger's clock,
    // with its current clock reading 13:00:07.
    big.format = '1';
    big.currentDate = *encodeDateTime(CivilDateTime{2026, 12, 10, 13, 0, 7});
    big.ongoingMission = true;
    big.sampleRate = 30;
    big.missionStartDate = *encodeDateTime(CivilDateTime{2026, 10, 25, 2, 0, 0});
    big.missionCount = big.deviceCount = 5;
    // Five log bytes, one per sample, so five times come out, 30 minutes apart.
    b.log({0x60, 0x61, 0x62, 0x63, 0x64});
    const fs::path file = b.writeTo(here.work() / "berlin.sav");
    // The same results written a second time but never sealed, standing for a download made before
    // seals held the clock.
    const fs::path unsealed = b.writeTo(here.work() / "unsealed.sav");

    // Downloaded at 11:00:00 UTC: the clock read 13:00:07, two hours and 7 s ahead.
    std::tm at{};
    // tm_year counts from 1900 and tm_mon from zero; timegm reads this time as UTC whatever TZ is.
    at.tm_year = 2026 - 1900, at.tm_mon = 11, at.tm_mday = 10, at.tm_hour = 11;
    std::ostringstream err;
    ASSERT_TRUE(
        cli::sealDownload(file.string(), b.registrationText(), "sim", err, {}, ::timegm(&at)))
        << err.str();
    auto info = nlohmann::json::parse(runCli({"info", file.string(), "--json"}).out);
    // The clock read 13:00:07 at 11:00:00 UTC: 2 h 7 s ahead, taken as an offset of 120 minutes
    // and a drift of 7 seconds.
    EXPECT_EQ(info["clock_offset_minutes"], 120);
    EXPECT_EQ(info["clock_drift_seconds"], 7);
    EXPECT_EQ(info["clock_offset_assumed"], false);

    const std::string f = file.string();
    const std::vector<std::string> logger{"2026-10-25 02:00:00", "2026-10-25 02:30:00",
                                          "2026-10-25 03:00:00", "2026-10-25 03:30:00",
                                          "2026-10-25 04:00:00"};
    EXPECT_EQ(exportTimes({"export", f, "--time", "logger", "--format", "yyyy-mm-dd hh:nn:ss"}),
              logger);
    // The "absolute" basis is expected to give the same output as "logger".
    EXPECT_EQ(runCli({"export", f, "--time", "logger"}).out,
              runCli({"export", f, "--time", "absolute"}).out)
        << "the logger's clock is what the export wrote before";
    // UTC subtracts the 120-minute offset from each logger time: 02:00 on the logger is 00:00Z,
    // and the five samples stay 30 minutes apart.
    EXPECT_EQ(exportTimes({"export", f, "--time", "utc"}),
              (std::vector<std::string>{"2026-10-25T00:00:00Z", "2026-10-25T00:30:00Z",
                                        "2026-10-25T01:00:00Z", "2026-10-25T01:30:00Z",
                                        "2026-10-25T02:00:00Z"}));
    // Local: 02:00 and 02:30 come twice on the clock on the wall, never in the export.
    EXPECT_EQ(exportTimes({"export", f, "--time", "local"}),
              (std::vector<std::string>{"2026-10-25T02:00:00+02:00", "2026-10-25T02:30:00+02:00",
                                        "2026-10-25T02:00:00+01:00", "2026-10-25T02:30:00+01:00",
                                        "2026-10-25T03:00:00+01:00"}));
    // 00:00Z is 20:00 the evening before in New York, four hours behind.
    EXPECT_EQ(exportTimes({"export", f, "--time", "local", "--tz", "America/New_York"}).front(),
              "2026-10-24T20:00:00-04:00");
    // An unknown zone and an unknown time basis are both usage errors (1).
    EXPECT_EQ(runCli({"export", f, "--time", "local", "--tz", "Nowhere/Atlantis"}).status, 1);
    EXPECT_EQ(runCli({"export", f, "--time", "sideways"}).status, 1);

    // Downloaded before seals held the clock: the offset is this zone's at the clock as
    // downloaded (winter time), and said to be assumed.
    info = nlohmann::json::parse(runCli({"info", unsealed.string(), "--json"}).out);
    // Without a sealed clock the offset is taken from this zone at the logger's clock time (60
    // minutes, winter time), with no drift, and flagged as assumed.
    EXPECT_EQ(info["clock_offset_minutes"], 60);
    EXPECT_TRUE(info["clock_drift_seconds"].is_null());
    EXPECT_EQ(info["clock_offset_assumed"], true);
    // The UTC export warns on standard error of the assumed offset; logger 02:00 minus 60 minutes
    // gives 01:00Z.
    const auto assumed = runCli({"export", unsealed.string(), "--time", "utc"});
    EXPECT_NE(assumed.err.find("UTC+01:00"), std::string::npos) << assumed.err;
    EXPECT_NE(assumed.out.find("2026-10-25T01:00:00Z"), std::string::npos) << assumed.out;
}

// A mission programmed here records the zone its logger's clock was set in.
TEST(CliEvidence, ProgrammingRecordsTheZoneOfTheLoggersClock) {
    const Zone berlin("Europe/Berlin");
    Workstation here;
    const fs::path net = here.work() / "net.json";
    write(net, R"({ "clock": "2026-10-20T08:00:00", "loggers": [ { "model": "DS1922L" } ] })");
    // A default DS1922L programmed to sample every 10 minutes, with Berlin as the local zone.
    const auto r = runCli({"program", "--port", "sim:" + net.string(), "--rate", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto trail = nlohmann::json::parse(runCli({"audit", "--json"}).out);
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_EQ(trail[0]["action"], "program");
    EXPECT_EQ(trail[0]["details"]["time_zone"], "Europe/Berlin");
    // The zone's offset is kept both in the details of the program entry and on the entry itself,
    // and the two must agree.
    EXPECT_EQ(trail[0]["details"]["utc_offset_minutes"], trail[0]["utc_offset_minutes"]);
}

// Changes made on the command line are in the trail with what was there before, and the
// reason the user gave; the settings may ask for a reason with every change of limits or
// offset.
TEST(CliEvidence, ChangesOfLimitsOffsetAndImportsAreInTheTrailWithOldNewAndReason) {
    Workstation here;
    const test::TempDir config;
    // The configuration folder is set and restored by hand here, as Workstation only handles the
    // data folder.
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved =
        savedConfig ? std::optional<std::string>(savedConfig) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const fs::path net = here.work() / "net.json";
    write(net, R"({ "clock": "2026-10-20T08:00:00", "loggers": [ { "model": "DS1922L" } ] })");
    const std::string port = "sim:" + net.string();

    auto r = runCli({"program", "--port", port, "--low", "2", "--high", "8", "--reason",
                     "new vaccine fridge", "--desc", "Fridge 3"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = runCli({"set-offset", "--port", port, "--offset", "0.3", "--reason", "calibrated 2026"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path file = here.work() / "m.sav";
    // The database import is expected as its own trail entry after the download.
    r = runCli({"download", "--port", "sim", "-o", file.string(), "--db",
                "sqlite:" + (here.work() / "results.db").string()});
    ASSERT_EQ(r.status, 0) << r.err;

    // Asked for a reason: none given, nothing written or recorded.
    fs::create_directories(config.path() / "frostwick");
    // AskReason=1 makes a reason needed for changes of limits or offset.
    write(config.path() / "frostwick" / "frostwick.ini", "[Evidence]\nAskReason=1\n");
    // Both changes without a reason exit 1; the trail below shows nothing from them.
    EXPECT_EQ(runCli({"program", "--port", port, "--low", "0", "--high", "5"}).status, 1);
    EXPECT_EQ(runCli({"set-offset", "--port", port, "--offset", "0.2"}).status, 1);
    // The configuration folder is restored before the trail is read, so the audit run uses the
    // usual settings.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");

    const auto trail = nlohmann::json::parse(runCli({"audit", "--json"}).out);
    // program, set_offset, download and db_import in that order, without the two refused changes.
    ASSERT_EQ(trail.size(), 4u) << trail.dump();
    const auto& program = trail[0];
    EXPECT_EQ(program["action"], "program");
    EXPECT_EQ(program["reason"], "new vaccine fridge");
    const auto& limits = program["details"]["changes"]["alarm_limits"];
    EXPECT_EQ(limits["new"]["low_c"], 2.0);
    EXPECT_EQ(limits["new"]["high_c"], 8.0);
    // The limits in force before programming are logged as numbers beside the new ones.
    EXPECT_TRUE(limits["old"]["low_c"].is_number()) << limits.dump();
    EXPECT_EQ(program["details"]["changes"]["descriptions"]["new"][0], "Fridge 3");
    const auto& offset = trail[1];
    EXPECT_EQ(offset["action"], "set_offset");
    EXPECT_EQ(offset["reason"], "calibrated 2026");
    EXPECT_EQ(offset["details"]["changes"]["offset_c"]["new"], 0.3);
    EXPECT_EQ(trail[2]["action"], "download");
    EXPECT_EQ(trail[3]["action"], "db_import");
    // The import is logged with the hash of the downloaded file it came from.
    EXPECT_EQ(trail[3]["sha256"], trail[2]["sha256"]);
    EXPECT_EQ(runCli({"audit", "verify"}).status, 0);
}

// A printed report, the Summary report too, carries on every page the file's hash and seal, each
// signature as the signer made it, and the basis of its times.
TEST(CliEvidence, ReportsCarryTheHashSealAndSignaturesOnEveryPage) {
    Workstation here;
    const fs::path file = here.work() / "m.sav";
    ASSERT_EQ(runCli({"download", "--port", "sim", "-o", file.string()}).status, 0);
    ::setenv("FROSTWICK_SIGN_PASSPHRASE", "correct horse", 1);
    ASSERT_EQ(runCli({"signer", "add", "Ann Smith"}).status, 0);
    ASSERT_EQ(runCli({"sign", file.string(), "--signer", "Ann Smith", "--meaning", "approved",
                      "--reason", "batch 7 released"})
                  .status,
              0);
    ::unsetenv("FROSTWICK_SIGN_PASSPHRASE");
    // As the program runs: the report's templates are found beside it.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    for (const char* type : {"both", "summary"}) {
        SCOPED_TRACE(type);
        const fs::path pdf = here.work() / (std::string(type) + ".pdf");
        const auto r =
            test::runCliProgram({"report", file.string(), "-o", pdf.string(), "--type", type});
        // A build that has no report library skips the rest of the test instead of failing it.
        if (r.err.find("no report library") != std::string::npos)
            GTEST_SKIP() << "a build without Qt writes no report";
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // pdftotext puts a form feed at the end of each page, so counting them counts pages.
        const std::string text = test::runProcess({"/usr/bin/pdftotext", pdf.string(), "-"}).out;
        const std::string sha256 = verifyJson(file, 0)["sha256"];
        // Counts occurrences by searching again from one character past each match, so overlapping
        // ones count too.
        const auto count = [&](const std::string& what) {
            int n = 0;
            for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
                ++n;
            return n;
        };
        const int pages = count("\f");
        ASSERT_GE(pages, 2) << text;
        // The first 16 characters of the hash must appear once per page.
        EXPECT_EQ(count(sha256.substr(0, 16)), pages) << text;
        EXPECT_EQ(count("Original as downloaded on"), pages);
        EXPECT_EQ(count("Times on the logger's clock"), pages);
        // The signature line must carry the signer, the meaning, a UTC time to the minute and the
        // reason, once on each page.
        const std::regex approved("Approved by Ann Smith on \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d UTC "
                                  "\\(batch 7 released\\)");
        EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), approved),
                                std::sregex_iterator()),
                  pages)
            << text;
    }
}

} // namespace
} // namespace fw
