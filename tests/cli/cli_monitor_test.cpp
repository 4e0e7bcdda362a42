// frostwick-cli monitor: one scan's listing and JSON, the exit status of --once as a
// monitoring check reads it, the Prometheus file, and the automatic download of due loggers.
#include "cli/cli_monitor.h"
#include "cli/cli_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace fw;
using namespace fw::test;

namespace {

// Drives frostwick-cli monitor against simulated networks that are written as JSON files and
// passed as `sim:` ports. network writes a running DS1922L with limits of 2 to 8 °C whose last
// sample and profile base are both lastC, plus an idle DS1921H, so the alarm state turns on that
// one number. readAll reads back the metrics and registry files the runs leave. The tests cover
// the --once exit codes, the per-logger JSON, the Prometheus file and its label escaping,
// automatic downloads kept in a registry under XDG_CONFIG_HOME, a running DS1921's latest dated
// sample, and the reader's status lines on each download.
struct CliMonitorTest : ::testing::Test {
    TempDir dir;

    // A network of a running DS1922L whose last sample is `lastC` (limits 2 to 8 °C) and an
    // idle DS1921H.
    std::string network(double lastC, const std::string& name = "net.json") {
        const auto path = dir.file(name);
        // lastC is streamed into the JSON twice, as the seventh temperature and as the profile
        // base, so both carry the same value.
        std::ofstream(path) << R"({ "clock": "2026-12-01T08:00:00", "loggers": [
            { "model": "DS1922L", "registration": "5800000403020141", "description": "Fridge 2",
              "mission": { "start": "2026-12-01T07:00:00", "rate_minutes": 10,
                           "low_limit_c": 2, "high_limit_c": 8,
                           "temperatures_c": [5, 5, 5, 5, 5, 5, )"
                            << lastC << R"(], "profile": { "base_c": )" << lastC << R"( } } },
            { "model": "DS1921H", "description": "Bench",
              "profile": { "base_c": 21.5 } } ] })";
        // A path with the sim: prefix selects the network in this file; a plain device path that
        // does not exist gives status 3 in the first test.
        return "sim:" + path.string();
    }
    static std::string readAll(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(CliMonitorTest, OnceExitsWithTheStateOfTheNetwork) {
    struct Case {
        std::string port;
        int status;
    } cases[] = {
        {network(5.0, "ok.json"), 0},    // all in range
        {network(12.0, "high.json"), 1}, // a high alarm
        {network(1.0, "low.json"), 1},   // a low alarm
        {"/dev/ttyFW404", 3},            // no reader
    };
    for (const Case& c : cases) {
        const CliRun r = runCli({"monitor", "--port", c.port, "--once"});
        EXPECT_EQ(r.status, c.status) << c.port << "\n" << r.out << r.err;
        // Status 1 means an alarm, not a usage error, so stderr must stay empty; stderr is not
        // checked for the other statuses.
        if (c.status == 1) {
            EXPECT_EQ(r.err, ""); // an alarm is no usage error
        }
    }
}

TEST_F(CliMonitorTest, JsonHoldsOneObjectPerScanWithEveryLogger) {
    const CliRun r = runCli({"monitor", "--port", network(12.0), "--once", "--json"});
    ASSERT_EQ(r.status, 1) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["loggers"].size(), 2u);
    // Loggers are keyed by description because their order in the array is not fixed by these
    // checks.
    std::map<std::string, nlohmann::json> byName;
    for (const auto& l : j["loggers"])
        byName[l["description"].get<std::string>()] = l;
    const auto& fridge = byName["Fridge 2"];
    EXPECT_EQ(fridge["registration"], "5800000403020141");
    EXPECT_EQ(fridge["description"], "Fridge 2");
    // Only the first seven characters are compared, which allows a suffix after the model name
    // (the metrics file shows DS1922L-F50).
    EXPECT_EQ(fridge["model"].get<std::string>().substr(0, 7), "DS1922L");
    EXPECT_EQ(fridge["state"], "running");
    EXPECT_DOUBLE_EQ(fridge["temperature_c"].get<double>(), 12.0);
    EXPECT_EQ(fridge["alarm"], "high");
    const auto& bench = byName["Bench"];
    EXPECT_EQ(bench["state"], "stopped");
    EXPECT_DOUBLE_EQ(bench["temperature_c"].get<double>(), 21.5);
    // The stopped logger reports a null alarm rather than a string.
    EXPECT_TRUE(bench["alarm"].is_null());
}

TEST_F(CliMonitorTest, MetricsFileHoldsTemperaturesAndAlarms) {
    const auto metrics = dir.file("frostwick.prom");
    const CliRun r =
        runCli({"monitor", "--port", network(1.0), "--once", "--metrics", metrics.string()});
    ASSERT_EQ(r.status, 1) << r.err;
    const std::string text = readAll(metrics);
    const std::string fridge =
        R"({registration="5800000403020141",description="Fridge 2",model="DS1922L-F50")";
    EXPECT_NE(text.find("# TYPE frostwick_logger_temperature_celsius gauge\n"), std::string::npos);
    // With network(1.0) the temperature line ends in "} 1". The labels come in the order
    // registration, description, model.
    EXPECT_NE(text.find("frostwick_logger_temperature_celsius" + fridge + "} 1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("frostwick_logger_alarm" + fridge + R"(,kind="low"} 1)"),
              std::string::npos);
    // Both alarm kinds are written for the logger, and the kind not raised has the value 0.
    EXPECT_NE(text.find("frostwick_logger_alarm" + fridge + R"(,kind="high"} 0)"),
              std::string::npos);
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"frostwick.prom", "net.json"})); // no temp left

    // Label values are escaped.
    OnlineWatch watch;
    OnlineReading odd;
    odd.registration = "5800000403020141";
    odd.description = "Fridge \"A\"\\B\nC";
    odd.read = true;
    watch.update({odd}, 46000);
    EXPECT_NE(cli::monitorMetrics(watch).find(R"(description="Fridge \"A\"\\B\nC")"),
              std::string::npos);
}

