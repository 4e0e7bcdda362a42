// Readings table, text export and the results-file-to-text conversion, on small results
// files made by the builder.
#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "support/temp_dir.h"
#include "thermochron/conversion.h"
#include "thermochron/table_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace fw {
namespace {

using test::ResultsFileBuilder;
using test::TempDir;

// Turns civil fields into the date value stored in results records, dereferencing encodeDateTime's
// result.
double at(int y, int mo, int d, int h, int mi) {
    return *encodeDateTime(CivilDateTime{y, mo, d, h, mi, 0, 0});
}

// A DS1921G file whose mission holds one log byte per reading. The start is 10:15 with a 10-minute
// rate, so reading n falls at 10:15 plus 10n minutes.
ResultsFileBuilder ds1921(const std::vector<uint8_t>& log) {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    b.serial({0x56, 0x34, 0x12, 0x00, 0x00, 0x00});
    auto& s = b.state();
    // Both counts equal the log length, so there is no rollover and every log byte is a reading.
    s.missionCount = s.lastMissionCount = static_cast<int32_t>(log.size());
    s.deviceCount = 1000;
    s.sampleRate = 10;
    s.missionStartDate = at(2024, 3, 12, 10, 15);
    s.currentDate = at(2024, 3, 13, 8, 0);
    s.highThreshold = 100;
    s.lowThreshold = 70;
    b.log(log);
    return b;
}

// A DS1923 mission of two readings, one-byte temperature and humidity.
ResultsFileBuilder ds1923() {
    auto b = ResultsFileBuilder::forModel(model::DS1923);
    b.device(0x0213, {0x03}); // temperature and humidity logging, one byte each
    auto& s = b.big();
    s.missionCount = 2;
    s.sampleRate = 1;
    s.missionStartDate = at(2024, 3, 12, 10, 15);
    // An 8192-byte log: temperature bytes start at index 0 and humidity bytes at 4096. With
    // one-byte temperatures, 164 / 2 - 41 gives 41 °C and 165 gives 41.5 °C.
    std::vector<uint8_t> log(8192, 0);
    log[0] = 164; // 41 °C
    log[1] = 165;
    log[4096] = 100; // 32.669 %RH
    log[4097] = 200; // 96.543 %RH
    b.log(log);
    return b;
}

// Writes the builder's file into a temporary directory scoped to this call and loads it with the
// options before returning. A failed load is flagged with its message.
LoadedResults loadFixture(const ResultsFileBuilder& b, const ThermochronOptions& options = {}) {
    TempDir dir;
    LoadedResults loaded = loadResults(b.writeIn(dir, "fixture.sav"), options);
    EXPECT_TRUE(loaded.ok()) << loaded.message();
    return loaded;
}

TEST(TextExport, ExactBytes) {
    const std::string ds1921Text = "Log Values\r\n"
                                   "Reading , Values\r\n"
                                   "12/03/2024 10:15:00,4.5\r\n"
                                   "12/03/2024 10:25:00,5\r\n"
                                   "12/03/2024 10:35:00,5.5\r\n";
    // DS1921 log bytes convert as count / 2 - 40 °C, so 89 gives 4.5 and 90 gives 5; each row is a
    // date-time and a value joined by a comma.
    EXPECT_EQ(loadFixture(ds1921({89, 90, 91})).exportText(), ds1921Text);

    // With the Histogram tab visible, the histogram table follows.
    ThermochronOptions withHistogram;
    withHistogram.showHistogram = true;
    withHistogram.histogramFormat = HistogramFormat::Percentage;
    auto b = ds1921({89, 90, 91, 92});
    const uint16_t bins[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1};
    b.histogram(bins);
    // Only non-empty bins are listed. Bin 22 is labelled 22 × 2 - 40 = 4 and bin 23 is labelled 6,
    // and their counts 3 and 1 give 75 and 25 percent. The histogram comes from the stored bins,
    // not from the four readings.
    EXPECT_EQ(loadFixture(b, withHistogram).exportText(), "Log Values\r\n"
                                                          "Reading , Values\r\n"
                                                          "12/03/2024 10:15:00,4.5\r\n"
                                                          "12/03/2024 10:25:00,5\r\n"
                                                          "12/03/2024 10:35:00,5.5\r\n"
                                                          "12/03/2024 10:45:00,6\r\n"
                                                          "Histogram values\r\n"
                                                          "4 , 75\r\n"
                                                          "6 , 25\r\n");

    // DS1923 rows put the humidity after the temperature, one minute apart at sampleRate 1.
    EXPECT_EQ(loadFixture(ds1923()).exportText(), "Log Values\r\n"
                                                  "Reading , Values\r\n"
                                                  "12/03/2024 10:15:00,41,32.669\r\n"
                                                  "12/03/2024 10:16:00,41.5,96.543\r\n");
}

// A DS1922/DS1923 keeps no histogram: its readings are counted into the DS1921's bins, 2 °C
// wide from even degrees, in the display unit and the histogram format chosen.
TEST(TextExport, HistogramCountedFromTheReadings) {
    auto b = ResultsFileBuilder::forModel(model::DS1922L);
    b.device(0x213, {0x00}); // one-byte temperature samples: count / 2 - 41 °C
    auto& s = b.big();
    s.missionCount = 6;
    s.sampleRate = 30;
    s.missionStartDate = at(2024, 3, 12, 10, 15);
    b.log({81, 84, 85, 86, 90, 90}); // -0.5, 1, 1.5, 2, 4, 4 °C
    struct Case {
        TempFormat unit;
        HistogramFormat format;
        std::string rows;
    } cases[] = {
        {TempFormat::Celsius, HistogramFormat::Count, "-2 , 1\r\n0 , 2\r\n2 , 1\r\n4 , 2\r\n"},
        // Labelled by the lower edge in °F; the share of the six readings, rounded down.
        {TempFormat::Fahrenheit, HistogramFormat::Percentage,
         "28.4 , 16\r\n32 , 33\r\n35.6 , 16\r\n39.2 , 33\r\n"},
        // Minutes in the bin; raw display labels the edges in °C.
        {TempFormat::Raw, HistogramFormat::Duration, "-2 , 30\r\n0 , 60\r\n2 , 30\r\n4 , 60\r\n"},
    };
    // -0.5 falls in the bin from -2; 1 and 1.5 in the bin from 0; 2 in the bin from 2; and both 4s
    // in the bin from 4, giving counts 1, 2, 1, 2. Duration multiplies each count by the 30-minute
    // rate.
    for (const Case& c : cases) {
        ThermochronOptions o;
        o.showHistogram = true;
        o.tempFormat = c.unit;
        o.histogramFormat = c.format;
        const std::string text = loadFixture(b, o).exportText();
        // The heading is UTF-8 with a degree sign, and only the rows after it are compared.
        const std::string heading = "Histogram values (counted from the readings, in bins of 2 "
                                    "\xC2\xB0"
                                    "C as a DS1921 keeps them)\r\n";
        const std::size_t at = text.find(heading);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(at + heading.size()), c.rows);
    }
}

