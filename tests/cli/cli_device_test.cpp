// frostwick-cli scan, download and stop on simulated networks described by files: a download
// exports exactly the readings the file describes, every fault ends in exit 3 with no
// results file, and --verbose and --trace write to standard error only.
#include "cli/cli.h"
#include "cli_run.h"
#include "core/log.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace fw;

namespace {

using test::CliRun;
using test::runCli;

// The readings column of a text export.
std::vector<std::string> exportedValues(const std::string& text) {
    // Scans an export: lines before the first one starting with "Reading" are skipped, and that
    // header itself is not collected; then each line gives the text after its first comma, until a
    // blank or comma-less line ends the section. For example, a line "x,3.5" gives "3.5".
    std::vector<std::string> values;
    std::istringstream in(text);
    std::string line;
    bool inLog = false;
    while (std::getline(in, line)) {
        // Drops a trailing carriage return so exports with CRLF line ends parse the same as LF
        // ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // rfind from position 0 only matches at the start, so this is a starts-with test.
        if (line.rfind("Reading", 0) == 0) {
            inLog = true;
            continue;
        }
        if (!inLog) continue;
        const auto comma = line.find(',');
        // A blank line or one without a comma ends the log; anything after it is ignored, even
        // more comma lines.
        if (line.empty() || comma == std::string::npos) break;
        values.push_back(line.substr(comma + 1));
    }
    return values;
}

// Each test gets a fresh temporary folder; every network() call in a test overwrites the same
// net.json there.
struct CliDeviceTest : ::testing::Test {
    test::TempDir dir;

    // Wraps the given logger objects in a network with a fixed clock, writes it to net.json and
    // returns the "sim:<path>" port that names it. The temporary ofstream is flushed and closed at
    // the end of its statement, before the path is returned.
    std::string network(const std::string& loggers) {
        const auto path = dir.file("net.json");
        std::ofstream(path) << R"({ "clock": "2026-12-01T08:00:00", "loggers": [ )" << loggers
                            << " ] }";
        return "sim:" + path.string();
    }
    // One logger with a stopped mission of six temperatures every 10 minutes; a "faults" member is
    // added only when faults is non-empty, so the default gives a logger with no faults.
    static std::string stopped(const std::string& model, const std::string& reg,
                               const std::string& faults = "") {
        return R"({ "model": ")" + model + R"(", "registration": ")" + reg +
               R"(", "description": "Trial", "mission": { "start": "2026-11-30T08:00:00",
               "rate_minutes": 10, "running": false,
               "temperatures_c": [-2.0, 3.5, 4.2, 7.5, 12.0, 4.0] } )" +
               (faults.empty() ? "" : R"(, "faults": )" + faults) + " }";
    }
};

} // namespace

// Both loggers carry the same six temperatures, so both exports must give one list; the expected
// list reads -2.0 back as "-2" and 4.2 as "4", not as written in the file.
TEST_F(CliDeviceTest, DownloadThenExportShowsTheNetworkReadings) {
    const std::string port = network(stopped("DS1921G", "EA00000012345621") + "," +
                                     stopped("DS1922L", "5800000403020141"));
    // Copies each literal into a std::string so it can be joined with ".sav" and "Downloaded ".
    for (const std::string reg : {"EA00000012345621", "5800000403020141"}) {
        SCOPED_TRACE(reg);
        const auto sav = dir.file(reg + ".sav").string();
        // --device picks one of the two loggers on the same network.
        const CliRun d = runCli({"download", "--port", port, "--device", reg, "-o", sav});
        ASSERT_EQ(d.status, 0) << d.err;
        EXPECT_NE(d.out.find("Downloaded " + reg), std::string::npos);
        const CliRun e = runCli({"export", sav});
        ASSERT_EQ(e.status, 0) << e.err;
        EXPECT_EQ(exportedValues(e.out),
                  (std::vector<std::string>{"-2", "3.5", "4", "7.5", "12", "4"}));
    }
}