TEST_F(CliMonitorTest, DueLoggersAreDownloadedOnceIntoTheFolder) {
    const std::string port = network(5.0);
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const auto out = dir.file("out");
    const std::vector<std::string> args{"monitor",          "--port", port, "--once",
                                        "--download-every", "24",     "-o", out.string()};
    CliRun r = runCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The results files, each with the seal its download left beside it.
    const auto downloaded = [&out] {
        int count = 0;
        for (const auto& f : std::filesystem::directory_iterator(out)) {
            if (f.path().extension() == ".seal") continue;
            ++count;
            EXPECT_EQ(f.path().filename().string().substr(0, 16), "5800000403020141");
            EXPECT_EQ(f.path().extension(), ".sav");
            EXPECT_EQ(runCli({"verify", f.path().string()}).status, 0) << f.path();
        }
        return count;
    };
    EXPECT_EQ(downloaded(), 1); // only the running logger
    // The registration is written to the registry after the download; the second run, inside the
    // 24-hour period, then downloads nothing new.
    EXPECT_NE(readAll(dir.path() / "frostwick" / "registry.ini").find("5800000403020141="),
              std::string::npos);
    // Downloaded within the period: not again.
    r = runCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(downloaded(), 1);
    ::unsetenv("XDG_CONFIG_HOME");

    // Run without --once, both option values are refused with status 1.
    EXPECT_EQ(runCli({"monitor", "--port", port, "--download-every", "2"}).status, 1);
    EXPECT_EQ(runCli({"monitor", "--port", port, "--interval", "0"}).status, 1);
}