TEST(TextExport, TimeAndTemperatureFormats) {
    // A rolled-over DS1921: 2,050 samples, the oldest kept one is sample 2.
    std::vector<uint8_t> log(2048, 100);
    auto b = ds1921(log);
    b.state().rolloverEnabled = true;
    b.state().lastMissionCount = b.state().missionCount = 2050;
    struct Case {
        TimeFormat time;
        TempFormat temp;
        int units;
        std::string format;
        std::string firstRow;
    };
    // The first kept reading is sample 2, so absolute time is 10:15 plus 20 minutes, relative time
    // shows 20 and offset shows index 2. Byte 100 is 100 / 2 - 40 = 10 °C, 50 °F or raw 100, and
    // units 1 appends the unit text.
    const Case cases[] = {
        {TimeFormat::Absolute, TempFormat::Celsius, 0, "dd/mm/yyyy hh:nn", "12/03/2024 10:35,10"},
        {TimeFormat::Absolute, TempFormat::Celsius, 1, "yyyy-mm-dd",
         "2024-03-12,10\xC2\xB0"
         "C"},
        {TimeFormat::Relative, TempFormat::Fahrenheit, 0, "", "20,50"},
        {TimeFormat::Offset, TempFormat::Raw, 1, "", "2,100"},
    };
    for (const Case& c : cases) {
        ThermochronOptions o;
        o.timeFormat = c.time;
        o.tempFormat = c.temp;
        o.showUnits = c.units;
        // Raw values get an empty unit text, so units 1 adds nothing to them.
        o.unitText = c.temp == TempFormat::Raw ? ""
                                               : "\xC2\xB0"
                                                 "C";
        o.absoluteTimeFormat = c.format;
        LoadedResults loaded = loadFixture(b, o);
        const std::string text = loaded.exportText();
        // Skips the two heading lines; the position after the second CRLF is where the first
        // reading row starts.
        const std::size_t first = text.find("\r\n", text.find("\r\n") + 2) + 2;
        EXPECT_EQ(text.substr(first, text.find("\r\n", first) - first), c.firstRow);
        // Only the 2048 stored readings become rows, even though the mission count is 2050.
        EXPECT_EQ(loaded.table().rowCount(), 2048);
        // Exactly two heading lines and one line per reading.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 2048);
    }
}

