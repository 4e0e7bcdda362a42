// frostwick-cli excursions, run as the built program.

#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fw {
namespace {

using nlohmann::json;
using test::ResultsFileBuilder;
using test::TempDir;

// Puts the FW_CLI_PATH macro's program in front of the arguments, so each test passes only the
// command and its options. runProcess hands back the exit code, standard output and standard error
// together.
test::ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), FW_CLI_PATH);
    return test::runProcess(args);
}

// A DS1921G (count c is c / 2 - 40 °C), hourly from 13/03/2024 00:00, alarm limits 2 and 8 °C.
ResultsFileBuilder hourly(const std::vector<uint8_t>& log, int samples = -1) {
    // Per the comment above, a count c reads as c / 2 - 40 °C. So the thresholds 84 and 96 become
    // 84 / 2 - 40 = 2 °C and 96 / 2 - 40 = 8 °C. A sampleRate of 60 gives the 3600 s interval the
    // tests expect.
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    auto& s = b.state();
    // A negative samples (the default) takes the log's length. A larger count, such as 2050 for a
    // 2048-reading log, describes a mission that has gone round its ring.
    s.missionCount = s.lastMissionCount = samples < 0 ? static_cast<int32_t>(log.size()) : samples;
    s.sampleRate = 60;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 13, 0, 0, 0, 0});
    s.lowThreshold = 84;
    s.highThreshold = 96;
    b.log(log);
    return b;
}

// Reads the first five bytes in binary mode for comparison with "%PDF-". If the file is missing or
// shorter, the read fails and the string keeps its zero bytes, so the comparison fails rather than
// throwing.
std::string fileStart(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string s(5, '\0');
    in.read(s.data(), 5);
    return s;
}

