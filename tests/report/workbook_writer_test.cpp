// The .xlsx workbook read back from its XML: cell types, date-time serials and formats, the
// chart and histogram sheets; and the clipboard's spreadsheet text.
#include "report/workbook_writer.h"

#include "core/date_time.h"
#include "support/office_file_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace fw {
namespace {

using test::TempDir;
using test::worksheetCells;
using test::zipEntry;

// The literal is split so the hex escape stops before "C", which would otherwise be read as one
// more hex digit; joined, the two give the UTF-8 degree sign followed by C.
const char* const DegC = "\xC2\xB0"
                         "C";

struct Fixture {
    ReadingsTable table;
    HistogramRows histogram = {{"-1.0 to 0.0", "3"}, {"0.5 to 1.0", "12"}};
    ReportSource source;

    explicit Fixture(bool humidity) {
        std::vector<std::string> headers = {"When", "Reading"};
        if (humidity) headers.emplace_back("%RH");
        const std::string c = DegC;
        table.assign(headers, {{"12/03/2024 10:15:00", "4.5" + c, "60.5"},
                               {"12/03/2024 23:45:00", "9" + c, "61"},
                               {"13/03/2024 00:15:00", "-1.25" + c, "62"}});
        source.table = &table;
        source.options.showUnits = 1;
        // Tab-separated details lines become pairs of cells beside the readings.
        source.detailsText = "Details\n\nRegistration number:\t5E00000012345621\n";
        source.highLimit = 8;
        source.lowLimit = 0;
    }
};

// The expected date-time serial of a civil time; every date passed here is valid, so the optional
// is dereferenced.
double serial(int y, int mo, int d, int h, int mi) {
    return *encodeDateTime(CivilDateTime{y, mo, d, h, mi, 0, 0});
}

// A mission sampled every few seconds shows the seconds of its reading times.
TEST(WorkbookWriter, ReadingTimesShowSecondsWhenTheRateIsInSeconds) {
    TempDir dir;
    Fixture f(false);
    for (const bool seconds : {false, true}) {
        f.source.secondsRate = seconds;
        const auto file = dir.file(seconds ? "seconds.xlsx" : "minutes.xlsx");
        ASSERT_TRUE(writeWorkbook(file, f.source, ReportShape::AllReadings).ok);
        // A3 holds the second reading, 23:45:00, so only the number format differs between the two
        // runs.
        EXPECT_EQ(worksheetCells(file, "xl/worksheets/sheet1.xml").at("A3").numberFormat,
                  seconds ? "dd/mmm/yyyy hh:mm:ss" : "dd/mmm/yyyy hh:mm");
    }
}

TEST(WorkbookWriter, AllReadingsWithChartAndHistogram) {
    TempDir dir;
    Fixture f(true);
    f.source.histogram = &f.histogram;
    const auto file = dir.file("mission.xlsx");
    const ExportResult r = writeWorkbook(file, f.source, ReportShape::AllReadings);
    ASSERT_TRUE(r.ok) << r.reason;
    // Only the target is left in the folder, so the temporary used while writing is gone.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"mission.xlsx"}); // no temporary left

    const auto log = worksheetCells(file, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(log.at("A1").text, "Reading");
    EXPECT_EQ(log.at("B1").text, "Values");
    EXPECT_EQ(log.at("C1").text, "Humidity (%)");
    const auto& when = log.at("A3");
    ASSERT_TRUE(when.isNumber);
    EXPECT_NEAR(std::strtod(when.text.c_str(), nullptr), serial(2024, 3, 12, 23, 45), 1e-9);
    EXPECT_EQ(when.numberFormat, "dd/mmm/yyyy hh:mm");
    EXPECT_TRUE(log.at("B4").isNumber);
    EXPECT_EQ(log.at("B4").text, "-1.25"); // the unit text removed
    EXPECT_EQ(log.at("C2").text, "60.5");
    EXPECT_TRUE(log.at("C2").isNumber);
    // The details start at column G: "Details" in G1, the blank line as row 2, and the
    // registration line split at its tab into G3 and H3.
    EXPECT_EQ(log.at("G1").text, "Details");
    EXPECT_EQ(log.at("G3").text, "Registration number:");
    EXPECT_EQ(log.at("H3").text, "5E00000012345621");
    const auto sheet = zipEntry(file, "xl/worksheets/sheet1.xml").value_or("");
    EXPECT_NE(sheet.find("<pane ySplit=\"1\""), std::string::npos) << "header row frozen";
    EXPECT_NE(sheet.find("<cols>"), std::string::npos) << "column widths";

    // The chart: the readings and the two limit lines in the log colours.
    const auto chart = zipEntry(file, "xl/charts/chart1.xml");
    ASSERT_TRUE(chart);
    // The series covers B2 to B4, the three reading rows under the header of the Log sheet.
    EXPECT_NE(chart->find("Log!$B$2:$B$4"), std::string::npos);
    EXPECT_NE(chart->find("<a:srgbClr val=\"008000\""), std::string::npos);
    EXPECT_NE(chart->find("<a:srgbClr val=\"FF0000\""), std::string::npos);
    EXPECT_NE(chart->find("<a:srgbClr val=\"0000FF\""), std::string::npos);
    EXPECT_TRUE(zipEntry(file, "xl/chartsheets/sheet1.xml"));
    // The second worksheet feeds the limit lines: the high limit is in B1 and the low limit in C2,
    // and A2 holds the serial of the last reading, 13 March 00:15.
    const auto limits = worksheetCells(file, "xl/worksheets/sheet2.xml");
    EXPECT_EQ(limits.at("B1").text, "8");
    EXPECT_EQ(limits.at("C2").text, "0");
    EXPECT_NEAR(std::strtod(limits.at("A2").text.c_str(), nullptr), serial(2024, 3, 13, 0, 15),
                1e-9);

    // The histogram sits under a header row, so the second bin is in row 3 and its count is stored
    // as a number.
    const auto histogram = worksheetCells(file, "xl/worksheets/sheet3.xml");
    EXPECT_EQ(histogram.at("A1").text, "Reading");
    EXPECT_EQ(histogram.at("A3").text, "0.5 to 1.0");
    EXPECT_TRUE(histogram.at("B3").isNumber);
    EXPECT_EQ(histogram.at("B3").text, "12");
}

TEST(WorkbookWriter, DailyExtremesAsDatesAndTimes) {
    TempDir dir;
    Fixture f(false);
    const auto file = dir.file("daily.xlsx");
    ASSERT_TRUE(writeWorkbook(file, f.source, ReportShape::DailyExtremes).ok);
    // Each day gets a row with its date, minimum and maximum. Below it, each reading beyond a
    // limit gets a row with its time of day and its value under Max if above the high limit, or
    // under Min if below the low one. Day 12 fills rows 2 and 3, and day 13 fills rows 4 and 5.
    const auto log = worksheetCells(file, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(log.at("A1").text, "Date");
    EXPECT_EQ(log.at("B1").text, "Min");
    EXPECT_EQ(log.at("C1").text, "Max");
    EXPECT_EQ(log.count("D1"), 0U);
    // Day 12: 4.5 to 9, the 23:45 reading above 8; day 13: -1.25, below 0.
    EXPECT_EQ(log.at("A2").numberFormat, "dd/mmm/yy");
    // The date cell is the day's whole-number serial, the midnight serial truncated.
    EXPECT_EQ(log.at("A2").text, std::to_string(static_cast<int>(serial(2024, 3, 12, 0, 0))));
    EXPECT_EQ(log.at("B2").text, "4.5");
    EXPECT_EQ(log.at("C2").text, "9");
    // 23:45 as a fraction of a day: 1425 / 1440 ≈ 0.98958.
    EXPECT_NEAR(std::strtod(log.at("A3").text.c_str(), nullptr), (23 * 60 + 45) / 1440.0, 1e-9);
    EXPECT_EQ(log.at("C3").text, "9");
    EXPECT_EQ(log.count("B3"), 0U);
    EXPECT_EQ(log.at("B5").text, "-1.25");
    EXPECT_FALSE(zipEntry(file, "xl/charts/chart1.xml")) << "no chart for the daily shapes";
    // With no chart and no histogram, no second worksheet is written.
    EXPECT_FALSE(zipEntry(file, "xl/worksheets/sheet2.xml")) << "no histogram unless asked";
}

TEST(WorkbookWriter, UnwritableFolderLeavesNothing) {
    TempDir dir;
    Fixture f(false);
    // The parent folder "missing" does not exist, so the write fails before any file appears.
    const ExportResult r =
        writeWorkbook(dir.file("missing") / "x.xlsx", f.source, ReportShape::AllReadings);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("Failed to write to file."), std::string::npos);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_TRUE(dir.entries().empty());
}

// The library opens the temporary file by its name: by then it is already there, a plain file
// of ours beside the target (a link planted under some name is never followed), within the
// length a name may have.
TEST(WorkbookWriter, TemporaryFileIsMadeBeforeTheLibraryOpensIt) {
    TempDir dir;
    // The second target's name is 255 characters long.
    for (const std::string& name : {std::string("out.xlsx"), std::string(250, 'n') + ".xlsx"}) {
        const auto target = dir.file(name);
        std::string seen;
        // The callback receives the temporary path and returns a non-empty text unless that path
        // is already an empty regular file; otherwise it writes "PK" there and returns an empty
        // string.
        const ExportResult r = writeWorkbookFile(target, [&](const std::string& temporary) {
            struct stat st {};
            // lstat does not follow symbolic links, so a link at that path fails S_ISREG, and the
            // size check requires the file to be still empty.
            if (::lstat(temporary.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
                return std::string("not made beforehand");
            seen = temporary;
            test::writeFileText(temporary, "PK");
            return std::string();
        });
        EXPECT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(std::filesystem::path(seen).parent_path(), dir.path());
        // The target ends up holding what was written to the temporary, which was made in the
        // target's own folder.
        EXPECT_EQ(test::readFileText(target), "PK");
    }
    EXPECT_EQ(dir.entries().size(), 2u);
}

TEST(SpreadsheetText, ClipboardBlock) {
    Fixture f(true);
    f.source.detailsText = "Details\n";
    f.source.histogram = &f.histogram;
    // The Daily shape gives CRLF lines: details, "Log Values", a header with the humidity minimum
    // and maximum, then per day the date as dd/Mmm/yy with temperature and humidity min and max.
    // The histogram block ends it with no trailing line break. Day 12's humidity of 60.5 and 61
    // comes from its two readings.
    EXPECT_EQ(spreadsheetText(f.source, ReportShape::Daily),
              "Details\r\n\r\nLog Values\r\nDate\tMin\tMax\tMin(hum)\tMax(hum)\r\n\r\n"
              "12/Mar/24\t4.5\t9\t60.5\t61\r\n13/Mar/24\t-1.25\t-1.25\t62\t62\r\n"
              "\r\n\r\nHistogram values\r\nReading\tValues\r\n-1.0 to 0.0\t3\r\n0.5 to 1.0\t12");
    // Other logger families: the readings alone, cells as they appear in the table.
    f.source.thermochron = false;
    // The block opens with a CRLF and every reading row ends with one, units kept in the cells.
    EXPECT_EQ(spreadsheetText(f.source, ReportShape::AllReadings),
              "\r\n12/03/2024 10:15:00\t4.5\xC2\xB0"
              "C\t60.5\r\n12/03/2024 23:45:00\t9\xC2\xB0"
              "C\t61\r\n13/03/2024 00:15:00\t-1.25\xC2\xB0"
              "C\t62\r\n");
}

} // namespace
} // namespace fw