TEST(ReadingsTable, CopyAndTrim) {
    // Bytes 80 to 88 convert to 0, 0.5 and so on up to 4, at 10-minute steps from 10:15.
    LoadedResults loaded = loadFixture(ds1921({80, 81, 82, 83, 84, 85, 86, 87, 88}));
    ReadingsTable table = loaded.table();
    ASSERT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.headerText(0), "When");
    EXPECT_EQ(table.headerText(1), "Reading");
    // Row 0 is the header and rows 1 onward are readings. Copied lines are joined by CRLF with
    // tabs between cells and no CRLF after the last line.
    EXPECT_EQ(table.copyText(0, 0, 1, 1), "When\tReading\r\n12/03/2024 10:15:00\t0");
    // Rows 2 to 3 hold bytes 81 and 82, which give 0.5 and 1.
    EXPECT_EQ(table.copyText(3, 1, 2, 1), "0.5\r\n1"); // any corner order
    // Row 50 clips to row 9 and column 7 to column 1, leaving only byte 88, which is 4.
    EXPECT_EQ(table.copyText(9, 1, 50, 7), "4");       // clipped to the table

    // Deleting after the last row or before row 0 removes nothing and returns false.
    EXPECT_FALSE(table.deleteAfter(9)); // the last row: nothing to do
    EXPECT_FALSE(table.deleteBefore(0));
    ASSERT_TRUE(table.deleteBefore(4)); // readings 4-9 become rows 1-6
    EXPECT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.gridCell(1, 1), "1.5");
    EXPECT_EQ(table.gridCell(6, 1), "4");
    // Keeps rows 1 and 2 (bytes 83 and 84, at 10:45 and 10:55) and drops the rest.
    ASSERT_TRUE(table.deleteAfter(2));
    EXPECT_EQ(table.copyAllText(), "When\tReading\r\n"
                                   "12/03/2024 10:45:00\t1.5\r\n"
                                   "12/03/2024 10:55:00\t2");
    // The record and the loaded table are untouched.
    EXPECT_EQ(loaded.table().rowCount(), 9);
    EXPECT_EQ(loaded.session().results().readingCount, 9);

    // Exporting the trimmed copy writes only its two remaining rows under the usual headings.
    EXPECT_EQ(exportText(table, nullptr), "Log Values\r\nReading , Values\r\n"
                                          "12/03/2024 10:45:00,1.5\r\n"
                                          "12/03/2024 10:55:00,2\r\n");
}

TEST(ReadingsTable, HumidityColumn) {
    LoadedResults loaded = loadFixture(ds1923());
    const ReadingsTable& table = loaded.table();
    ASSERT_EQ(table.columnCount(), 3);
    EXPECT_EQ(table.headerText(2), "%RH");
    // Selecting columns 0 to 2 includes the %RH header and both humidity values.
    EXPECT_EQ(table.copyText(0, 0, 2, 2), "When\tReading\t%RH\r\n"
                                          "12/03/2024 10:15:00\t41\t32.669\r\n"
                                          "12/03/2024 10:16:00\t41.5\t96.543");
}

TEST(ReadingsTable, IsFloat) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"12.5\xC2\xB0"
         "C",
         "12.5"},
        {"-3", "-3"},
        {"1.2.3", ""},
        {"4-5", "4"},
        {"12+7", "+7"},
        {"abc", ""},
        {".5", ".5"},
    };
    // isFloat returns number text found in its input, or an empty string. These cases fix its
    // result for trailing units, repeated points, inner signs and a leading point.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(isFloat(in), out) << in;
}

