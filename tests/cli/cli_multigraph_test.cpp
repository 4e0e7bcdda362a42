// frostwick-cli multigraph: several results files on one time grid, as text and workbook.

#include "core/date_time.h"
#include "support/office_file_reader.h"
#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fw {
namespace {

using test::ResultsFileBuilder;
using test::TempDir;

// Runs the built CLI's multigraph command on DS1921G results files and checks the CSV and workbook
// it writes. missionFile builds each file from the sample rate, start minute and log it is given.
// The fixture makes an hourly file starting at midnight and a half-hourly one starting at 00:30,
// under an XDG_CONFIG_HOME of its own. A cell is filled only where a file has a reading at that
// grid time; all other cells stay empty. Bad arguments exit with 1 and an unreadable file with 2,
// with nothing on stdout.
test::ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), FW_CLI_PATH);
    return test::runProcess(args);
}

// A DS1921G mission (count c is c / 2 - 40 °C) every `minutes` from 13/03/2024 at `startMinute`.
std::string missionFile(const TempDir& dir, const std::string& name, int minutes, int startMinute,
                        const std::vector<uint8_t>& log) {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    auto& s = b.state();
    // Both counts are set to the log length, so the file claims exactly as many samples as its log
    // holds.
    s.missionCount = s.lastMissionCount = static_cast<int32_t>(log.size());
    s.sampleRate = static_cast<uint8_t>(minutes);
    // The start is split into hour and minute: a startMinute of 30 gives 00:30, and 90 would give
    // 01:30.
    s.missionStartDate =
        *encodeDateTime(CivilDateTime{2024, 3, 13, startMinute / 60, startMinute % 60, 0, 0});
    b.log(log);
    return b.writeIn(dir, name).string();
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CliMultigraph : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are read from this empty temporary folder during the test, and the variable is
        // removed again in TearDown.
        setenv("XDG_CONFIG_HOME", settings_.path().c_str(), 1);
        hourly_ = missionFile(dir_, "hourly.sav", 60, 0, {80, 90, 100});      // 0, 5, 10 °C
        halfHourly_ = missionFile(dir_, "half.sav", 30, 30, {120, 122, 124}); // 20, 21, 22 °C
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    TempDir settings_;
    TempDir dir_;
    std::string hourly_, halfHourly_;
};

TEST_F(CliMultigraph, ResamplesEveryFileOntoOneGrid) {
    // On a 30-minute grid from 00:00 to 02:00, the hourly readings fill 00:00, 01:00 and 02:00,
    // and the half-hourly ones fill 00:30, 01:00 and 01:30.
    const auto r = cli({"multigraph", hourly_, halfHourly_, "--interval", "30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Date/Time,hourly.sav,half.sav\r\n"
                     "13/Mar/2024 00:00:00,0,\r\n"
                     "13/Mar/2024 00:30:00,,20\r\n"
                     "13/Mar/2024 01:00:00,5,21\r\n"
                     "13/Mar/2024 01:30:00,,22\r\n"
                     "13/Mar/2024 02:00:00,10,\r\n");
    // A range of its own, in seconds, into a file.
    const auto out = dir_.file("c.csv");
    // From 00:59:30 to 01:00:30 in 30-second steps, the expected output has two rows: an empty one
    // at 00:59:30 and one at 01:00:00 holding 5.
    const auto s =
        cli({"multigraph", hourly_, "--from", "13/03/2024 00:59:30", "--to", "13/03/2024 01:00:30",
             "--interval", "30", "--unit", "sec", "-o", out.string()});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    EXPECT_EQ(readText(out), "Date/Time,hourly.sav\r\n"
                             "13/Mar/2024 00:59:30,\r\n"
                             "13/Mar/2024 01:00:00,5\r\n");
}

TEST_F(CliMultigraph, WorkbookHasDateTimesNumbersAndEmptyCells) {
    const auto out = dir_.file("compare.xlsx");
    const auto r =
        cli({"multigraph", hourly_, halfHourly_, "--interval", "30", "-o", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto cells = test::worksheetCells(out, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(cells.at("A1").text, "Date/Time");
    EXPECT_EQ(cells.at("B1").text, "hourly.sav");
    EXPECT_EQ(cells.at("C1").text, "half.sav");
    ASSERT_TRUE(cells.at("A2").isNumber);
    // The date cell is a spreadsheet serial number, compared with encodeDateTime, and it carries a
    // date-and-time format.
    EXPECT_NEAR(std::stod(cells.at("A2").text), *encodeDateTime({2024, 3, 13, 0, 0, 0, 0}), 1e-9);
    EXPECT_EQ(cells.at("A2").numberFormat, "dd/mmm/yyyy hh:mm:ss");
    EXPECT_EQ(cells.at("B4").text, "5");
    EXPECT_EQ(cells.at("C4").text, "21");
    // Row 3 is 00:30, when the hourly file has no reading. A6 is 02:00, the last grid time, so
    // there must be no A7.
    EXPECT_FALSE(cells.contains("B3")); // no reading at 00:30
    EXPECT_TRUE(cells.contains("A6"));
    EXPECT_FALSE(cells.contains("A7"));
}

TEST_F(CliMultigraph, RefusesBadCommandsAndTooManyRows) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"multigraph"}, 1, "no results file"},
        {{"multigraph", hourly_, "--interval", "0"}, 1, "1 to 9999"},
        {{"multigraph", hourly_, "--unit", "hour"}, 1, "sec or min"},
        {{"multigraph", hourly_, "--from", "13/03/2024"}, 1, "dd/mm/yyyy hh:nn"},
        {{"multigraph", hourly_, "-o", "x.txt"}, 1, ".csv or .xlsx"},
        {{"multigraph", dir_.file("none.sav").string()}, 2, "none.sav"},
        // Six hours at one second: more rows than the table holds, refused, not cut.
        {{"multigraph", missionFile(dir_, "long.sav", 60, 0, std::vector<uint8_t>(7, 80)),
          "--interval", "1", "--unit", "sec"},
         1,
         "19999 rows"},
    };
    for (const Case& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// File names are the header's cells: one a spreadsheet would run as a formula stays text.
TEST_F(CliMultigraph, FileNamesNeverBecomeFormulas) {
    const std::string a = missionFile(dir_, "=1+2.sav", 60, 0, {80});
    const std::string b = missionFile(dir_, "@SUM(A2:A3).sav", 60, 0, {90});
    const std::string c = missionFile(dir_, "-2.sav", 60, 0, {100});
    const auto r = cli({"multigraph", a, b, c, "--interval", "60"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each name starting with =, @ or - is given a leading apostrophe and quoted. Only the header,
    // up to the first CR, is compared.
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')),
              "Date/Time,\"'=1+2.sav\",\"'@SUM(A2:A3).sav\",\"'-2.sav\"");
}

} // namespace
} // namespace fw