// A running DS1921 shows its latest sample, dated, in every output, and alarms on it as the
// logger does (a sample at a threshold is an alarm).
TEST_F(CliMonitorTest, ARunningDs1921ShowsAndAlarmsOnItsLatestSample) {
    struct Case {
        double lastC;
        int status;
        std::string alarm;
    } cases[] = {{5.0, 0, ""}, {8.0, 1, "high"}, {12.0, 1, "high"}, {2.0, 1, "low"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastC);
        const auto path = dir.file("ds1921.json");
        // A start at 07:00 plus six 10-minute steps puts the seventh sample at 08:00, five minutes
        // before the network clock of 08:05.
        std::ofstream(path) << R"({ "clock": "2026-12-01T08:05:00", "loggers": [
            { "model": "DS1921G", "registration": "EE00000003020121", "description": "Cold room",
              "mission": { "start": "2026-12-01T07:00:00", "rate_minutes": 10,
                           "low_limit_c": 2, "high_limit_c": 8,
                           "temperatures_c": [5, 5, 5, 5, 5, 5, )"
                            << c.lastC << R"(], "profile": { "base_c": )" << c.lastC
                            << R"( } } } ] })";
        const std::string port = "sim:" + path.string();
        const auto metrics = dir.file("m.prom");
        CliRun r = runCli({"monitor", "--port", port, "--once", "--json"});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const auto j = nlohmann::json::parse(r.out);
        ASSERT_EQ(j["loggers"].size(), 1u);
        const auto& l = j["loggers"][0];
        EXPECT_EQ(l["state"], "running");
        ASSERT_TRUE(l["temperature_c"].is_number()) << l;
        EXPECT_DOUBLE_EQ(l["temperature_c"].get<double>(), c.lastC);
        EXPECT_EQ(l["temperature_time"], "2026-12-01T08:00:00"); // the seventh sample
        if (c.alarm.empty()) {
            EXPECT_TRUE(l["alarm"].is_null());
        } else {
            EXPECT_EQ(l["alarm"], c.alarm);
        }

        r = runCli({"monitor", "--port", port, "--once", "--metrics", metrics.string()});
        EXPECT_EQ(r.status, c.status);
        std::ostringstream value;
        // The expected value is formatted by the stream's default, so 5.0 is looked for as "5" and
        // 12.0 as "12".
        value << c.lastC;
        // The text listing separates state, temperature and sample time with two spaces each.
        EXPECT_NE(r.out.find("  running  " + value.str() + "  2026-12-01T08:00:00  "),
                  std::string::npos)
            << r.out;
        const std::string labels =
            R"({registration="EE00000003020121",description="Cold room",model="DS1921G-F50")";
        const std::string text = readAll(metrics);
        EXPECT_NE(
            text.find("frostwick_logger_temperature_celsius" + labels + "} " + value.str() + "\n"),
            std::string::npos)
            << text;
        if (!c.alarm.empty()) {
            EXPECT_NE(text.find("frostwick_logger_alarm" + labels + ",kind=\"" + c.alarm + "\"} 1"),
                      std::string::npos)
                << text;
        }
    }
}

// The reader's status lines (--verbose, and the reason a download failed) go on through every
// automatic download, not only the first.
TEST_F(CliMonitorTest, EveryAutomaticDownloadKeepsTheReadersStatusLines) {
    const auto path = dir.file("two.json");
    std::ofstream(path) << R"({ "clock": "2026-12-01T08:00:00", "loggers": [
        { "model": "DS1922L", "registration": "5800000403020141",
          "mission": { "start": "2026-12-01T07:00:00", "rate_minutes": 10,
                       "temperatures_c": [5, 5, 5] } },
        { "model": "DS1922L", "registration": "E4000001B3707341",
          "mission": { "start": "2026-12-01T07:00:00", "rate_minutes": 10,
                       "temperatures_c": [4, 4, 4] } } ] })";
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const CliRun r =
        runCli({"monitor", "--port", "sim:" + path.string(), "--once", "--download-every", "24",
                "-o", dir.file("out").string(), "--verbose"});
    ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& file : std::filesystem::directory_iterator(dir.file("out"))) {
        if (file.path().extension() == ".sav") {
            EXPECT_EQ(runCli({"verify", file.path().string()}).status, 0) << file.path();
        }
    }
    int found = 0;
    // Each search restarts one past the last hit, so every "Thermochron found" line on stderr is
    // counted, one per download.
    for (std::size_t at = r.err.find("Thermochron found"); at != std::string::npos;
         at = r.err.find("Thermochron found", at + 1))
        ++found;
    EXPECT_EQ(found, 2) << r.err;
}

} // namespace