// The first case recovers from its faults and must still exit 0 and write the file; the other two
// must exit 3 and leave none.
TEST_F(CliDeviceTest, FaultsEndInExit3WithoutAFile) {
    struct Case {
        std::string name, faults, expectOut, expectErr;
        int status;
    };
    // An empty expectOut or expectErr always matches, because find("") returns 0, so only
    // non-empty texts are checked.
    const Case cases[] = {
        {"crc errors recovered", R"({ "crc_error_on_read": 6, "crc_error_repeat": 3 })",
         "Downloaded", "", 0},
        {"removed mid-download", R"({ "vanish_after_reads": 12 })", "", "download incomplete", 3},
        {"dead battery", R"({ "dead_battery": true })", "", "Dead or low battery.", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string port = network(stopped("DS1921G", "EA00000012345621", c.faults));
        const auto sav = dir.file("x.sav");
        // Removes any file left by the previous case, so the exists check below sees only this
        // run; remove on a missing file returns false and does not throw.
        std::filesystem::remove(sav);
        // No --device: the network has a single logger.
        const CliRun d = runCli({"download", "--port", port, "-o", sav.string()});
        EXPECT_EQ(d.status, c.status) << d.err;
        EXPECT_NE(d.out.find(c.expectOut), std::string::npos) << d.out;
        EXPECT_NE(d.err.find(c.expectErr), std::string::npos) << d.err;
        EXPECT_EQ(std::filesystem::exists(sav), c.status == 0);
    }
}

// One stopped DS1922L and one DS1921G whose mission is still running, each giving one line of scan
// output.
TEST_F(CliDeviceTest, ScanAndStop) {
    const std::string port =
        network(stopped("DS1922L", "5800000403020141") + R"(, { "model": "DS1921G",
        "registration": "EA00000012345621", "mission": { "start": "2026-12-01T06:00:00",
        "rate_minutes": 10, "running": true, "temperatures_c": [5, 5.5, 6] } })");
    const CliRun s = runCli({"scan", "--port", port, "--json"});
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find(R"("registration":"EA00000012345621")"), std::string::npos);
    EXPECT_NE(s.out.find(R"("mission_running":true,"samples":)"), std::string::npos);
    // A running DS1921 shows the latest sample its log holds.
    EXPECT_NE(s.out.find(R"("temperature_c":6,"state":"6")"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(R"("state":"Stopped")"), std::string::npos);
    // Two newlines mean exactly one JSON line per logger, with no other output.
    EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), 2);

    const CliRun stop = runCli({"stop", "--port", port, "--device", "EA00000012345621"});
    ASSERT_EQ(stop.status, 0) << stop.err;
    EXPECT_NE(stop.out.find("mission stopped"), std::string::npos) << stop.out;
    // Stopping a logger that is already stopped still exits 0 and only says so.
    const CliRun idle = runCli({"stop", "--port", port, "--device", "5800000403020141"});
    EXPECT_EQ(idle.status, 0);
    EXPECT_NE(idle.out.find("no mission running"), std::string::npos);

    // A missing or unknown port is a usage error (1); a device absent from the network is a device
    // fault (3).
    EXPECT_EQ(runCli({"download", "-o", "x.sav"}).status, 1);                         // no port
    EXPECT_EQ(runCli({"download", "--port", "nonsense:x", "-o", "x.sav"}).status, 1); // bad port
    EXPECT_EQ(runCli({"stop", "--port", port, "--device", "0100000000000021"}).status, 3); // absent
}