TEST(ReadingsTable, ReadingsToText) {
    const TextTable t = {
        {"d1", "d2"}, {"min1", "min2"}, {"h1", "h2"}, {"max1", "max2"}, {"hx1", "hx2"}};
    // Each inner list is a column, and each output row takes one value from every column it uses.
    // Mode 1 keeps the given order; mode 2 writes the first, fourth and second columns; mode 3
    // with true adds the third and fifth. The unlisted mode 7 writes only the line ends.
    EXPECT_EQ(readingsToText(t, 1, false),
              "d1\tmin1\th1\tmax1\thx1\r\nd2\tmin2\th2\tmax2\thx2\r\n");
    EXPECT_EQ(readingsToText(t, 2, false), "d1\tmax1\tmin1\r\nd2\tmax2\tmin2\r\n");
    EXPECT_EQ(readingsToText(t, 3, true), "d1\tmax1\tmin1\th1\thx1\r\nd2\tmax2\tmin2\th2\thx2\r\n");
    EXPECT_EQ(readingsToText(t, 7, true), "\r\n\r\n");
}

TEST(ReadingsTable, NumberTextMatchesTheModelFormatter) {
    const double values[] = {
        0,           -0.0004,  0.0005,    1.0005,           -2.5, 41.0625, 1e13,
        123456.7891, -99.9995, 0.1 + 0.2, 32.66897394136807};
    // appendNumber3 must produce exactly what formatNumber3 returns, including rounding at the
    // third decimal, tiny negatives, large magnitudes and binary fractions such as 0.1 + 0.2.
    for (double v : values) {
        std::string fast;
        appendNumber3(fast, v);
        EXPECT_EQ(fast, formatNumber3(v)) << v;
    }
}

// A table's readings keep their bytes in CSV, units and signs included; a cell that would start
// a formula is quoted as text; a text from outside is quoted whenever it starts like one.
TEST(CsvCells, FormulasNeverStartACell) {
    const struct {
        std::string cell;
        CsvCell kind;
        std::string written;
    } cases[] = {
        {"-4.5", CsvCell::TableCell, "-4.5"},
        {"+4.5", CsvCell::TableCell, "+4.5"},
        {"-1.25\xc2\xb0"
         "C",
         CsvCell::TableCell,
         "-1.25\xc2\xb0"
         "C"},
        {"-4.5 %RH", CsvCell::TableCell, "-4.5 %RH"},
        {"12/03/2024 10:15:00", CsvCell::TableCell, "12/03/2024 10:15:00"},
        {"=1+2", CsvCell::TableCell, "\"'=1+2\""},
        {"@SUM(A1)", CsvCell::TableCell, "\"'@SUM(A1)\""},
        {"-2+3+cmd|' /C calc'!A0", CsvCell::TableCell, "\"'-2+3+cmd|' /C calc'!A0\""},
        {"\t=1", CsvCell::TableCell, "\"'\t=1\""},
        {"-4.5", CsvCell::Text, "\"'-4.5\""},
        {"a,b", CsvCell::Text, "\"a,b\""},
        {"-", CsvCell::Text, "-"},
    };
    // Table cells that read as a number, even with a sign or unit, are written bare. A table cell
    // starting with =, @, a tab, or a sign followed by a non-number gets an apostrophe and quotes.
    // Text cells get that treatment for any leading sign, a lone - stays bare, and a comma forces
    // plain quoting.
    for (const auto& c : cases) {
        std::string out;
        appendCsvCell(out, c.cell, c.kind);
        EXPECT_EQ(out, c.written) << c.cell;
    }
}

