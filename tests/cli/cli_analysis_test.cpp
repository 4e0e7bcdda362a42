// frostwick-cli stats, haccp, graph and report, run as the built program.

#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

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
    EXPECT_EQ(j["from"], "2024-03-13T00:00:00");
    EXPECT_EQ(j["to"], "2024-03-13T01:00:00");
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
    EXPECT_EQ(j["from"], "2024-03-13T01:00:00");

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
    EXPECT_EQ(j[0]["time"], "2024-03-13T00:00:00");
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
    // A limit is a temperature: no infinity, no "not a number".
    for (const char* limit : {"--low", "--high"})
        for (const char* value : {"nan", "inf", "-inf", "infinity"})
            EXPECT_EQ(
                cli({"graph", file, "-o", dir_.file("h.png").string(), limit, value}).exitCode, 1)
                << limit << ' ' << value;
    EXPECT_EQ(cli({"graph", dir_.file("missing.sav").string(), "-o", dir_.file("h.png").string()})
                  .exitCode,
              2);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("h.png")));
}

// The drawn graph read back from its SVG: the markers (centre and fill colour) and the line
// segments (end points and stroke colour), in pixels.
struct SvgGraph {
    struct Marker {
        double x, y;
        std::string colour;
    };
    struct Segment {
        double x0, y0, x1, y1;
        std::string colour;
    };
    std::vector<Marker> markers;
    std::vector<Segment> segments;
};

