// Report templates: the placeholders and sections filled, the row variables against the
// limits, the template chosen and the edited copy made before editing, the logo's size.
#include "report/report_template.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

using test::readFileText;
using test::TempDir;
using test::writeFileText;

// Each case fills one template with the same texts and no rows. The 300 by 100 logo becomes 200 by
// 66.67, which the img tag writes as 200 and 67.
TEST(ReportTemplate, NamedObjectsFilled) {
    ReportTexts texts;
    // The title holds <, & and >, so the cases show each of them escaped.
    texts.title = "03/05/2026 Fridge <A&B>";
    texts.app = "Printed by Frostwick";
    texts.web = "www.example.org";
    texts.details = "Serial\t41\nModel\tDS1922L";
    // A status text shaped like a placeholder shows that filled text is not filled again.
    texts.status = "Running {{Title}}";
    const ReportRows none;
    const LogoSize logo = reportLogoSize(300, 100);
    struct Case {
        const char* html;
        const char* body;
    } cases[] = {
        {"{{Title}}", "03/05/2026 Fridge &lt;A&amp;B&gt;"},
        {"{{ title }}", ""}, // names are exact words
        {"{{TITLE}}|{{App}}|{{web}}",
         "03/05/2026 Fridge &lt;A&amp;B&gt;|Printed by Frostwick|www.example.org"},
        {"{{Rich1}}", "Serial&nbsp;&nbsp;&nbsp;&nbsp;41<br>Model&nbsp;&nbsp;&nbsp;&nbsp;DS1922L"},
        // A text that looks like a placeholder stays text.
        {"{{Rich2}}", "Running &#123;&#123;Title}}"},
        {"<p>{{Logo}}</p>", "<p><img src=\"report-logo\" width=\"200\" height=\"67\"></p>"},
        {"{{Chart1}} {{Page}}/{{Pages}}", "{{Chart1}} {{Page}}/{{Pages}}"},
        {"a{{Unknown}}b", "ab"},
        {"a<!-- {{#Rows}} {{Title}} -->b", "ab"},
        {"{{Title", "{{Title"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillReportTemplate(c.html, texts, none, logo).body, c.body) << c.html;
    // Without a logo size, the Logo placeholder is replaced by nothing.
    EXPECT_EQ(fillReportTemplate("x{{Logo}}y", texts, none, std::nullopt).body, "xy");

    // A logger's text that names a section, a painter's placeholder or markup stays text.
    texts.title = "{{#Rows}}<i>{{Page}}{{/Rows}}";
    // Only the header band is checked. Its Title is escaped, with braces as &#123; and angle
    // brackets as entities, so a logger's text can open neither a section nor a placeholder.
    EXPECT_EQ(fillReportTemplate("{{#PageHeader}}{{Title}}{{/PageHeader}}{{Title}}", texts, none,
                                 std::nullopt)
                  .pageHeader,
              "&#123;&#123;#Rows}}&lt;i&gt;&#123;&#123;Page}}&#123;&#123;/Rows}}");
}

// Band names match regardless of case: {{#pagefooter}} opens the band that {{/PageFooter}} closes.
// Both bands are taken out of the body, and Page stays in the footer for the painter.
TEST(ReportTemplate, PageBandsAreTakenOut) {
    ReportTexts texts;
    texts.title = "Head";
    texts.app = "App";
    const FilledReport f =
        fillReportTemplate("{{#PageHeader}}<b>{{Title}}</b>{{/"
                           "PageHeader}}body{{#pagefooter}}{{App}} {{Page}}{{/PageFooter}}",
                           texts, {}, std::nullopt);
    EXPECT_EQ(f.pageHeader, "<b>Head</b>");
    EXPECT_EQ(f.pageFooter, "App {{Page}}");
    EXPECT_EQ(f.body, "body");
}

TEST(ReportTemplate, RowsRepeatWithTheirVariables) {
    // A daily table with extremes, row by row: day or time, highest temperature, lowest
    // humidity, lowest temperature, highest humidity.
    const std::vector<std::vector<std::string>> byRow = {{"01/Mar/26", "9", "", "2", ""},
                                                         {"  10:00:00", "8.5", "", "", ""},
                                                         {"  11:00:00", "", "", "-1", ""},
                                                         {"02/Mar/26", "5", "", "1", ""},
                                                         {"", "", "", "", ""}};
    // The table is filled column by column: table[c] holds column c of every row.
    TextTable table(5);
    for (const auto& row : byRow)
        for (std::size_t c = 0; c < 5; ++c)
            table[c].push_back(row[c]);
    // Limits are 0 and 8. Temperature reads column 1 and temperature2 reads column 3. Row one's 9
    // and row two's 8.5 exceed 8, giving alarm 1. Row three's -1 is below 0, giving -1. Row four's
    // 5 and 1 lie within, giving 0.
    ReportRows rows{&table, 0, 8, true, ReportShape::Daily};
    const char* html = "{{#Rows}}[{{DateTime}}|{{Temperature}}|{{temperature2}}|{{Color}}|"
                       "{{Alarm}}]{{/Rows}}";
    EXPECT_EQ(fillReportTemplate(html, {}, rows, std::nullopt).body,
              "[01/Mar/26|9|2|#ff0000|1]"
              "[  10:00:00|8.5||#ff0000|1]"
              "[  11:00:00||-1|#00ff00|-1]" // no maximum: the minimum gives the alarm
              "[02/Mar/26|5|1|#00ff00|0]"
              "[|||#00ff00|0]");
    // With col2Visible false, the second-column variables fill as empty.
    rows.col2Visible = false;
    EXPECT_EQ(fillReportTemplate("{{#Rows}}{{Temperature2}}{{Humidity2}}{{/Rows}}", {}, rows,
                                 std::nullopt)
                  .body,
              "");
}

TEST(ReportTemplate, VariablesCompareInTheTableUnit) {
    // A Fahrenheit table against limits in Fahrenheit (2 to 4 °C), cells with and without
    // the unit text.
    TextTable table = {{"t1", "t2", "t3"},
                       {"40.0\xC2\xB0"
                        "F",
                        "39.2", "32"},
                       {"55", "60", ""}};
    // Limits of 35.6 and 39.2 degrees Fahrenheit. The cells 40.0, 39.2 and 32 give 1, 0 and -1,
    // with a reading exactly at a limit counting as within.
    const ReportRows rows{&table, 35.6, 39.2, false, ReportShape::AllReadings};
    EXPECT_EQ(reportRowAlarm(rows, 0), 1);
    EXPECT_EQ(reportRowColour(rows, 0), 0x0000FFu);
    EXPECT_EQ(reportRowAlarm(rows, 1), 0); // at the limit
    EXPECT_EQ(reportRowAlarm(rows, 2), -1);
    EXPECT_EQ(reportRowColour(rows, 2), 0xFF0000u);
    // The unit text is stripped from the cell before it is returned.
    EXPECT_EQ(reportVariable("temperature", rows, 0), "40.0");
    EXPECT_EQ(reportVariable("HUMIDITY", rows, 1), "60");
    // Unknown names and rows past the table's end both give an empty string.
    EXPECT_EQ(reportVariable("Sensor", rows, 0), "");
    EXPECT_EQ(reportVariable("DateTime", rows, 7), ""); // past the end
}

// Column headings name the table's temperature unit, in the page bands and the body alike.
TEST(ReportTemplate, TemperatureUnitOfTheColumns) {
    const std::pair<TempFormat, std::string> cases[] = {{TempFormat::Celsius, "\xC2\xB0"
                                                                              "C"},
                                                        {TempFormat::Fahrenheit, "\xC2\xB0"
                                                                                 "F"},
                                                        {TempFormat::Raw, "counts"}};
    for (const auto& [unit, text] : cases) {
        ReportRows rows;
        rows.unit = unit;
        // TempUnit fills the band and the body alike. Raw readings show the word counts.
        const FilledReport filled = fillReportTemplate(
            "{{#PageHeader}}{{TempUnit}}{{/PageHeader}}<th>Temperature ({{TempUnit}})</th>", {},
            rows, std::nullopt);
        EXPECT_EQ(filled.body, "<th>Temperature (" + text + ")</th>");
        EXPECT_EQ(filled.pageHeader, text);
    }
}

TEST(ReportTemplate, SectionsByTableType) {
    const char* html = "{{#AllData}}A{{/AllData}}{{#Daily}}D{{/Daily}}"
                       "{{#Temperature2}}T{{/Temperature2}}{{#Humidity2}}H{{/Humidity2}}";
    ReportRows rows;
    // Default rows show only the AllData section. DailyExtremes counts as Daily, and with
    // col2Visible set the Temperature2 and Humidity2 sections show as well.
    EXPECT_EQ(fillReportTemplate(html, {}, rows, std::nullopt).body, "A");
    rows.type = ReportShape::DailyExtremes;
    rows.col2Visible = true;
    EXPECT_EQ(fillReportTemplate(html, {}, rows, std::nullopt).body, "DTH");
}

// Lookup order: the edited copy in the user folder first, then the base in the program folder.
// When neither exists, the path is empty and the error names the base file it looked for.
TEST(ReportTemplate, ChoosesTheEditedCopyThenTheBase) {
    TempDir program, user;
    const ReportFolders folders{program.path(), user.path()};
    const TemplateChoice missing = chooseReportTemplate(ReportTemplateKind::Readings, folders);
    EXPECT_TRUE(missing.path.empty());
    EXPECT_EQ(missing.error,
              "Report file not found: " + (program.path() / "Report_Readings.html").string());

    writeFileText(program.file("Report_Readings.html"), "base");
    EXPECT_EQ(chooseReportTemplate(ReportTemplateKind::Readings, folders).path,
              program.file("Report_Readings.html"));
    writeFileText(user.file("Report_Readings_Mod.html"), "mine");
    EXPECT_EQ(chooseReportTemplate(ReportTemplateKind::Readings, folders).path,
              user.file("Report_Readings_Mod.html"));
    // The humidity templates serve tables of three columns.
    EXPECT_EQ(readingsTemplateFor(3), ReportTemplateKind::ReadingsHumidity);
    EXPECT_EQ(graphTemplateFor(3), ReportTemplateKind::GraphHumidity);
    EXPECT_EQ(graphTemplateFor(2), ReportTemplateKind::Graph);
    EXPECT_EQ(reportTemplateFiles(ReportTemplateKind::AlarmsDetail).edited,
              "Report_Alarms_Detail_Mod.html");
}

TEST(ReportTemplate, EditedCopyMadeOnceFromTheBase) {
    TempDir program, user;
    // The folder sub does not exist beforehand; the copy is still made there.
    const ReportFolders folders{program.path(), user.path() / "sub"};
    writeFileText(program.file("Report_Graph.html"), "base");
    const EditedCopy first = prepareEditedCopy(ReportTemplateKind::Graph, folders);
    ASSERT_TRUE(first.ready) << first.message;
    EXPECT_EQ(first.path, user.path() / "sub" / "Report_Graph_Mod.html");
    EXPECT_EQ(readFileText(first.path), "base");
    // The user's edits are never overwritten by a later edit.
    writeFileText(first.path, "edited");
    writeFileText(program.file("Report_Graph.html"), "new base");
    EXPECT_TRUE(prepareEditedCopy(ReportTemplateKind::Graph, folders).ready);
    EXPECT_EQ(readFileText(first.path), "edited");
}

TEST(ReportTemplate, EditedCopyFailures) {
    TempDir program, user;
    // No base template.
    EditedCopy noBase =
        prepareEditedCopy(ReportTemplateKind::Alarms, {program.path(), user.path()});
    EXPECT_FALSE(noBase.ready);
    EXPECT_EQ(noBase.message, "Unable to duplicate the file for editing. Source file not found. "
                              "Source file name was to be:\n" +
                                  program.file("Report_Alarms.html").string());
    // A folder that cannot be written (a file stands where the folder should be).
    writeFileText(program.file("Report_Alarms.html"), "base");
    writeFileText(user.file("blocked"), "");
    // The user folder given here is the file blocked, so no copy can be written inside it.
    EditedCopy readOnly =
        prepareEditedCopy(ReportTemplateKind::Alarms, {program.path(), user.file("blocked")});
    EXPECT_FALSE(readOnly.ready);
    EXPECT_EQ(readOnly.message,
              "Unable to duplicate the file for editing. Directory is likely to be readonly. "
              "Destination file name was to be:\n" +
                  (user.file("blocked") / "Report_Alarms_Mod.html").string());
}

// Over twice as wide as high gives width 200. Otherwise, at least as wide as high gives width 120,
// and upright gives height 120, with the other side in proportion. For example, 150 by 100 gives
// 120 by 80, and 100 by 300 gives 40 by 120.
TEST(ReportTemplate, LogoSizes) {
    struct Case {
        int w, h;
        double width, height;
    } cases[] = {
        {300, 100, 200, 66.67},                       // wider than twice its height
        {201, 100, 200, 99.50}, {200, 100, 120, 60},  // exactly twice: wider than high
        {150, 100, 120, 80},    {100, 100, 120, 120}, // square
        {100, 300, 40, 120},                          // upright
        {0, 100, 0, 0},                               // no picture
    };
    for (const Case& c : cases) {
        const LogoSize s = reportLogoSize(c.w, c.h);
        EXPECT_NEAR(s.width, c.width, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(s.height, c.height, 0.01) << c.w << "x" << c.h;
    }
}

TEST(ReportTemplate, LogoFilesInOrder) {
    TempDir program;
    // With no picture in the folder, no logo is found.
    EXPECT_FALSE(findReportLogo(program.path()));
    writeFileText(program.file("nortessa.jpg"), "x");
    EXPECT_EQ(findReportLogo(program.path()), program.file("nortessa.jpg"));
    writeFileText(program.file("report.jpg"), "x");
    // Once report.jpg exists, it is chosen over the other picture.
    EXPECT_EQ(findReportLogo(program.path()), program.file("report.jpg"));
}

TEST(ReportTemplate, FixedReportsSplitLinesAtCarriageReturns) {
    // CR LF, a lone CR and a lone LF each end a line. The last line gets its br too.
    const std::string html =
        analysisReportHtml("Fridge 3", "Stage 1\r\n  Passed\rlast", "www.example.org", "now");
    EXPECT_NE(html.find("Analysis Report"), std::string::npos);
    EXPECT_NE(html.find("Stage 1<br>  Passed<br>last<br>"), std::string::npos);
    EXPECT_NE(html.find("Fridge 3<br>"), std::string::npos);
    // A logger's details text, the analysis report's description, ends its lines with LF.
    EXPECT_NE(analysisReportHtml("Identification\nSerial Number: 41", "", "www.example.org", "now")
                  .find("Identification<br>Serial Number: 41<br>"),
              std::string::npos);
    // The certificate is run through fillReportTemplate, so its web text and date arrive in the
    // page footer band rather than the body.
    const FilledReport cert = fillReportTemplate(
        calibrationCertificateHtml("a\rb", "www.example.org", "now"), {}, {}, std::nullopt);
    EXPECT_NE(cert.body.find("Calibration Certificate"), std::string::npos);
    EXPECT_NE(cert.body.find("NIST-traceable"), std::string::npos);
    EXPECT_NE(cert.pageFooter.find("www.example.org"), std::string::npos);
    EXPECT_NE(cert.pageFooter.find("now"), std::string::npos);
}

} // namespace
} // namespace fw