TEST(Conversion, SummaryFilesAndFailures) {
    TempDir dir;
    ds1921({89, 90}).writeIn(dir, "one.sav");
    ds1921({91}).writeIn(dir, "TWO.SAV");
    test::writeFileText(dir.file("short.sav"), "not a results file");
    std::filesystem::create_directory(dir.file("folder.sav"));
    test::writeFileText(dir.file("notes.txt"), "x");

    // The list holds one.sav, TWO.SAV and short.sav: the extension matches in any letter case,
    // while the directory folder.sav and notes.txt are left out. short.sav is listed even though
    // it does not load.
    const auto files = resultsFilesIn(dir.path());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].filename(), "TWO.SAV");
    // Only the final extension is replaced; a name without one is left as it is.
    const struct {
        const char* file;
        const char* summary;
    } names[] = {
        {"a.sav.SAV", "a.sav.csv"},
        {"a.csv.sav", "a.csv.csv"},
        {"Fridge.SAVED.sav", "Fridge.SAVED.csv"},
        {"x.Sav", "x.csv"},
        {"/data/logs.save/x.sav", "/data/logs.save/x.csv"},
        {"/data/notes.sav.txt", "/data/notes.sav.txt"},
    };
    // Only a final .sav, in any letter case, becomes .csv. A directory ending in .save and a name
    // ending in .txt are left unchanged.
    for (const auto& n : names)
        EXPECT_EQ(summaryFileName(n.file), std::filesystem::path(n.summary)) << n.file;

    ThermochronOptions options;
    for (const auto& f : files) {
        const ConversionResult r = convertResultsFileToText(f, summaryFileName(f), options);
        // Each file converts to its summary name, and only short.sav fails.
        EXPECT_EQ(r.ok, f.filename() != "short.sav") << f;
    }
    // The file written on disk holds the same text that resultsFileToText returns.
    EXPECT_EQ(test::readFileText(dir.file("one.csv")),
              resultsFileToText(dir.file("one.sav"), options).text);
    // A failed conversion leaves no summary file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("short.csv")));
    const ConversionResult bad = resultsFileToText(dir.file("short.sav"), options);
    // 18 is the length of short.sav's text "not a results file".
    EXPECT_NE(bad.message.find("The selected file is the wrong size.:18"), std::string::npos);

    // An export that cannot be written reports and leaves nothing behind.
    const ConversionResult unwritable =
        convertResultsFileToText(dir.file("one.sav"), dir.file("missing/one.csv"), options);
    // The target directory does not exist, so the write fails and the result reports it.
    EXPECT_FALSE(unwritable.ok);
    EXPECT_NE(unwritable.message.find("Failed to write to file."), std::string::npos);

    // "To CSV": one entry per file that loads.
    EXPECT_EQ(bulkToCsvText(files, options), "\r\n" + files[0].string() +
                                                 "\x04"
                                                 "EA 000000123456 21\x04"
                                                 "DS1921G-F50\x04"
                                                 "Thermochron: General Full Range" +
                                                 "\r\n" + files[1].string() +
                                                 "\x04"
                                                 "EA 000000123456 21\x04"
                                                 "DS1921G-F50\x04"
                                                 "Thermochron: General Full Range");
}

// The ISO text of a humidity mission: seconds kept, humidity in its own column, a reading
// not logged or not a number an empty cell.
TEST(IsoReadingsText, HumidityColumnAndEmptyCells) {
    auto record = std::make_unique<ResultsRecord>();
    record->hasHumidity = true;
    record->readingCount = 3;
    auto time = [](int s) { return *encodeDateTime(CivilDateTime{2026, 12, 1, 8, 30, s, 0}); };
    // Each reading lists its time, then three fields that are zero here, then temperature and
    // humidity; the NaN humidity below prints as an empty cell.
    record->readings[0] = {time(5), 0, 0, 0, -18.07, 45.5};
    record->readings[1] = {time(15), 1, 0, 0, 4.1, std::nan("")};
    record->readings[2] = {time(25), 2, 0, 0, 0, 100};
    EXPECT_EQ(isoReadingsText(*record), "time,temperature_c,humidity_rh\n"
                                        "2026-12-01T08:30:05,-18.07,45.5\n"
                                        "2026-12-01T08:30:15,4.1,\n"
                                        "2026-12-01T08:30:25,0,100\n");
    record->temperatureLogged = false;
    // The header is 30 characters, so offset 30 is its newline. The 27 characters taken cover that
    // newline, the first row with an empty temperature cell, and that row's newline.
    EXPECT_EQ(isoReadingsText(*record).substr(30, 27), "\n2026-12-01T08:30:05,,45.5\n");
}

} // namespace
} // namespace fw
