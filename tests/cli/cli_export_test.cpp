// frostwick-cli export and convert, run as the built program.

#include "core/date_time.h"
#include "support/office_file_reader.h"
#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/conversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace fw {
namespace {

using test::ResultsFileBuilder;
using test::runProcess;
using test::TempDir;

// Runs the built program with the given arguments; it returns exit code, standard output and
// standard error.
test::ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), FW_CLI_PATH);
    return runProcess(args);
}

ResultsFileBuilder ds1921(const std::vector<uint8_t>& log) {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    auto& s = b.state();
    s.missionCount = s.lastMissionCount = static_cast<int32_t>(log.size());
    // A 5-minute rate starting at 23:55 puts the second reading at 00:00 on the next day, so
    // exports cross a date change.
    s.sampleRate = 5;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 12, 23, 55, 0, 0});
    b.log(log);
    // Every bin is zero except the last, at index 22, which holds 2. With default settings the
    // text export prints it as "4°C , 2".
    const uint16_t bins[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    b.histogram(bins);
    return b;
}

// Every test runs with its own user settings folder.
class CliExport : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps any earlier XDG_CONFIG_HOME so TearDown can put it back, or unset it if there was
        // none. Only the config folder is redirected here.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_CONFIG_HOME", settings_.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Writes frostwick/frostwick.ini under settings_ for the child process to read, creating the
    // folder first. The content uses \r\n line ends and a [FormControl] section.
    void writeSettings(const std::string& text) {
        std::filesystem::create_directories(settings_.file("frostwick"));
        test::writeFileText(settings_.file("frostwick/frostwick.ini"), text);
    }

    TempDir settings_;
    TempDir dir_;
    std::optional<std::string> saved_;
};

