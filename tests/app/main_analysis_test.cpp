// The time analysis and the 6D Listeria check run from the Log tab into the status pane.

#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"
#include "screenshots.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

using test::ResultsFileBuilder;
using test::ui;

// Each test builds its own MainWindow from the fixture's environment, and SetUp runs first, so
// these settings are already stored when the window reads them at construction.
class MainAnalysisTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        settings_->setValue("FormControl", "ThePort", "-1");
        test::setCookingProfile(*settings_);
    }
    // Finds a button by object name among the Log tab graph panel's children. It returns null when
    // no child has that name, which is why the first test asserts on the lookup before clicking.
    static QPushButton* button(MainWindow& w, const char* name) {
        return ui(w).logGraph->findChild<QPushButton*>(name);
    }
};

TEST_F(MainAnalysisTest, ButtonsRunTheChecksIntoTheStatusPane) {
    MainWindowEnvironment env = environment();
    int optionsShown = 0;
    // Counts calls to the environment's showOptions hook, so the Configure check at the end can
    // require exactly one call.
    env.showOptions = [&] { ++optionsShown; };
    MainWindow w("Frostwick", env);
    w.resize(1366, 768);
    w.show();
    w.files().reloadFile(
        QString::fromStdString(test::cookingMission().writeIn(tmp_, "oven.sav").string()));
    QApplication::processEvents();
    // Keeps the status text shown after loading. The analysis is expected to be appended after it,
    // so later checks strip this prefix to get the report alone.
    const QString status = ui(w).resultsTxt->toPlainText();
    ASSERT_FALSE(status.isEmpty());

    ui(w).tabControl->setCurrentWidget(ui(w).logTab);
    ASSERT_TRUE(button(w, "btnRunTimeAnalysis"));
    auto* toolbar = ui(w).logGraph->findChild<QTabWidget*>("GraphToolbar");
    // Switches the graph toolbar to its TestsPage so the screenshot saved next shows the analysis
    // buttons.
    toolbar->setCurrentWidget(toolbar->findChild<QWidget*>("TestsPage"));
    QApplication::processEvents();
    const QString buttons = test::screenshotFolder() + "/main_time_analysis_buttons.png";
    EXPECT_TRUE(w.grab().save(buttons)) << buttons.toStdString();
    button(w, "btnRunTimeAnalysis")->click();
    EXPECT_EQ(ui(w).tabControl->currentWidget(), ui(w).detailsTab);
    QString pane = ui(w).resultsTxt->toPlainText();
    EXPECT_TRUE(pane.startsWith(status)) << pane.toStdString();
    // mid(status.size()) drops the earlier status. For example, if status is 120 characters long,
    // report begins at the pane's character 120.
    const QString report = pane.mid(status.size());
    for (const char* line :
         {"Analysis", "Report starts: 13/03/2024 00:00:00", "Analysis began: 13/03/2024 00:01:00",
          "Stage 1 reached temperature: 13/03/2024 00:02:00",
          "Stage 1 temperature reached and held: 13/03/2024 00:06:00",
          "Analysis passed: 13/03/2024 00:08:00", "Report ends: 13/03/2024 00:08:00"})
        EXPECT_TRUE(report.contains(line)) << line << "\n" << report.toStdString();
    // The plain text has no literal "<b>", while the HTML below carries weight 700. So the
    // headings are real bold formatting, not escaped markup.
    EXPECT_FALSE(report.contains("<b>"));
    EXPECT_TRUE(ui(w).resultsTxt->toHtml().contains("font-weight:700"));
    const QString shot = test::screenshotFolder() + "/main_time_analysis.png";
    EXPECT_TRUE(w.grab().save(shot)) << shot.toStdString();

    // The analysis report gets the details up to "Model" and the report's text.
    const auto texts = test::MainWindowPeer::lastAnalysisReport(w);
    // lastAnalysisReport returns an optional pair: the details text in first, and the report text
    // with CRLF line ends in second.
    ASSERT_TRUE(texts);
    EXPECT_FALSE(texts->first.isEmpty());
    EXPECT_FALSE(texts->first.contains("Model"));
    EXPECT_TRUE(texts->second.startsWith("\r\nReport starts: 13/03/2024 00:00:00\r\n"))
        << texts->second.toStdString();

    // 6D Listeria replaces the report.
    button(w, "BtnLysteria")->click();
    // Clicking BtnLysteria replaces the pane's report instead of appending to it, so the time
    // analysis lines must be gone.
    pane = ui(w).resultsTxt->toPlainText();
    EXPECT_TRUE(pane.contains("Analysis passed (>1): ")) << pane.toStdString();
    EXPECT_FALSE(pane.contains("Stage 1 reached"));

    // A new status step shows the status document alone.
    w.files().reloadFile(
        QString::fromStdString(test::cookingMission().writeIn(tmp_, "oven.sav").string()));
    QApplication::processEvents();
    // Reloading the same file must restore exactly the status captured earlier, so any analysis
    // text left over would fail this equality.
    EXPECT_EQ(ui(w).resultsTxt->toPlainText(), status);

    // "Configure" shows the options on their "Time Analysis" page.
    OptionsDialog options;
    // displaySaveOptions puts this dialog on another page first. The index check below can then
    // pass only if the Configure click moves it to PageTimeAnalysis.
    options.displaySaveOptions();
    button(w, "BtnTimeAnalysisConfigure")->click();
    EXPECT_EQ(optionsShown, 1);
    EXPECT_EQ(options.options->currentIndex(), OptionsDialog::PageTimeAnalysis);
}