class CliExcursions : public ::testing::Test {
protected:
    // The settings and the audit trail in the test's own folder.
    void SetUp() override {
        // The child processes inherit these variables, so each test reads its settings and writes
        // its audit trail only in settings_. The final 1 overwrites any value already set.
        setenv("XDG_CONFIG_HOME", settings_.path().c_str(), 1);
        setenv("XDG_DATA_HOME", settings_.path().c_str(), 1);
    }
    // Unsets both variables rather than restoring what was there before SetUp.
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    // The audit trail's last entry.
    json lastAuditEntry() {
        // Expects the audit trail as one JSON array. Returns the last element, or a null json when
        // the array is empty. If the output is not JSON, json::parse throws and the test fails
        // there.
        const auto r = cli({"audit", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const json all = json::parse(r.out);
        return all.empty() ? json() : all.back();
    }
    // "excursions" goes first and "--json" last, so callers pass only the file and options. The
    // exit code must be 0 even when the verdict is alarm.
    json run(std::vector<std::string> args) {
        args.insert(args.begin(), "excursions");
        args.push_back("--json");
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return json::parse(r.out);
    }
    // Members are initialised in declaration order. dir_ must come before file_, and builder_
    // before registration_ and file_, which both use it.
    TempDir settings_;
    TempDir dir_;
    // 5, 9, 8, 5, 1.5, 1.5, 5 °C
    ResultsFileBuilder builder_ = hourly({90, 98, 96, 90, 83, 83, 90});
    std::string registration_ = builder_.registrationText();
    std::string file_ = builder_.writeIn(dir_, "m.sav").string();
};

TEST_F(CliExcursions, VaccinePresetGivesTheVerdictSummaryExcursionsAndRules) {
    const json j = run({file_, "--preset", "vaccine", "--rule", "cumulative:high:30:600"});
    EXPECT_EQ(j["profile"], "vaccine");
    EXPECT_EQ(j["low"], 2);
    EXPECT_EQ(j["high"], 8);
    EXPECT_EQ(j["interval_s"], 3600);
    EXPECT_EQ(j["verdict"], "alarm");

    const json& s = j["summary"];
    // The minimum 1.5 °C occurs at 04:00 and 05:00, and min_at names the first of them. The mean
    // is (5 + 9 + 8 + 5 + 1.5 + 1.5 + 5) / 7 = 35 / 7 = 5.
    EXPECT_EQ(s["readings"], 7);
    EXPECT_EQ(s["min"], 1.5);
    EXPECT_EQ(s["min_at"], "2024-03-13T04:00:00");
    EXPECT_EQ(s["max"], 9);
    EXPECT_EQ(s["max_at"], "2024-03-13T01:00:00");
    EXPECT_NEAR(s["mean"].get<double>(), 35.0 / 7, 1e-12);
    EXPECT_GT(s["mkt"].get<double>(), s["mean"].get<double>());
    // Each reading stands for one 3600 s interval. 5, 8, 5 and 5 °C lie within 2 to 8 (8 is
    // inclusive), giving 4 h. 9 °C gives 1 h above, and the two 1.5 °C readings give 2 h below.
    EXPECT_EQ(s["time_in_range_s"], 4 * 3600); // the reading at 8 °C is in range
    EXPECT_EQ(s["time_above_s"], 3600);
    EXPECT_EQ(s["time_below_s"], 7200);

    ASSERT_EQ(j["excursions"].size(), 2u);
    // A one-reading excursion starts and ends at the same time and still lasts one interval: 1 ×
    // 3600 s. The low one, at 04:00 and 05:00, lasts 2 × 3600 = 7200 s.
    EXPECT_EQ(j["excursions"][0],
              json::parse(R"({"limit":"high","threshold":8,"start":"2024-03-13T01:00:00",
                "end":"2024-03-13T01:00:00","duration_s":3600,"peak":9,
                "peak_at":"2024-03-13T01:00:00","readings":1})"));
    EXPECT_EQ(j["excursions"][1]["limit"], "low");
    EXPECT_EQ(j["excursions"][1]["start"], "2024-03-13T04:00:00");
    EXPECT_EQ(j["excursions"][1]["end"], "2024-03-13T05:00:00");
    EXPECT_EQ(j["excursions"][1]["duration_s"], 7200);

    // The preset's rules in their order, then --rule.
    ASSERT_EQ(j["alarms"].size(), 3u);
    // A rule reads kind:limit:threshold:minutes. Here 60 minutes is a delay_s of 3600, which the
    // 01:00 excursion lasts exactly, so the rule triggers at 01:00.
    const json& high = j["alarms"][0];
    EXPECT_EQ(high["rule"], "single:high:8:60");
    EXPECT_EQ(high["kind"], "single");
    EXPECT_EQ(high["limit"], "high");
    EXPECT_EQ(high["threshold"], 8);
    EXPECT_EQ(high["delay_s"], 3600);
    EXPECT_EQ(high["triggered"], true);
    EXPECT_EQ(high["at"], "2024-03-13T01:00:00");
    EXPECT_EQ(high["total_s"], 3600);
    EXPECT_EQ(j["alarms"][1]["rule"], "single:low:2:15");
    EXPECT_EQ(j["alarms"][1]["at"], "2024-03-13T04:00:00");
    // Cumulative time above 30 °C never reaches 600 minutes, because no reading goes above 9 °C.
    // So the rule is not triggered and "at" is null.
    EXPECT_EQ(j["alarms"][2]["rule"], "cumulative:high:30:600");
    EXPECT_EQ(j["alarms"][2]["triggered"], false);
    EXPECT_TRUE(j["alarms"][2]["at"].is_null());
}

TEST_F(CliExcursions, LimitsRangeAndDefaults) {
    // No preset: the logger's own limits, any reading beyond them alarming.
    json j = run({file_});
    // With no preset, the profile takes the logger's own limits of 2 and 8 °C and a zero-minute
    // delay.
    EXPECT_EQ(j["profile"], "logger");
    EXPECT_EQ(j["low"], 2);
    EXPECT_EQ(j["high"], 8);
    EXPECT_EQ(j["alarms"][0]["rule"], "single:high:8:0");
    EXPECT_EQ(j["verdict"], "alarm");
    // --high overrides the preset's range; the preset's rules stay.
    j = run({file_, "--preset", "freezer", "--low", "0", "--high", "10"});
    // With the range widened to 0 to 10 °C, all seven readings are in range and nothing is an
    // excursion. The freezer rule's -15 °C high threshold is still exceeded by every reading, so
    // the verdict stays alarm.
    EXPECT_EQ(j["excursions"].size(), 0u);
    EXPECT_EQ(j["summary"]["time_in_range_s"], 7 * 3600);
    EXPECT_EQ(j["alarms"][0]["rule"], "single:high:-15:60");
    EXPECT_EQ(j["verdict"], "alarm");
    // A range of readings; an empty one has no minimum and passes.
    j = run({file_, "--preset", "vaccine", "--from", "2024-03-13T02:00:00", "--to",
             "2024-03-13T03:00:00"});
    // --from and --to both include their ends. That keeps the 02:00 and 03:00 readings (8 and 5
    // °C), which are both in range.
    EXPECT_EQ(j["summary"]["readings"], 2);
    EXPECT_EQ(j["verdict"], "pass");
    j = run({file_, "--preset", "vaccine", "--from", "2025-01-01T00:00:00"});
    EXPECT_EQ(j["summary"]["readings"], 0);
    EXPECT_TRUE(j["summary"]["min"].is_null());
    EXPECT_TRUE(j["excursions"].empty());
    EXPECT_EQ(j["verdict"], "pass");
    // A profile file.
    {
        // Rules are separated by commas, with a space allowed after each. The cumulative low rule
        // needs 120 minutes below 2 °C. The 04:00 reading adds 3600 s and the 05:00 reading brings
        // the total to 7200 s, so it triggers at 05:00.
        std::ofstream ini(dir_.path() / "room.ini");
        ini << "[Profile]\nName=cold room\nLow=0\nHigh=9\nRules=single:low:0:60, "
               "cumulative:low:2:120\n";
    }
    j = run({file_, "--config", (dir_.path() / "room.ini").string()});
    EXPECT_EQ(j["profile"], "cold room");
    EXPECT_EQ(j["alarms"][1]["rule"], "cumulative:low:2:120");
    EXPECT_EQ(j["alarms"][1]["at"], "2024-03-13T05:00:00");
}

TEST_F(CliExcursions, RolledOverMissionCountsTheReadingsKept) {
    // 2050 hourly samples in a 2048-reading ring: samples 2 to 2049 are kept. Ring position
    // 2 (the oldest kept) and positions 0 and 1 (the newest) are 9 °C.
    std::vector<uint8_t> log(2048, 90);
    // Sample k sits at ring position k mod 2048. Position 2 holds sample 2 (02:00, the oldest
    // kept), and positions 0 and 1 hold samples 2048 and 2049.
    log[0] = log[1] = log[2] = 98;
    auto b = hourly(log, 2050);
    b.state().rolloverEnabled = true;
    const std::string file = b.writeIn(dir_, "r.sav").string();
    const json j = run({file, "--preset", "vaccine"});
    // Only the 2048 readings still in the ring are counted, not the mission's 2050 samples.
    EXPECT_EQ(j["summary"]["readings"], 2048);
    ASSERT_EQ(j["excursions"].size(), 2u);
    EXPECT_EQ(j["excursions"][0]["start"], "2024-03-13T02:00:00");
    EXPECT_EQ(j["excursions"][1]["readings"], 2);
    // Sample 2049 is 2049 h = 85 days 9 h after 13/03/2024 00:00, which lands on 2024-06-06 09:00.
    EXPECT_EQ(j["excursions"][1]["end"], "2024-06-06T09:00:00");
}

TEST_F(CliExcursions, TextStatesTheRulesAndExitStatusesFollowTheCommandLine) {
    const auto text = cli({"excursions", file_, "--preset", "who-shipping"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Verdict: pass"), std::string::npos) << text.out;
    // The UTF-8 degree sign is split from "C" into its own literal. Otherwise \xB0C would be read
    // as one hex escape.
    EXPECT_NE(text.out.find("Alarm when all time above 30 \xC2\xB0"
                            "C adds up to 10 h or more"),
              std::string::npos);
    EXPECT_NE(text.out.find("a reading exactly at a limit is in range"), std::string::npos);

    // Exit 1 covers a bad command line: a rule with three fields, an unknown rule kind or preset,
    // low above high, a preset together with --config, a missing profile file, an unreadable date,
    // and an option with no value. Exit 2 covers a results file that cannot be read. An alarm
    // verdict still exits 0.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"excursions", file_, "--rule", "single:high:8"}, 1},
        {{"excursions", file_, "--rule", "sometimes:high:8:60"}, 1},
        {{"excursions", file_, "--preset", "fridge"}, 1},
        {{"excursions", file_, "--low", "9", "--high", "2"}, 1},
        {{"excursions", file_, "--preset", "vaccine", "--config", "x.ini"}, 1},
        {{"excursions", file_, "--config", (dir_.path() / "none.ini").string()}, 1},
        {{"excursions", file_, "--from", "yesterday"}, 1},
        {{"excursions", file_, "--preset"}, 1},
        {{"excursions", (dir_.path() / "missing.sav").string()}, 2},
        {{"excursions", file_, "--preset", "vaccine"}, 0}, // alarm, still 0
    };
    for (const Case& c : cases) {
        const auto r = cli(c.args);
        // The last argument is printed to tell the cases apart in a failure message.
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << '\n' << r.err;
        // Every failing exit must come with a message on standard error.
        if (c.exitCode != 0) {
            EXPECT_FALSE(r.err.empty());
        }
    }
}

TEST_F(CliExcursions, SummaryReportIsAPdfAndItsVerdictGoesIntoTheAuditTrail) {
    const auto pdf = dir_.path() / "summary.pdf";
    const auto r =
        cli({"report", file_, "-o", pdf.string(), "--type", "summary", "--preset", "vaccine"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileStart(pdf), "%PDF-");
    // The verdict, the excursions, each rule's result, and the logger on every page.
    const std::string text =
        test::runProcess({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}).out;
    // The two excursions take 1 h and 2 h, so "2 h" must appear.
    EXPECT_NE(text.find("ALARM: 2 excursions"), std::string::npos) << text;
    EXPECT_NE(text.find("TRIGGERED at 2024-03-13 01:00:00"), std::string::npos);
    EXPECT_NE(text.find("2 h"), std::string::npos);
    EXPECT_NE(text.find("Mission set-up"), std::string::npos);
    // pdftotext separates pages with form feeds. Each non-blank stretch between them counts as a
    // page and must name the logger. Pieces holding only spaces and newlines, such as the one
    // after the last form feed, are skipped.
    std::size_t pages = 0;
    for (std::size_t at = 0; at < text.size();) {
        // find returns npos after the last form feed, so min clamps to the text's end. Then at =
        // end + 1 ends the loop.
        const std::size_t end = std::min(text.find('\f', at), text.size());
        const std::string page = text.substr(at, end - at);
        if (page.find_first_not_of(" \n") != std::string::npos) {
            ++pages;
            EXPECT_NE(page.find("Logger " + registration_), std::string::npos) << page;
        }
        at = end + 1;
    }
    EXPECT_GE(pages, 2u);
    // Producing the report adds an audit entry. Its verdict and profile sit one level down, in
    // details.details.
    const json entry = lastAuditEntry();
    EXPECT_EQ(entry["action"], "report");
    EXPECT_EQ(entry["details"]["details"]["verdict"], "alarm");
    EXPECT_EQ(entry["details"]["details"]["profile"], "vaccine");
    // A bad rule is a bad command line, before anything is written.
    EXPECT_EQ(
        cli({"report", file_, "-o", pdf.string(), "--type", "summary", "--rule", "x"}).exitCode, 1);
}

TEST_F(CliExcursions, MappingNamesHottestColdestAndSpreadAndDrawsTheOverlay) {
    // 5, 9, 8, 5, 1.5, 1.5, 5 °C against a steady 4 °C and a logger with 3 and 6 °C.
    const std::string steady = hourly({88, 88, 88}).writeIn(dir_, "steady.sav").string();
    // 86 and 92 read as 3 and 6 °C; the steady logger's 88 reads as 4 °C.
    const std::string warm = hourly({86, 92}).writeIn(dir_, "warm.sav").string();
    auto r = cli({"mapping", file_, steady, warm, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = json::parse(r.out);
    ASSERT_EQ(j["rows"].size(), 3u);
    const json& first = j["rows"][0];
    for (const char* key : {"file", "registration", "description", "min", "min_at", "max", "max_at",
                            "mean", "mkt", "time_in_range_s", "excursions"})
        EXPECT_TRUE(first.contains(key)) << key;
    EXPECT_EQ(first["excursions"], 2);
    EXPECT_EQ(first["time_in_range_s"], 4 * 3600);
    // file_ has the highest maximum (9 °C) and the highest mean (5 °C). It is still named coldest,
    // so coldest does not follow the means. Its 1.5 °C is the lowest reading of the three.
    EXPECT_EQ(j["hottest"], file_);
    EXPECT_EQ(j["coldest"], file_);
    // The spread is the highest mean minus the lowest: 5 - 4 = 1 °C.
    EXPECT_NEAR(j["spread"].get<double>(), 5.0 - 4.0, 1e-12); // means 5, 4 and 4.5 °C

    const auto pdf = dir_.path() / "mapping.pdf";
    r = cli({"mapping", file_, steady, warm, "-o", pdf.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Hottest: " + file_), std::string::npos) << r.out;
    EXPECT_EQ(fileStart(pdf), "%PDF-");
    EXPECT_EQ(lastAuditEntry()["action"], "mapping");

    // No files, or an output name ending in .png, is a command-line error (exit 1). A results file
    // that cannot be opened gives exit 2.
    EXPECT_EQ(cli({"mapping"}).exitCode, 1);
    EXPECT_EQ(cli({"mapping", file_, "-o", "x.png"}).exitCode, 1);
    EXPECT_EQ(cli({"mapping", file_, (dir_.path() / "none.sav").string()}).exitCode, 2);
}

} // namespace
} // namespace fw