TEST_F(CliExport, WritesWhatTheExportWrites) {
    const std::string file = ds1921({88, 89}).writeIn(dir_, "m.sav").string();
    // The default export uses \r\n line ends and dd/mm/yyyy times. 88 and 89 read as 4 and 4.5 °C.
    const std::string expected = "Log Values\r\nReading , Values\r\n"
                                 "12/03/2024 23:55:00,4\r\n"
                                 "13/03/2024 00:00:00,4.5\r\n";
    const auto r = cli({"export", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    // With -o, the same bytes go to the file and nothing goes to standard output.
    const auto o = cli({"export", file, "-o", dir_.file("out.txt").string()});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(test::readFileText(dir_.file("out.txt")), expected);
}

// --iso: ISO 8601 times and °C for other programs, whatever the display unit; the default
// export stays as it was.
TEST_F(CliExport, IsoExportForOtherPrograms) {
    // The ISO export uses plain \n line ends and always gives °C with ISO times. The unit, units
    // and time flags leave it unchanged.
    const std::string file = ds1921({88, 89}).writeIn(dir_, "m.sav").string();
    const std::string expected = "time,temperature_c\n"
                                 "2024-03-12T23:55:00,4\n"
                                 "2024-03-13T00:00:00,4.5\n";
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--unit", "f"}, {"--units", "--time", "relative"}}) {
        std::vector<std::string> args = {"export", file, "--iso"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The number of extra arguments identifies which of the three cases failed.
        EXPECT_EQ(r.out, expected) << extra.size();
    }
    const auto o = cli({"export", "--iso", file, "-o", dir_.file("iso.csv").string()});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(test::readFileText(dir_.file("iso.csv")), expected);
    // --iso only writes text; asking for a workbook with it is a command-line error.
    EXPECT_EQ(
        cli({"export", file, "--iso", "--as", "xlsx", "-o", dir_.file("x").string()}).exitCode, 1);
}

TEST_F(CliExport, OptionsFromSettingsAndFlags) {
    const std::string file = ds1921({88, 89}).writeIn(dir_, "m.sav").string();
    writeSettings("[FormControl]\r\nOptTempFormat=2\r\nOptTimeFormat=2\r\nOptShowUnits=1\r\n"
                  "OptDisplayText=\r\nShowHistogram=1\r\nOptHistogramFormat=1\r\n");
    // With these settings the export prints the raw counts 88 and 89 and the reading numbers 0 and
    // 1. The histogram is on without any flag.
    EXPECT_EQ(cli({"export", file}).out, "Log Values\r\nReading , Values\r\n0,88\r\n1,89\r\n"
                                         "Histogram values\r\n88 , 10\r\n");
    // The flags override the settings: 4 °C × 1.8 + 32 = 39.2 °F and 4.5 °C gives 40.1 °F. The
    // relative times are 0 and 5 minutes.
    EXPECT_EQ(cli({"export", file, "--unit", "f", "--time", "relative"}).out,
              "Log Values\r\nReading , Values\r\n0,39.2\xC2\xB0"
              "F\r\n5,40.1\xC2\xB0"
              "F\r\nHistogram values\r\n39.2\xC2\xB0"
              "F , 10\r\n");
    writeSettings("[FormControl]\r\nOptShowUnits=0\r\n");
    // --units wins over OptShowUnits=0, and --format hh:nn cuts the times to hours and minutes,
    // such as 23:55.
    EXPECT_EQ(cli({"export", file, "--units", "--unit", "c", "--time", "absolute", "--format",
                   "hh:nn", "--histogram"})
                  .out,
              "Log Values\r\nReading , Values\r\n23:55,4\xC2\xB0"
              "C\r\n00:00,4.5\xC2\xB0"
              "C\r\nHistogram values\r\n4\xC2\xB0"
              "C , 2\r\n");
}

TEST_F(CliExport, ExitStatus) {
    const std::string good = ds1921({88}).writeIn(dir_, "good.sav").string();
    test::writeFileText(dir_.file("bad.sav"), "12345");
    const std::string out = dir_.file("never.txt").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err; // part of standard error
    };
    // Exit 1 is a command-line error and exit 2 is a file error. Each case gives part of the
    // expected message, which standard error must contain. bad.sav holds five bytes, and its
    // message ends in ":5".
    const Case cases[] = {
        {{"export"}, 1, "no results file"},
        {{"export", good, "--unit", "k"}, 1, "--unit takes"},
        {{"export", good, "--time"}, 1, "needs a value"},
        {{"export", good, "--frobnicate"}, 1, "unknown option"},
        {{"export", good, good}, 1, "one results file"},
        {{"export", dir_.file("bad.sav").string(), "-o", out},
         2,
         "The selected file is the wrong size.:5"},
        {{"export", dir_.file("none.sav").string(), "-o", out}, 2, "Failed to open the file."},
        {{"export", good, "-o", dir_.file("no/such/folder.txt").string()},
         2,
         "Failed to write to file."},
        {{"convert"}, 1, "no file or folder"},
        {{"convert", dir_.file("bad.sav").string()}, 2, "wrong size"},
    };
    for (const Case& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.back();
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // None of the failing runs may leave an output file behind: not never.txt, nor a bad.csv from
    // convert.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("bad.csv")));
}

TEST_F(CliExport, ConvertFoldersAndFiles) {
    ds1921({88}).writeIn(dir_, "a.sav");
    ds1921({89, 90}).writeIn(dir_, "B.SAV");
    test::writeFileText(dir_.file("c.sav"), "damaged");
    std::filesystem::create_directory(dir_.file("sub"));
    const auto single = ds1921({91}).writeIn(dir_, "sub/d.sav");

    // A folder and a single file can be given together. The damaged c.sav makes the exit 2, but
    // the others are still converted.
    const auto r = cli({"convert", dir_.path().string(), single.string()});
    EXPECT_EQ(r.exitCode, 2); // c.sav is reported, the others are converted
    EXPECT_NE(r.err.find("c.sav"), std::string::npos);
    // Names are printed in byte order, so "B.csv" comes before "a.csv", and the file given by
    // itself follows the folder's files.
    EXPECT_EQ(r.out, dir_.file("B.csv").string() + "\n" + dir_.file("a.csv").string() + "\n" +
                         dir_.file("sub/d.csv").string() + "\n");
    // Each converted CSV must equal what export writes to standard output for the same file.
    for (const char* name : {"a", "B", "sub/d"}) {
        const std::string sav =
            dir_.file(std::string(name) + (name[0] == 'B' ? ".SAV" : ".sav")).string();
        EXPECT_EQ(test::readFileText(dir_.file(std::string(name) + ".csv")),
                  cli({"export", sav}).out)
            << name;
    }
    // The .SAV extension is matched whatever its case, and the CSV keeps the stem "B" with a
    // lower-case .csv. No CSV appears for the damaged c.sav.
    EXPECT_EQ(dir_.entries(),
              (std::vector<std::string>{"B.SAV", "B.csv", "a.csv", "a.sav", "c.sav", "sub"}));
}

TEST_F(CliExport, InfoShowsDetailsAndStatus) {
    auto b = ds1921({88});
    // User page 0 holds the description that info prints.
    b.userPage(0, "Fridge 3");
    const std::string file = b.writeIn(dir_, "m.sav").string();
    const auto r = cli({"info", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Description:\tFridge 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Sample rate:\t5 minute(s)\n"), std::string::npos) << r.out;
    const auto j = cli({"info", file, "--json"});
    // In the JSON output, the details text starts with an "Identification" line and a blank line,
    // escaped as \n\n.
    EXPECT_NE(j.out.find("\"details\":\"Identification\\n\\n"), std::string::npos) << j.out;
}

// A DS1921 mission across midnight with readings at and beyond the limits 0 and 10 °C.
ResultsFileBuilder limitsMission() {
    auto b = ds1921({88, 100, 101, 80, 79, 90}); // 4, 10, 10.5, 0, -0.5, 5 °C
    // 100 / 2 - 40 = 10 °C and 80 / 2 - 40 = 0 °C. So 10 and 0 °C sit exactly at the limits, while
    // 10.5 and -0.5 °C are beyond them.
    b.state().highThreshold = 100;
    b.state().lowThreshold = 80;
    return b;
}

// The paragraphs of an .odt's content.xml, bold ones marked with '*', tabs as '\t'.
std::vector<std::string> odtParagraphs(const std::filesystem::path& file) {
    // A file without content.xml yields an empty string and so no paragraphs.
    const std::string xml = test::zipEntry(file, "content.xml").value_or("");
    std::vector<std::string> boldStyles;
    // First collects the names of styles whose text properties set a bold font weight.
    static const std::regex style(
        "<style:style style:name=\"(\\w+)\"[^>]*>\\s*<style:text-properties[^>]*"
        "fo:font-weight=\"bold\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), style);
         it != std::sregex_iterator(); ++it)
        boldStyles.push_back((*it)[1]);
    std::vector<std::string> paragraphs;
    // Only text inside spans is kept; any text between spans in a paragraph is dropped.
    static const std::regex paragraph("<text:p[^>]*>(.*?)</text:p>");
    static const std::regex span("<text:span text:style-name=\"(\\w+)\">(.*?)</text:span>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), paragraph);
         it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[1];
        std::string text;
        bool bold = false;
        for (auto jt = std::sregex_iterator(body.begin(), body.end(), span);
             jt != std::sregex_iterator(); ++jt) {
            // Once any span in the paragraph uses a bold style, the whole paragraph is marked
            // bold.
            bold = bold || std::find(boldStyles.begin(), boldStyles.end(), (*jt)[1].str()) !=
                               boldStyles.end();
            text += std::regex_replace((*jt)[2].str(), std::regex("<text:tab/>"), "\t");
        }
        // A bold paragraph is prefixed with '*' so a whole line can be compared as one string.
        paragraphs.push_back((bold ? "*" : "") + text);
    }
    return paragraphs;
}

TEST_F(CliExport, WordDocumentBoldsTheReadingsAtTheLimits) {
    const std::string file = limitsMission().writeIn(dir_, "m.sav").string();
    const auto out = dir_.file("m.odt");
    const auto r = cli({"export", file, "-o", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto paragraphs = odtParagraphs(out);
    ASSERT_GE(paragraphs.size(), 6U);
    // The readings at the limits (10 and 0 °C) and beyond them (10.5 and -0.5 °C) are bold. 4 and
    // 5 °C are not.
    EXPECT_EQ(std::vector<std::string>(paragraphs.end() - 6, paragraphs.end()),
              (std::vector<std::string>{"12/03/2024 23:55:00\t4", "*13/03/2024 00:00:00\t10",
                                        "*13/03/2024 00:05:00\t10.5", "*13/03/2024 00:10:00\t0",
                                        "*13/03/2024 00:15:00\t-0.5", "13/03/2024 00:20:00\t5"}));
    // The column heading comes directly before the six readings.
    EXPECT_EQ(paragraphs[paragraphs.size() - 7], "Reading\tValues");
}

// A DS1922/DS1923 keeps no histogram: the readings are counted into the DS1921's 2 °C bins,
// in the text export and the word-processor document alike, under a heading that says so.
TEST_F(CliExport, HistogramOfALoggerWithoutOneIsCountedFromTheReadings) {
    auto b = ResultsFileBuilder::forModel(model::DS1922L);
    // Per its comment, the byte written here selects one-byte samples of count / 2 - 41 °C. So 81,
    // 84, 85 and 90 give -0.5, 1, 1.5 and 4 °C.
    b.device(0x213, {0x00}); // one-byte temperature samples: count / 2 - 41 °C
    b.big().missionCount = 4;
    b.big().sampleRate = 10;
    b.big().missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 12, 8, 0, 0, 0});
    b.log({81, 84, 85, 90}); // -0.5, 1, 1.5, 4 °C
    const std::string file = b.writeIn(dir_, "m.sav").string();
    const std::string heading = "Histogram values (counted from the readings, in bins of 2 \xC2\xB0"
                                "C as a DS1921 keeps them)";

    const auto csv = cli({"export", file, "--histogram"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // Bins are labelled by their lower edge. -0.5 falls in -2, 1 and 1.5 fall in 0, and 4 falls in
    // 4. The empty bin at 2 is left out.
    EXPECT_NE(csv.out.find(heading + "\r\n-2 , 1\r\n0 , 2\r\n4 , 1\r\n"), std::string::npos)
        << csv.out;

    const auto out = dir_.file("m.odt");
    const auto r = cli({"export", file, "-o", out.string(), "--histogram"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto paragraphs = odtParagraphs(out);
    ASSERT_GE(paragraphs.size(), 5U);
    // In the document the heading, the column titles and every histogram row are bold.
    EXPECT_EQ(
        std::vector<std::string>(paragraphs.end() - 5, paragraphs.end()),
        (std::vector<std::string>{"*" + heading, "*Reading\tValues", "*-2\t1", "*0\t2", "*4\t1"}));
}

// Each run is a process of its own (a hash seed of its own, another clock): the document is
// the same bytes all the same.
TEST_F(CliExport, WordDocumentIsTheSameBytesEveryTime) {
    const std::string file = limitsMission().writeIn(dir_, "m.sav").string();
    std::vector<std::string> documents;
    // Three separate runs must produce byte-identical documents.
    for (const char* name : {"a.odt", "b.odt", "c.odt"}) {
        ASSERT_EQ(cli({"export", file, "-o", dir_.file(name).string()}).exitCode, 0);
        documents.push_back(test::readFileText(dir_.file(name)));
    }
    // Checks that the document is not empty, so three empty outputs cannot pass as equal.
    EXPECT_FALSE(documents[0].empty());
    EXPECT_EQ(documents[1], documents[0]);
    EXPECT_EQ(documents[2], documents[0]);
}

TEST_F(CliExport, WorkbookShapesAndKinds) {
    const std::string file = limitsMission().writeIn(dir_, "m.sav").string();
    const auto out = dir_.file("m.xlsx");
    const auto r = cli({"export", file, "-o", out.string(), "--shape", "extremes", "--histogram"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto log = test::worksheetCells(out, "xl/worksheets/sheet1.xml");
    // Day 12 (4), then day 13 (-0.5 to 10.5) and its two readings beyond the limits.
    EXPECT_EQ(log.at("A1").text, "Date");
    // Row 2 is day 12 with its single 4 °C reading. Row 3 holds day 13's minimum and maximum.
    EXPECT_EQ(log.at("B2").text, "4");
    EXPECT_EQ(log.at("B3").text, "-0.5");
    EXPECT_EQ(log.at("C3").text, "10.5");
    EXPECT_EQ(log.at("C4").text, "10.5");
    EXPECT_EQ(log.at("B5").text, "-0.5");
    // Only the readings beyond the limits follow, at 00:05 and 00:15. The readings exactly at 10
    // and 0 °C add no rows, so there is no row 6.
    EXPECT_EQ(log.count("A6"), 0U);
    // The time in A4 is stored as a number, not as text.
    EXPECT_TRUE(log.at("A4").isNumber);
    const auto histogram = test::worksheetCells(out, "xl/worksheets/sheet2.xml");
    EXPECT_EQ(histogram.at("B2").text, "2");

    // --as names the kind for the standard output; csv stays the text export.
    const auto piped = cli({"export", file, "--as", "xlsx"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    // An xlsx file is a zip archive, so it starts with "PK".
    EXPECT_EQ(piped.out.substr(0, 2), "PK");
    EXPECT_EQ(cli({"export", file, "--as", "csv"}).out, cli({"export", file}).out);
    // An output name ending in .csv gives the same text export as standard output.
    ASSERT_EQ(cli({"export", file, "-o", dir_.file("m.csv").string()}).exitCode, 0);
    EXPECT_EQ(test::readFileText(dir_.file("m.csv")), cli({"export", file}).out);

    // Rejected: a pdf kind, an unknown shape, a daily shape for the text export or for odt, and
    // --as with no value. Each must exit 1 and explain on standard error.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--as", "pdf"},
                                                {"--shape", "weekly"},
                                                {"--shape", "daily"},
                                                {"--as", "odt", "--shape", "daily"},
                                                {"--as"}}) {
        std::vector<std::string> args = {"export", file};
        args.insert(args.end(), bad.begin(), bad.end());
        const auto b = cli(args);
        EXPECT_EQ(b.exitCode, 1) << bad[0];
        EXPECT_FALSE(b.err.empty());
    }
}

TEST_F(CliExport, DailyTable) {
    const std::string file = limitsMission().writeIn(dir_, "m.sav").string();
    const auto r = cli({"daily", file, "--extremes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each day line gives the minimum and maximum. An indented line follows for each reading
    // beyond the limits, in the minimum or maximum column. The 10 and 0 °C readings sit exactly at
    // the limits and are not listed.
    EXPECT_EQ(r.out, "12/Mar/24\t4\t4\r\n13/Mar/24\t-0.5\t10.5\r\n  00:05:00\t\t10.5\r\n"
                     "  00:15:00\t-0.5\t\r\n");
    // Numbers under named keys; no humidity keys for a logger without humidity.
    EXPECT_EQ(cli({"daily", file, "--json"}).out,
              "[\n {\"date\":\"2024-03-12\",\"min_c\":4,\"max_c\":4},\n"
              " {\"date\":\"2024-03-13\",\"min_c\":-0.5,\"max_c\":10.5}\n]\n");
    // With --extremes every day gets an "extremes" array, which is empty for day 12.
    EXPECT_EQ(cli({"daily", file, "--json", "--extremes"}).out,
              "[\n {\"date\":\"2024-03-12\",\"min_c\":4,\"max_c\":4,\"extremes\":[]},\n"
              " {\"date\":\"2024-03-13\",\"min_c\":-0.5,\"max_c\":10.5,\"extremes\":"
              "[{\"time\":\"2024-03-13T00:05:00\",\"value_c\":10.5}, "
              "{\"time\":\"2024-03-13T00:15:00\",\"value_c\":-0.5}]}\n]\n");
    // The daily command has no weekly option, so it is a command-line error.
    EXPECT_EQ(cli({"daily", file, "--weekly"}).exitCode, 1);
}

} // namespace
} // namespace fw
