// Printed reports: long tables across pages (every reading once, in order, the heading and
// the table's header row on every page), details and graph followed by the table in one
// document, the window's Print flow and its warnings, and the report configuration window's
// edited copies. The pages are read back with pdftotext and looked at as PNGs (pdftoppm).
#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/report_config_window.h"
#include "chart/log_chart.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"
#include "qt_test_app.h"
#include "report/report_job.h"
#include "screenshots.h"
#include "support/run_process.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <regex>

namespace fw::app {
namespace {

using test::readFileText;
using test::runProcess;
using test::TempDir;

// Shipped report templates in the source tree. Jobs and windows below list this folder first,
// ahead of a per-test user folder.
const std::filesystem::path kTemplates = std::filesystem::path(FW_SOURCE_DIR) / "data" / "reports";

// `count` readings ten minutes apart, from 2.00 °C up by 0.01.
ReadingsTable readings(int count) {
    // Each row is a time and a value, in the two columns named below.
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < count; ++i) {
        char time[32], value[16];
        // For index i the day is 1 + i/144 (144 ten-minute readings a day), the hour (i%144)/6 and
        // the minute (i%6)*10. For example, i = 150 gives "02/03/2024 01:00:00" with value 3.50,
        // and 400 readings run into 3 March and end at 5.99.
        std::snprintf(time, sizeof time, "%02d/03/2024 %02d:%02d:00", 1 + i / 144, i % 144 / 6,
                      i % 6 * 10);
        std::snprintf(value, sizeof value, "%.2f", 2 + i * 0.01);
        rows.push_back({time, value});
    }
    ReadingsTable table;
    // "Date/Time" is the header row the long-table test expects on every page.
    table.assign({"Date/Time", "Temperature"}, std::move(rows));
    return table;
}

// Builds a table-only job over `table`, which is held by pointer, so the table must outlive the
// job and the report built from it. Templates are looked for in the shipped folder, then in
// `user`.
chart::ReportJob tableJob(const ReadingsTable& table, const std::filesystem::path& user) {
    chart::ReportJob job;
    job.content = chart::ReportContent::Table;
    job.table = &table;
    job.options.absoluteTimeFormat = "dd/mm/yyyy hh:nn:ss";
    // Limits of 2.5 and 4 lie inside the range of values, which start at 2.00, so readings fall on
    // both sides of them.
    job.low = 2.5;
    job.high = 4;
    job.folders = {kTemplates, user};
    // The test searches every printed page for this marker to prove that the heading repeats.
    job.texts.title = "HEADING-X Fridge 7";
    job.texts.app = "Printed by Frostwick";
    job.texts.web = "www.example.org";
    // Each entry is a tab-separated label and value; the combined test finds "Serial number" and
    // "Mission" on its first page.
    job.texts.details = "Serial number\t5A0000000123AB41";
    job.texts.status = "Mission\tStopped";
    return job;
}

// The text of each page of a PDF (pdftotext -layout).
std::vector<std::string> pdfPages(const std::filesystem::path& pdf) {
    // -layout keeps each printed row on one line, so a reading's time and value come out side by
    // side for the regex the test uses.
    const auto r = runProcess({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> pages;
    std::string_view rest = r.out;
    // pdftotext ends every page with a form feed, so the text after the last one is empty and the
    // loop stops there. A chunk with no form feed after it is taken whole.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\f');
        pages.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return pages;
}

// The pages as PNGs in the screenshots folder: name-1.png, name-2.png, ...
void savePages(const std::filesystem::path& pdf, const std::string& name, int last) {
    const std::string out = (test::screenshotFolder() + "/").toStdString() + name;
    // -r 60 keeps the pictures small, and -f 1 -l last limits them to pages 1 to `last`. pdftoppm
    // adds the page number and .png to the `out` prefix.
    const auto r = runProcess({"/usr/bin/pdftoppm", "-png", "-r", "60", "-f", "1", "-l",
                               std::to_string(last), pdf.string(), out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

class ReportPrintTest : public ::testing::Test {
protected:
    // The Qt application must exist before any chart or document is made; `tmp_` gives each test a
    // fresh folder.
    void SetUp() override { test::qtApp(); }
    TempDir tmp_;
};

TEST_F(ReportPrintTest, LongTableBreaksAcrossPagesWithItsHeaderRepeated) {
    const ReadingsTable table = readings(400);
    chart::ReportDocument document;
    std::string error;
    // No chart is passed, because the job asks for the table only.
    ASSERT_TRUE(chart::buildReport(tableJob(table, tmp_.path()), nullptr, document, error))
        << error;
    // More than three pages means the readings must survive at least three page breaks.
    ASSERT_GT(document.pageCount(), 3);
    ASSERT_TRUE(document.writePdf(tmp_.file("table.pdf"), error)) << error;
    savePages(tmp_.file("table.pdf"), "report_table", 2);

    const auto pages = pdfPages(tmp_.file("table.pdf"));
    // Checks that splitting on form feeds found exactly the pages the document laid out.
    ASSERT_EQ(static_cast<int>(pages.size()), document.pageCount());
    // Captures the time and value of each printed reading. A reading that is cut or repeated at a
    // page break shows up as a missing or extra match.
    const std::regex reading(R"((\d\d/03/2024 \d\d:\d\d:00)\s+(\d+\.\d\d))");
    std::vector<std::string> seen;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::string& page = pages[p];
        EXPECT_NE(page.find("HEADING-X Fridge 7"), std::string::npos) << "page " << p + 1;
        EXPECT_NE(page.find("Date/Time"), std::string::npos) << "page " << p + 1;
        const std::string number =
            "Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size());
        EXPECT_NE(page.find(number), std::string::npos) << number;
        for (auto m = std::sregex_iterator(page.begin(), page.end(), reading);
             m != std::sregex_iterator(); ++m)
            seen.push_back((*m)[1].str() + " " + (*m)[2].str());
    }
    // The expected list is built from the table's own cells, in row order, in the same "time
    // value" form as `seen`.
    std::vector<std::string> expected;
    for (int r = 0; r < table.rowCount(); ++r)
        expected.push_back(std::string(table.cell(r, 0)) + " " + std::string(table.cell(r, 1)));
    EXPECT_EQ(seen, expected); // every reading once, in order
}

TEST_F(ReportPrintTest, DetailsAndGraphThenTheDailyTableInOneDocument) {
    const ReadingsTable table = readings(300);
    chart::ReportJob job = tableJob(table, tmp_.path());
    // Both puts details and graph first and the table after; Daily asks for the per-day table
    // instead of one row per reading.
    job.content = chart::ReportContent::Both;
    job.tableType = ReportShape::Daily;
    chart::LogChart chart;
    chart.resize(800, 500);
    GraphData data;
    // Gives 300 points, one per index, rising like the table's values.
    for (int i = 0; i < 300; ++i) {
        data.x.push_back(i);
        data.y.push_back(2 + i * 0.01);
    }
    data.timeFormat = TimeFormat::Offset;
    chart.setGraph(data, 2.5, 4, 2.5, 4);
    chart.setPointColours(std::vector<PointColour>(300, PointColour::Normal));
    chart::ReportDocument document;
    std::string error;
    ASSERT_TRUE(chart::buildReport(job, &chart, document, error)) << error;
    ASSERT_TRUE(document.writePdf(tmp_.file("both.pdf"), error)) << error;
    savePages(tmp_.file("both.pdf"), "report_graph_table", 2);
    const auto pages = pdfPages(tmp_.file("both.pdf"));
    // Page 1 holds the details and graph and page 2 the daily table. The 300 readings span three
    // days, and their daily table fits on that one page.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Serial number"), std::string::npos);
    EXPECT_NE(pages[0].find("Mission"), std::string::npos);
    EXPECT_NE(pages[1].find("Maximum"), std::string::npos); // the daily table's heading
    EXPECT_NE(pages[1].find("01/Mar/24"), std::string::npos);
    EXPECT_NE(pages[1].find("Page 2 of 2"), std::string::npos);
    // The chart is vector graphics: no image in the PDF without a logo.
    const auto images = runProcess({"/usr/bin/pdfimages", "-list", tmp_.file("both.pdf").string()});
    // pdfimages -list prints a two-line header (column names and a rule) and one line per image,
    // so exactly two lines means no images.
    EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 2) << images.out;
}

TEST_F(ReportPrintTest, MissingTemplateIsNamed) {
    const ReadingsTable table = readings(3);
    chart::ReportJob job = tableJob(table, tmp_.path());
    // Both folders are now the empty temporary folder, so the template cannot be found anywhere.
    job.folders.program = tmp_.path();
    chart::ReportDocument document;
    std::string error;
    EXPECT_FALSE(chart::buildReport(job, nullptr, document, error));
    // The message names the full path that was looked for.
    EXPECT_EQ(error, "Report file not found: " + tmp_.file("Report_Readings.html").string());
    // A failed build leaves the document with nothing in it.
    EXPECT_TRUE(document.empty());
}

class MainPrintTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        test::qtApp();
        settings_->setValue("FormControl", "ThePort", "-1");
    }
    std::unique_ptr<MainWindow> window() {
        MainWindowEnvironment env = environment();
        // Instead of showing the report, records its page count and writes it to shown.pdf so the
        // pages can be read back. Any write failure is kept in `error_`.
        env.showReport = [this](chart::ReportDocument& report) {
            pages_.push_back(report.pageCount());
            report.writePdf(tmp_.file("shown.pdf"), error_);
        };
        auto w = std::make_unique<MainWindow>("Frostwick", std::move(env));
        // Points the window at the shipped templates; the first test later repoints it to an empty
        // folder.
        test::MainWindowPeer::reportFolder(*w) = QString::fromStdString(kTemplates.string());
        return w;
    }
    std::vector<int> pages_;
    std::string error_;
};

TEST_F(MainPrintTest, PrintMenuShowsTheChosenReport) {
    auto w = window();
    w->files().reloadFile(
        QString::fromStdString(test::withDescription("Fridge 7").writeIn(tmp_, "m.sav").string()));
    QMenu* print = w->menuBar()->findChild<QMenu*>("Print1");
    ASSERT_TRUE(print);
    print->actions()[2]->trigger(); // "All": details and graph, then the readings
    EXPECT_TRUE(pages_.empty()) << "laid out on the report thread, shown when ready";
    // Lets the report thread finish and the ready report reach showReport.
    test::MainWindowPeer::settle(*w);
    ASSERT_EQ(pages_.size(), 1u);
    // The combo box follows the menu entry that was chosen, which is index 2 like the action.
    EXPECT_EQ(w->findChild<QComboBox*>("ShowInReport")->currentIndex(), 2);
    // Today's date in the system locale's short format, which is how the printed heading is
    // expected to show it.
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_EQ(w->findChild<QLineEdit*>("HeadingTxt")->text(), "<DATE>")
        << "the heading stays the day of each print";
    const auto pages = pdfPages(tmp_.file("shown.pdf"));
    // The page count the window reported must equal the number of pages in the written PDF.
    ASSERT_EQ(static_cast<int>(pages.size()), pages_[0]);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_NE(pages[0].find((today + " Fridge 7").toStdString()), std::string::npos);
    // The readings table comes last, after the details and graph.
    EXPECT_NE(pages.back().find("Date/Time"), std::string::npos);
    EXPECT_NE(pages[0].find("Printed by Frostwick"), std::string::npos);

    // Without the template: the warning, no report.
    test::MainWindowPeer::reportFolder(*w) = QString::fromStdString(tmp_.path().string());
    // This print fails for want of its template, so `pages_` stays at one entry and the last
    // message names the file.
    print->actions()[1]->trigger();
    test::MainWindowPeer::settle(*w);
    EXPECT_EQ(pages_.size(), 1u);
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_TRUE(texts().back().startsWith("Report file not found: "));
}

TEST_F(MainPrintTest, AnalysisReportAndCertificate) {
    auto w = window();
    // Laid out on the report thread, shown when ready, the status line saying so.
    w->showAnalysisReport("Cooling check", "Stage 1\r\n  Reached 3.0\r\nPassed");
    EXPECT_TRUE(pages_.empty());
    // Before settling, the report is still being laid out.
    EXPECT_EQ(test::ui(*w).statusText->text(), "Status: Preparing the report...");
    test::MainWindowPeer::settle(*w);
    EXPECT_EQ(test::ui(*w).statusText->text(), "Status: The report is ready.");
    ASSERT_EQ(pages_.size(), 1u);
    auto pages = pdfPages(tmp_.file("shown.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    for (const char* text : {"Analysis Report", "Cooling check", "Reached 3.0", "Passed"})
        EXPECT_NE(pages[0].find(text), std::string::npos) << text;

    // A DS1922L whose factory calibration checks out: its certificate, the same way.
    auto b = test::ResultsFileBuilder::forModel(model::DS1922L);
    b.registration("670000000123AB41");
    b.device(0x0240, {122, 0, 123, 0, 202, 0, 202, 128}); // R2 20, C2 20.5, R3 60, C3 60.25
    b.device(0x01C0, {0x1A, 0x09, 0x45, 0x01, 0x13});
    b.big().sampleRate = 30;
    b.big().conversion12Bit = true;
    // Loading this file is what makes the certificate button show.
    w->files().reloadFile(QString::fromStdString(b.writeIn(tmp_, "cal.sav").string()));
    auto* certificate = w->findChild<QPushButton*>("CalibrationCertificateBtn");
    ASSERT_TRUE(certificate);
    ASSERT_FALSE(certificate->isHidden());
    certificate->click();
    // The click only starts the layout; the page count arrives after settling.
    EXPECT_EQ(pages_.size(), 1u);
    test::MainWindowPeer::settle(*w);
    ASSERT_EQ(pages_.size(), 2u);
    // The second report has overwritten shown.pdf.
    pages = pdfPages(tmp_.file("shown.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    for (const char* text : {"Calibration Certificate", "Original Calibration Data"})
        EXPECT_NE(pages[0].find(text), std::string::npos) << text;
}

TEST(ReportConfigWindowTest, EditorWorksOnTheEditedCopy) {
    test::qtApp();
    TempDir user;
    // The folder pair lists the shipped templates first, then the user folder that receives edited
    // copies.
    ReportConfigWindow window({kTemplates, user.path()});
    QStringList told;
    // Messages are collected instead of shown. The lambda holds `told` by reference, so the copy
    // given to `broken` adds to the same list.
    window.message = [&](QMessageBox::Icon, const QString& text) { told << text; };
    // Opening a template for editing copies the shipped file byte for byte into the user folder,
    // under the _Mod name.
    TemplateEditor* editor = window.editTemplate(ReportTemplateKind::Readings);
    ASSERT_TRUE(editor);
    EXPECT_EQ(readFileText(user.file("Report_Readings_Mod.html")),
              readFileText(kTemplates / "Report_Readings.html"));
    // The preview shows the sample rows.
    EXPECT_TRUE(editor->preview()->toPlainText().contains("01/01/2026 10:10:00"));
    editor->resize(1100, 600);
    editor->grab().save(test::screenshotFolder() + "/report_template_editor.png");
    window.grab().save(test::screenshotFolder() + "/report_configuration.png");
    // Only the editor's source text changes here; the file on disk keeps the copy until save.
    editor->source()->setPlainText("<p>{{Title}} mine</p>");
    ASSERT_TRUE(editor->save());
    EXPECT_EQ(readFileText(user.file("Report_Readings_Mod.html")), "<p>{{Title}} mine</p>");
    // Puts the shipped template back into the source editor without writing the file.
    editor->resetToBase();
    EXPECT_TRUE(editor->source()->toPlainText().contains("{{#Rows}}"));
    // Saved only by "Save".
    EXPECT_EQ(readFileText(user.file("Report_Readings_Mod.html")), "<p>{{Title}} mine</p>");

    // The shipped folder now points at a folder that does not exist, so there is nothing to copy.
    ReportConfigWindow broken({user.path() / "none", user.path()});
    broken.message = window.message;
    EXPECT_FALSE(broken.editTemplate(ReportTemplateKind::Alarms));
    // Exactly one message in all also shows that the first window raised none.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(
        told[0].startsWith("Unable to duplicate the file for editing. Source file not found."));
}

} // namespace
} // namespace fw::app
