// frostwick-cli stats, haccp, graph and report, run as the built program.

#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fw {
namespace {

using nlohmann::json;
using test::ResultsFileBuilder;
using test::TempDir;

test::ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), FW_CLI_PATH);
    return test::runProcess(args);
}

// A DS1921G (count c is c / 2 - 40 °C), hourly from 13/03/2024 00:00, limits 2 and 8 °C.
std::string missionFile(const TempDir& dir, const std::vector<uint8_t>& log) {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    auto& s = b.state();
    s.missionCount = s.lastMissionCount = static_cast<int32_t>(log.size());
    s.sampleRate = 60;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 13, 0, 0, 0, 0});
    s.lowThreshold = 84;
    s.highThreshold = 96;
    b.log(log);
    return b.writeIn(dir, "m.sav").string();
}

std::string fileStart(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    return s.substr(0, static_cast<std::size_t>(in.gcount()));
}

class CliAnalysis : public ::testing::Test {
protected:
    // The settings file and the edited report templates in one folder.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", settings_.path().c_str(), 1);
        setenv("XDG_DATA_HOME", settings_.path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    TempDir settings_;
    TempDir dir_;
};

TEST_F(CliAnalysis, StatsJsonOverAllReadings) {
    const std::string file = missionFile(dir_, {80, 120}); // 0 °C, then 20 °C an hour later
    const auto r = cli({"stats", file, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["count"], 2);
    EXPECT_DOUBLE_EQ(j["min"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(j["max"].get<double>(), 20);
    EXPECT_DOUBLE_EQ(j["mean"].get<double>(), 10);
    EXPECT_NEAR(j["mkt"].get<double>(), 14.8, 0.1);
    EXPECT_NEAR(j["ice_days"].get<double>(), 0.375, 1e-6);
    EXPECT_GT(j["ri"].get<double>(), 1);
    EXPECT_EQ(j["from"], "13/03/2024 00:00:00");
    EXPECT_EQ(j["to"], "13/03/2024 01:00:00");
    EXPECT_EQ(j["skipped"], 0);

    // Fahrenheit: the same MKT, RI and ice days; min, max and mean in °F.
    const json f = json::parse(cli({"stats", file, "--json", "--unit", "f"}).out);
    EXPECT_NEAR(f["mkt"].get<double>(), j["mkt"].get<double>(), 1e-9);
    EXPECT_NEAR(f["ri"].get<double>(), j["ri"].get<double>(), 1e-9);
    EXPECT_NEAR(f["ice_days"].get<double>(), j["ice_days"].get<double>(), 1e-9);
    EXPECT_DOUBLE_EQ(f["min"].get<double>(), 32);

    // A different product type gives a different index.
    const json p = json::parse(cli({"stats", file, "--json", "--product", "2"}).out);
    EXPECT_LT(p["ri"].get<double>(), j["ri"].get<double>());
}

TEST_F(CliAnalysis, StatsFromTo) {
    const std::string file = missionFile(dir_, {80, 100, 120, 140});
    auto r = cli(
        {"stats", file, "--from", "13/03/2024 00:30:00", "--to", "13/03/2024 02:00:00", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["count"], 2);
    EXPECT_DOUBLE_EQ(j["min"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(j["max"].get<double>(), 20);
    EXPECT_EQ(j["from"], "13/03/2024 01:00:00");

    // Nothing in the range: a count of 0 and no figures.
    j = json::parse(cli({"stats", file, "--from", "01/01/2030 00:00:00", "--json"}).out);
    EXPECT_EQ(j["count"], 0);
    EXPECT_TRUE(j["min"].is_null());

    r = cli({"stats", file, "--from", "yesterday"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--from"), std::string::npos) << r.err;
    EXPECT_EQ(cli({"stats", file, "--product", "6"}).exitCode, 1);
}

TEST_F(CliAnalysis, StatsText) {
    const auto r = cli({"stats", missionFile(dir_, {80, 120})});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Count: 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Avg: 10.0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Icedays: 0.4\n"), std::string::npos) << r.out;
}

TEST_F(CliAnalysis, HaccpCoolingJson) {
    // 65 °C, 30 °C for 3 hours, 10 °C, then 2 °C.
    const std::string file = missionFile(dir_, {210, 140, 140, 140, 140, 100, 84});
    const auto r = cli({"haccp", file, "--test", "cooling", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = json::parse(r.out);
    ASSERT_EQ(j.size(), 7u);
    std::string colours;
    for (const json& e : j)
        colours += e["colour"].get<std::string>()[0];
    // Stage one (from the first 30 °C reading) fails at the first reading more than 0.0833
    // days after it; Failed paints the warm and chill readings until the cold one.
    EXPECT_EQ(colours, "bfffffb");
    EXPECT_EQ(j[0]["time"], "2024-03-13 00:00:00");
    EXPECT_DOUBLE_EQ(j[0]["value"].get<double>(), 65);
    EXPECT_EQ(j[0]["colour"], "blue");
    EXPECT_EQ(j[4]["colour"], "fail");
}

TEST_F(CliAnalysis, HaccpStorageKeepsTheLimitColoursOutsideTheDangerZone) {
    const std::string file = missionFile(dir_, {70, 90, 100});
    const json j = json::parse(cli({"haccp", file, "--test", "storage", "--json"}).out);
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]["colour"], "normal"); // -5 °C
    EXPECT_EQ(j[1]["colour"], "fail");   // 5 °C
    EXPECT_EQ(j[2]["colour"], "fail");   // 10 °C
    EXPECT_EQ(cli({"haccp", file}).exitCode, 1);
    EXPECT_EQ(cli({"haccp", file, "--test", "freezing"}).exitCode, 1);
}

TEST_F(CliAnalysis, GraphWritesEachFormatWithoutADisplay) {
    const std::string file = missionFile(dir_, {80, 90, 100, 110, 90});
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    struct Case {
        const char* name;
        const char* start;
    } cases[] = {{"g.png", "\x89PNG"}, {"g.svg", "<?xml"}, {"g.pdf", "%PDF"}};
    for (const Case& c : cases) {
        const std::string out = dir_.file(c.name).string();
        const auto r = cli(
            {"graph", file, "-o", out, "--width", "640", "--height", "400", "--haccp", "storage"});
        if (r.err.find("no chart library") != std::string::npos)
            GTEST_SKIP() << "a build without Qt draws no graph";
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(fileStart(out, std::string(c.start).size()), c.start) << c.name;
    }
    EXPECT_EQ(cli({"graph", file, "-o", dir_.file("g.gif").string()}).exitCode, 1);
    EXPECT_EQ(cli({"graph", file}).exitCode, 1);
    EXPECT_EQ(cli({"graph", file, "-o", dir_.file("h.png").string(), "--low", "cold"}).exitCode, 1);
    EXPECT_EQ(cli({"graph", dir_.file("missing.sav").string(), "-o", dir_.file("h.png").string()})
                  .exitCode,
              2);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("h.png")));
}

// The text of a PDF's pages, pages separated by form feeds.
std::string pdfText(const std::string& pdf) {
    return test::runProcess({"/usr/bin/pdftotext", "-layout", pdf, "-"}).out;
}

TEST_F(CliAnalysis, ReportWritesThePrintedReportAsPdf) {
    // Two days of hourly readings, some above the high limit.
    std::vector<uint8_t> log;
    for (int i = 0; i < 48; ++i)
        log.push_back(static_cast<uint8_t>(86 + i % 14));
    const std::string file = missionFile(dir_, log);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string both = dir_.file("both.pdf").string();
    const auto r = cli({"report", file, "-o", both, "--type", "both", "--table", "extremes",
                        "--heading", "Cold room"});
    if (r.err.find("no report library") != std::string::npos)
        GTEST_SKIP() << "a build without Qt writes no report";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileStart(both, 4), "%PDF");
    const std::string text = pdfText(both);
    EXPECT_NE(text.find("Cold room"), std::string::npos);
    EXPECT_NE(text.find("Printed by Frostwick"), std::string::npos);
    EXPECT_NE(text.find("13/Mar/24"), std::string::npos); // the daily table
    EXPECT_NE(text.find("14/Mar/24"), std::string::npos);
    EXPECT_NE(text.find("Page 2 of 2"), std::string::npos);

    // An edited copy in the user's folder is used instead of the base template.
    std::filesystem::create_directories(settings_.path() / "frostwick");
    test::writeFileText(settings_.path() / "frostwick" / "Report_Graph_Mod.html",
                        "<p>MY LAYOUT {{Title}}</p>");
    const std::string mine = dir_.file("mine.pdf").string();
    ASSERT_EQ(cli({"report", file, "-o", mine, "--heading", "H1"}).exitCode, 0);
    EXPECT_NE(pdfText(mine).find("MY LAYOUT H1"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--type", "certificate"}, 2, "holds no calibration certificate"},
        {{"--type", "summary"}, 1, "--type takes"},
        {{"--table", "weekly"}, 1, "--table takes"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"report", file, "-o", dir_.file("x.pdf").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto bad = cli(args);
        EXPECT_EQ(bad.exitCode, c.exitCode) << c.says;
        EXPECT_NE(bad.err.find(c.says), std::string::npos) << bad.err;
    }
    EXPECT_EQ(cli({"report", file, "-o", dir_.file("x.png").string()}).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("x.pdf")));

    // The analysis report: the check run with the user's profile, its report as plain text.
    const std::string analysis = dir_.file("analysis.pdf").string();
    ASSERT_EQ(cli({"report", file, "-o", analysis, "--type", "analysis"}).exitCode, 0);
    const std::string report = pdfText(analysis);
    EXPECT_NE(report.find("Analysis Report"), std::string::npos) << report;
    EXPECT_NE(report.find("Report starts: 13/03/2024"), std::string::npos) << report;
    EXPECT_EQ(report.find("<b>"), std::string::npos) << report;
    // Its description as the window prints it: the logger's details up to its model.
    EXPECT_NE(report.find("Serial Number"), std::string::npos) << report;
    ASSERT_EQ(cli({"report", file, "-o", analysis, "--type", "analysis", "--listeria"}).exitCode,
              0);
    EXPECT_NE(pdfText(analysis).find("Report ends"), std::string::npos);
    // A profile whose stop temperature lies beyond its target is refused, as by analyse.
    test::writeFileText(settings_.path() / "frostwick" / "frostwick.ini",
                        "[Analysis1]\nTargetTemperature1=100\nTargetTemperatureStop1=120\n");
    const auto refused =
        cli({"report", file, "-o", dir_.file("x.pdf").string(), "--type", "analysis"});
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("x.pdf")));
}

} // namespace
} // namespace fw