// --verbose adds the reader's status lines and --trace every adapter exchange, both on standard
// error as log lines; standard output stays byte for byte what it is without them.
TEST_F(CliDeviceTest, VerboseAndTraceWriteLogLinesToStandardErrorOnly) {
    const std::string port = network(stopped("DS1921G", "EA00000012345621") + "," +
                                     stopped("DS1922L", "5800000403020141"));
    const std::string sav = dir.file("m.sav").string();
    const std::vector<std::vector<std::string>> verbs = {
        {"download", "--port", port, "--device", "5800000403020141", "-o", sav},
        {"scan", "--port", port},
        {"stop", "--port", port, "--device", "EA00000012345621"},
    };
    struct Case {
        std::vector<std::string> flags;
        bool statusLines, wireLines;
    };
    const Case cases[] = {
        {{"--verbose"}, true, false},
        {{"--trace"}, false, true},
        {{"--trace", "--verbose"}, true, true},
    };
    // A log line is the elapsed time with three decimals, " ms", two spaces, one of the listed
    // source names padded with spaces, then text.
    const std::regex logLine(R"( *[0-9]+\.[0-9]{3} ms  (wire|reader|onewire|cli|sim|app) +\S.*)");
    // A wire line names the direction and the kind of exchange, with optional detail after it.
    const std::regex wireLine(
        R"( *[0-9.]+ ms  wire     (sent|recv) (reset|bit|byte|block|triplet|speed)( .*)?)");
    for (const auto& verb : verbs) {
        // The run without flags is the baseline: its standard output is what every flagged run
        // must match, and its standard error must be empty.
        const CliRun plain = runCli(verb);
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.err, "");
        for (const Case& c : cases) {
            auto args = verb;
            args.insert(args.end(), c.flags.begin(), c.flags.end());
            SCOPED_TRACE(verb[0] + " " + c.flags.front() + (c.flags.size() > 1 ? " ..." : ""));
            const CliRun r = runCli(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, plain.out);
            int status = 0, wire = 0, sentResets = 0;
            std::istringstream lines(r.err);
            for (std::string line; std::getline(lines, line);) {
                ASSERT_TRUE(std::regex_match(line, logLine)) << line;
                if (line.find(" ms  wire ") != std::string::npos) {
                    EXPECT_TRUE(std::regex_match(line, wireLine)) << line;
                    ++wire;
                    // ends_with counts only lines whose whole message is a sent reset, so every
                    // trace must hold at least one bus reset.
                    sentResets += line.ends_with("wire     sent reset");
                }
                // The reader's status lines are told apart by their padded "reader" tag.
                status += line.find(" ms  reader   ") != std::string::npos;
            }
            EXPECT_EQ(wire > 0, c.wireLines);
            EXPECT_EQ(sentResets > 0, c.wireLines);
            EXPECT_EQ(status > 0, c.statusLines);
            if (c.statusLines) {
                EXPECT_NE(r.err.find("reader   Thermochron found"), std::string::npos) << r.err;
            }
            // The verb's log ends with it.
            EXPECT_EQ(log::sink(), nullptr);
        }
    }

    // The program itself: the log goes to file descriptor 2, nothing more to 1.
    const auto plain = test::runProcess({FW_CLI_PATH, "scan", "--port", port});
    const auto traced = test::runProcess({FW_CLI_PATH, "scan", "--port", port, "--trace"});
    EXPECT_EQ(traced.exitCode, 0);
    EXPECT_EQ(traced.out, plain.out);
    EXPECT_NE(traced.err.find("wire     recv reset presence\n"), std::string::npos);
}

TEST_F(CliDeviceTest, DownloadJsonTellsTheBusTimePagesAndSpeed) {
    const std::string port = network(stopped("DS1922L", "5800000403020141"));
    const auto sav = dir.file("j.sav").string();
    // No --speed and "auto" are both expected to settle on overdrive against this simulated
    // logger.
    const struct {
        std::vector<std::string> speed;
        const char* said;
    } cases[] = {{{}, "overdrive"},
                 {{"--speed", "auto"}, "overdrive"},
                 {{"--speed", "overdrive"}, "overdrive"},
                 {{"--speed", "standard"}, "standard"}};
    double standardMs = 0, overdriveMs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args{"download", "--port", port, "-o", sav, "--json"};
        args.insert(args.end(), c.speed.begin(), c.speed.end());
        const CliRun d = runCli(args);
        ASSERT_EQ(d.status, 0) << d.err;
        double bus = 0;
        // retries and wall start at -1 so a field left unparsed fails its check rather than
        // passing as 0.
        int pages = 0, bytes = 0, retries = -1, wall = -1;
        // %15[a-z] reads at most 15 letters, leaving room in the 16 bytes for the terminating
        // zero.
        char speed[16] = {};
        // sscanf returns 6 only if every field matched in this order, so a changed key or order
        // fails here.
        ASSERT_EQ(std::sscanf(d.out.c_str(),
                              R"({"bus_time_ms":%lf,"pages_read":%d,"bytes":%d,"retries":%d,)"
                              R"("speed":"%15[a-z]","wall_ms":%d})",
                              &bus, &pages, &bytes, &retries, speed, &wall),
                  6)
            << d.out;
        EXPECT_EQ(pages, 20 + 1 + 1); // pages 0-19, one log page, the clock page again
        EXPECT_GT(bytes, 32 * pages); // the pages, their commands, addresses and checks
        EXPECT_EQ(retries, 0);
        EXPECT_STREQ(speed, c.said);
        EXPECT_GE(wall, 0);
        (std::string(speed) == "standard" ? standardMs : overdriveMs) = bus;
    }
    // The standard-speed download must take more than three times the bus time of an overdrive
    // one.
    EXPECT_GT(standardMs, 3 * overdriveMs) << standardMs << " " << overdriveMs;
    // "--json" is taken as the value of --speed and rejected like "fast", rather than read as a
    // flag.
    for (const char* bad : {"fast", "--json"}) {
        const CliRun d = runCli({"download", "--port", port, "-o", sav, "--speed", bad});
        EXPECT_EQ(d.status, 1);
        EXPECT_NE(d.err.find("--speed is standard, overdrive or auto"), std::string::npos);
    }
}