SvgGraph readSvgGraph(const std::string& svg) {
    SvgGraph g;
    const std::regex element(R"(<(g|polyline|ellipse|circle)\b([^>]*)>)");
    const std::regex attribute(R"re(([\w-]+)="([^"]*)")re");
    std::string stroke, fill;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const std::string attrs = (*it)[2];
        std::map<std::string, std::string> a;
        for (auto at = std::sregex_iterator(attrs.begin(), attrs.end(), attribute);
             at != std::sregex_iterator(); ++at)
            a[(*at)[1]] = (*at)[2];
        if (name == "g") {
            if (a.count("stroke")) stroke = a["stroke"];
            if (a.count("fill")) fill = a["fill"];
        } else if (name == "polyline") {
            std::vector<std::pair<double, double>> points;
            std::istringstream in(a["points"]);
            for (std::string p; in >> p;) {
                const auto comma = p.find(',');
                points.emplace_back(std::stod(p.substr(0, comma)), std::stod(p.substr(comma + 1)));
            }
            for (std::size_t k = 1; k < points.size(); ++k)
                g.segments.push_back({points[k - 1].first, points[k - 1].second, points[k].first,
                                      points[k].second, stroke});
        } else {
            g.markers.push_back({std::stod(a["cx"]), std::stod(a["cy"]), fill});
        }
    }
    return g;
}

// Each line segment of the graph in the colour of its two readings (high when either is
// above the high limit, low when either is below the low limit), each marker in its own.
TEST_F(CliAnalysis, GraphSegmentsTakeTheColourOfTheirTwoReadings) {
    // 4, 4, 8.5, 5, 1.5, 4, 4, 9, 1, 5, 8, 2 °C; the logger's limits are 2 and 8 °C.
    const std::vector<uint8_t> log = {88, 88, 97, 90, 83, 88, 88, 98, 82, 90, 96, 84};
    const std::string file = missionFile(dir_, log);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string red = "#ff0000", blue = "#0000ff", green = "#008000"; // high, low, normal
    struct Case {
        std::vector<std::string> limits;
        double low, high;
    } cases[] = {{{}, 2, 8},
                 {{"--low", "2", "--high", "8"}, 2, 8},
                 {{"--low", "4.5", "--high", "8.6"}, 4.5, 8.6}};
    for (const Case& c : cases) {
        const std::string out = dir_.file("colours.svg").string();
        std::vector<std::string> args = {"graph",   file,   "-o",       out,
                                         "--width", "1600", "--height", "900"};
        args.insert(args.end(), c.limits.begin(), c.limits.end());
        const auto r = cli(args);
        if (r.err.find("no chart library") != std::string::npos)
            GTEST_SKIP() << "a build without Qt draws no graph";
        ASSERT_EQ(r.exitCode, 0) << r.err;
        SvgGraph g = readSvgGraph(fileStart(out, 1 << 22));
        ASSERT_EQ(g.markers.size(), log.size()) << c.low;
        std::sort(g.markers.begin(), g.markers.end(),
                  [](const auto& a, const auto& b) { return a.x < b.x; });
        auto value = [&](std::size_t i) { return log[i] / 2.0 - 40; };
        auto colourOf = [&](double v) { return v > c.high ? red : v < c.low ? blue : green; };
        for (std::size_t i = 0; i < log.size(); ++i)
            EXPECT_EQ(g.markers[i].colour, colourOf(value(i))) << "marker " << i << " " << c.low;
        auto readingAt = [&](double x, double y) -> int {
            for (std::size_t i = 0; i < g.markers.size(); ++i)
                if (std::abs(g.markers[i].x - x) < 1.5 && std::abs(g.markers[i].y - y) < 1.5)
                    return static_cast<int>(i);
            return -1;
        };
        std::vector<int> drawn(log.size(), 0);
        for (const auto& s : g.segments) {
            const int a = readingAt(s.x0, s.y0), b = readingAt(s.x1, s.y1);
            if (a < 0 || b < 0) continue; // an axis, the grid, a limit line
            ASSERT_EQ(std::abs(a - b), 1) << a << " " << b;
            const std::size_t i = static_cast<std::size_t>(std::min(a, b));
            const double v0 = value(i), v1 = value(i + 1);
            const std::string expected = v0 > c.high || v1 > c.high ? red
                                         : v0 < c.low || v1 < c.low ? blue
                                                                    : green;
            EXPECT_EQ(s.colour, expected) << "segment " << i << ": " << v0 << " to " << v1
                                          << ", limits " << c.low << " and " << c.high;
            ++drawn[i];
        }
        for (std::size_t i = 0; i + 1 < log.size(); ++i)
            EXPECT_EQ(drawn[i], 1) << "segment " << i;
    }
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
    // The document says what it is: its title is the report's heading.
    const std::string info = test::runProcess({"/usr/bin/pdfinfo", both}).out;
    EXPECT_NE(info.find("Cold room"), std::string::npos) << info;

    // An edited copy in the user's folder is used instead of the base template.
    std::filesystem::create_directories(settings_.path() / "frostwick");
    test::writeFileText(settings_.path() / "frostwick" / "Report_Graph_Mod.html",
                        "<p>MY LAYOUT {{Title}}</p>");
    const std::string mine = dir_.file("mine.pdf").string();
    ASSERT_EQ(cli({"report", file, "-o", mine, "--heading", "H1"}).exitCode, 0);
    EXPECT_NE(pdfText(mine).find("MY LAYOUT H1"), std::string::npos);
    // Written letter by letter, without ligature glyphs: a search for the words finds them.
    ASSERT_EQ(
        cli({"report", file, "-o", mine, "--heading", "Certificate of fitness, office"}).exitCode,
        0);
    EXPECT_NE(pdfText(mine).find("Certificate of fitness, office"), std::string::npos)
        << pdfText(mine);

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--type", "certificate"}, 2, "holds no calibration certificate"},
        {{"--type", "weekly"}, 1, "--type takes"},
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

    // The table's columns name their units, in the unit the readings are shown in.
    struct UnitCase {
        int tempFormat; // the user's setting: 0 °C, 1 °F, 2 raw counts (reported in °C)
        std::string table, heading;
    } units[] = {
        {0, "all",
         "Temperature (\xC2\xB0"
         "C)"},
        {0, "extremes",
         "Minimum (\xC2\xB0"
         "C)"},
        {1, "all",
         "Temperature (\xC2\xB0"
         "F)"},
        {2, "daily",
         "Maximum (\xC2\xB0"
         "C)"},
    };
    for (const UnitCase& c : units) {
        test::writeFileText(settings_.path() / "frostwick" / "frostwick.ini",
                            "[FormControl]\nOptTempFormat=" + std::to_string(c.tempFormat) + "\n");
        const std::string table = dir_.file("table.pdf").string();
        ASSERT_EQ(
            cli({"report", file, "-o", table, "--type", "table", "--table", c.table}).exitCode, 0);
        EXPECT_NE(pdfText(table).find(c.heading), std::string::npos) << c.heading;
    }
    std::filesystem::remove(settings_.path() / "frostwick" / "frostwick.ini");

    // The analysis report: the check run with the user's profile, its report as plain text.
    const std::string analysis = dir_.file("analysis.pdf").string();
    ASSERT_EQ(cli({"report", file, "-o", analysis, "--type", "analysis"}).exitCode, 0);
    const std::string report = pdfText(analysis);
    EXPECT_NE(report.find("Analysis Report"), std::string::npos) << report;
    EXPECT_EQ(report.find("www."), std::string::npos) << report; // no web address unless set
    EXPECT_NE(test::runProcess({"/usr/bin/pdfinfo", analysis}).out.find("Analysis Report"),
              std::string::npos);
    EXPECT_NE(report.find("Report starts: 13/03/2024"), std::string::npos) << report;
    EXPECT_EQ(report.find("<b>"), std::string::npos) << report;
    // The verdict, as analyse gives it.
    const auto verdict = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"analyse", file};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        const std::size_t at = r.out.rfind("Result: ");
        return at == std::string::npos ? std::string("(none)")
                                       : r.out.substr(at, r.out.size() - at - 1);
    };
    EXPECT_NE(report.find(verdict({})), std::string::npos) << report;
    // Its description as the window prints it: the logger's details up to its model.
    EXPECT_NE(report.find("Serial Number"), std::string::npos) << report;
    ASSERT_EQ(cli({"report", file, "-o", analysis, "--type", "analysis", "--listeria"}).exitCode,
              0);
    EXPECT_NE(pdfText(analysis).find("Report ends"), std::string::npos);
    EXPECT_NE(pdfText(analysis).find(verdict({"--listeria"})), std::string::npos);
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