// The window states the verdict after the report, and why when no cycle began: a report of
// two dates alone tells a user nothing.
TEST_F(MainAnalysisTest, TheVerdictAndWhyFollowTheReport) {
    const char* const noStage = "No stage reached its target";
    // Each case sets StartTemperature, clicks one button, and lists texts that must appear in both
    // the pane and the printed report, and texts the pane must not show.
    const struct {
        const char* name;
        const char* startTemperature; // Analysis1 StartTemperature
        const char* button;
        std::vector<const char*> shown;
        std::vector<const char*> notShown;
    } cases[] = {
        {"passed", "65", "btnRunTimeAnalysis", {"Result: passed"}, {noStage, "undecided"}},
        {"never started",
         "100",
         "btnRunTimeAnalysis",
         {"Result: undecided", noStage,
          "No reading rose above the start temperature of 100 \xC2\xB0"
          "C."},
         {"Analysis began"}},
        {"Listeria", "65", "BtnLysteria", {"Result: passed"}, {noStage}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window is built per case after the setting is written, so each case's start
        // temperature is the one in force.
        settings_->setValue("Analysis1", "StartTemperature", c.startTemperature);
        MainWindowEnvironment env = environment();
        MainWindow w("Frostwick", env);
        w.resize(1366, 768);
        w.show();
        w.files().reloadFile(
            QString::fromStdString(test::cookingMission().writeIn(tmp_, "oven.sav").string()));
        QApplication::processEvents();
        const QString status = ui(w).resultsTxt->toPlainText();
        button(w, c.button)->click();
        const QString report = ui(w).resultsTxt->toPlainText().mid(status.size());
        const auto printed = test::MainWindowPeer::lastAnalysisReport(w);
        ASSERT_TRUE(printed);
        for (const char* line : c.shown) {
            // The strings are UTF-8, so fromUtf8 keeps the degree sign in "100 °C" intact for the
            // comparison.
            EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line << report.toStdString();
            EXPECT_TRUE(printed->second.contains(QString::fromUtf8(line)))
                << line << printed->second.toStdString();
        }
        for (const char* line : c.notShown)
            EXPECT_FALSE(report.contains(QString::fromUtf8(line))) << line;
        // The verdict once, after the report's last date.
        EXPECT_EQ(printed->second.count("Result: "), 1) << printed->second.toStdString();
        // indexOf returns -1 when the text is absent, so a missing "Result: " fails this check,
        // and a found one must come after the last date.
        EXPECT_GT(report.indexOf("Result: "), report.indexOf("Report ends: "));
        // Only the undecided case is photographed, to show the reason given when no stage began.
        if (std::string_view(c.name) == "never started") {
            const QString shot = test::screenshotFolder() + "/main_time_analysis_no_stage.png";
            EXPECT_TRUE(w.grab().save(shot)) << shot.toStdString();
        }
    }
}

} // namespace
} // namespace fw::app
