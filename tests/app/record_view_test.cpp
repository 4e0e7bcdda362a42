// The results on screen without a window: the record view bound to its own panes (real
// widgets), a host that records what it is asked, and the results session stepping through a
// reloaded file or a download of images built for the test. What the details and status panes,
// the readings table and the tabs show after each step; a read error; the last check in the
// status pane; the reading mode the session is told; the analysis profile in force.
#include "app/file_list_widget.h"
#include "app/log_graph_panel.h"
#include "app/multigraph_window.h"
#include "app/options_dialog.h"
#include "app/readings_table_actions.h"
#include "app/readings_table_model.h"
#include "app/record_view.h"
#include "app/report_outputs.h"
#include "app/summary_tab.h"
#include "app/time_basis_view.h"
#include "core/ini_file.h"
#include "desk/insert_flow.h"
#include "desk/results_session.h"
#include "emulators/reader_test_rig.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"
#include "thermochron/models.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace fw;
using namespace fw::app;

namespace {

struct Host : RecordHost, ReportHost, ReadingsHost {
    IniFile settings;
    int mode = 0; // modeSettings
    bool multigraphChosen = false;
    int optionsOpened = 0;
    std::vector<std::string> calls; // the window's steps asked for, in order
    std::vector<int> models;        // setUpMissionFor
    std::vector<QString> messages;
    // What the report outputs and the readings table read.
    desk::ResultsSession* session = nullptr;
    ReadingsTableModel* table = nullptr;
    LogGraphPanel* graph = nullptr;
    RecordView* view = nullptr;
    QTextEdit* detailsPane = nullptr;
    QTextEdit* statusPane = nullptr;

    bool saw(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // --- RecordHost
    IniFile* recordSettings() const override { return const_cast<IniFile*>(&settings); }
    void recordStatus(const QString&) override {}
    void resetCaption() override { calls.push_back("reset caption"); }
    void tellRecord(QMessageBox::Icon, const QString& text) override { messages.push_back(text); }
    void refreshRecordActions(bool fromFile) override {
        calls.push_back(fromFile ? "actions of a file" : "actions of the logger");
    }
    void showRecordTabs() override { calls.push_back("show tabs"); }
    void enableRecordSave() override { calls.push_back("enable save"); }
    void checkRecordSave() override { calls.push_back("check save"); }
    void serveDeviceEvents() override { calls.push_back("serve events"); }
    bool multigraphExportChosen() const override { return multigraphChosen; }
    int readingMode() const override { return mode; }
    bool openRecordOptions() override {
        ++optionsOpened;
        return true;
    }
    void setUpMissionFor(int modelCode) override { models.push_back(modelCode); }
    void refreshMissionControls() override { calls.push_back("mission controls"); }

    // --- ReportHost and ReadingsHost
    const ReadingsTable& reportTable() const override { return table->table(); }
    const desk::ResultsSession& reportSession() const override { return *session; }
    LogGraphPanel& reportGraph() const override { return *graph; }
    IniFile* reportSettings() const override { return recordSettings(); }
    std::string reportRegistration() const override { return {}; }
    bool thermochronReader() const override { return true; }
    QString reportProductName() const override { return "Frostwick"; }
    QString reportDescription() const override { return view->loggerDescription(); }
    QString detailsPaneText() const override { return detailsPane->toPlainText(); }
    QString statusPaneText() const override { return statusPane->toPlainText(); }
    QString resultsFolder() const override { return {}; }
    bool openWhenWritten() const override { return false; }
    bool workbookAfterSave() const override { return false; }
    void tellReport(QMessageBox::Icon, const QString& text) override { messages.push_back(text); }
    void reportStatus(const QString&) override {}
    void reportControlChanged(QWidget*) override {}
    bool histogramShown() const override { return false; }
    QMessageBox::StandardButton askReadings(QMessageBox::Icon, const QString& text,
                                            QMessageBox::StandardButtons) override {
        messages.push_back(text);
        return QMessageBox::Ok;
    }
};

struct RecordViewTest : ::testing::Test, test::ReaderRig {
    QApplication& app_ = test::qtApp();
    test::TempDir tmp_;
    desk::ResultsSession session{engine.images};
    Host host;
    QWidget window;
    QTabWidget* tabs = new QTabWidget(&window);
    SummaryTab* summary = new SummaryTab;
    QWidget* detailsPage = new QWidget;
    QWidget* logPage = new QWidget;
    QTextEdit* details = new QTextEdit(detailsPage);
    QTextEdit* status = new QTextEdit(detailsPage);
    QLabel* restartHint = new QLabel(detailsPage);
    QAction stop{"End"};
    LogGraphPanel* graph = new LogGraphPanel(logPage);
    QTableView* tableView = new QTableView(logPage);
    ReadingsTableModel* table = new ReadingsTableModel(&window);
    ReportOutputs* outputs = nullptr;
    ReadingsTableActions* readings = nullptr;
    TimeBasisView* timeBasis = nullptr;
    FileListWidget* fileList = nullptr;
    RecordView* view = nullptr;

    void SetUp() override {
        tabs->addTab(summary, "Summary");
        tabs->addTab(detailsPage, "Details");
        tabs->addTab(logPage, "Log");
        host.session = &session;
        host.table = table;
        host.graph = graph;
        host.detailsPane = details;
        host.statusPane = status;
        outputs = new ReportOutputs(&window, host, {{}, {}, [](chart::ReportDocument&) {}});
        readings = new ReadingsTableActions(&window, host, *table, *tableView, *outputs, {});
        timeBasis = new TimeBasisView(
            session.options(), [this] { return &host.settings; }, &window);
        fileList = new FileListWidget(QString::fromStdString(tmp_.path().string()), &host.settings,
                                      &window);
        view = new RecordView(&window, host, engine, session, *outputs);
        host.view = view;
        view->bindSession({tabs, summary, detailsPage, logPage, details, status, restartHint, &stop,
                           summary, graph, table, readings, timeBasis, fileList});
        view->bindGraph(
            {[this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                 host.messages.push_back(text);
                 return QMessageBox::Ok;
             },
             {}});
        // The insert flow's part: the details step asks for the details.
        QObject::connect(&session, &desk::ResultsSession::detailsRequested, view,
                         [this] { view->showDetails(); });
    }
    void TearDown() override { outputs->stop(); }

    // As a reload reads a results file.
    void reload(const test::ResultsFileBuilder& b, bool large) {
        engine.images = b.load();
        session.readingFile = true;
        session.justConnected = session.justConnected2 = true;
        ASSERT_TRUE(session.processLoadedFile(large));
        session.hasSaved = true;
        session.readingFile = false;
        QApplication::processEvents();
    }
    // As a download of the logger on the reader ends: its status, then its log.
    void download(const test::ResultsFileBuilder& b, bool large) {
        engine.images = b.load();
        session.justConnected = session.justConnected2 = true;
        session.thermochronReaderCheckMissionComplete();
        if (large)
            session.thermochronReadBigComplete();
        else
            session.thermochronReadComplete();
        QApplication::processEvents(); // the copy to the Multigraph window waits for this
    }
    QPushButton* graphButton(const char* name) const {
        return graph->findChild<QPushButton*>(name);
    }
};

TEST_F(RecordViewTest, AReloadedFileShowsItsDetailsReadingsAndSummary) {
    host.multigraphChosen = true;
    reload(test::withDescription("Freezer 3"), false);

    EXPECT_EQ(view->loggerDescription(), "Freezer 3");
    EXPECT_TRUE(details->toPlainText().contains("Freezer 3"))
        << details->toPlainText().toStdString();
    EXPECT_FALSE(status->toPlainText().isEmpty());
    EXPECT_FALSE(view->statusReport().document().empty());
    EXPECT_TRUE(QString::fromStdString(outputs->detailsText()).contains("Freezer 3"))
        << "the exports' details";
    EXPECT_EQ(table->rowCount(), 20);
    EXPECT_EQ(tabs->currentWidget(), summary) << "the Summary tab in front";
    EXPECT_EQ(host.models, std::vector<int>{model::DS1921G});
    for (const char* call : {"actions of a file", "mission controls", "show tabs", "enable save"})
        EXPECT_TRUE(host.saw(call)) << call;
    EXPECT_FALSE(host.saw("actions of the logger"));
    EXPECT_TRUE(session.devicePresent);
    EXPECT_TRUE(session.displayLog);
    // A reloaded file is not copied to the Multigraph window, whatever the Home tab says.
    EXPECT_TRUE(view->multigraph()->series(1).empty());
    EXPECT_TRUE(host.messages.empty()) << host.messages.front().toStdString();
}

// After a download the details show again with the descriptions just read; the session is
// told the reading mode (the online list verifies after each read), and a download goes to
// the Multigraph window when the Home tab says so, named after its logger.
TEST_F(RecordViewTest, ADownloadFollowsTheReadingModeAndTheMultigraphChoice) {
    const struct {
        int mode;
        bool multigraph;
        int verifies; // after the log read
        const char* logger;
    } cases[] = {{0, false, 0, "Van 1"}, {1, true, 1, "Van 2"}, {0, true, 0, "Van 3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logger);
        host.mode = c.mode;
        host.multigraphChosen = c.multigraph;
        host.calls.clear();
        auto b = test::ds1923Mission(20);
        b.userPage(0, c.logger);
        engine.images = b.load();
        session.justConnected = session.justConnected2 = true;
        session.thermochronReaderCheckMissionComplete();
        int verifies = 0;
        const auto counting = QObject::connect(&session, &desk::ResultsSession::verifyRequested,
                                               [&verifies] { ++verifies; });
        session.thermochronReadBigComplete();
        QApplication::processEvents();
        QObject::disconnect(counting);

        EXPECT_EQ(verifies, c.verifies);
        EXPECT_EQ(view->loggerDescription(), c.logger);
        EXPECT_EQ(table->rowCount(), 20);
        EXPECT_TRUE(host.saw("actions of the logger"));
        EXPECT_FALSE(host.saw("actions of a file"));
        EXPECT_TRUE(host.saw("enable save"));
        EXPECT_TRUE(host.saw("check save"));
        EXPECT_EQ(tabs->currentWidget(), summary);
        bool copied = false; // to the next free series, named after its logger
        for (int i = 1; i <= 6; ++i)
            copied = copied || view->multigraph()->series(i).title == c.logger;
        EXPECT_EQ(copied, c.multigraph);
    }
    EXPECT_TRUE(host.messages.empty()) << host.messages.front().toStdString();
}

TEST_F(RecordViewTest, AReadErrorShowsItsLinesInTheDetailsPane) {
    reload(test::withDescription("Freezer 3"), false);
    const QString statusBefore = status->toPlainText();
    desk::ReadErrorDetails error;
    error.heading = "Device error";
    error.section = "Reading the status";
    error.lines = {{"Error:", "CRC error"}, {"Cause:", "Battery dead"}};
    view->showReadError(error);
    const QString shown = details->toPlainText();
    int at = 0;
    for (const char* part :
         {"Device error", "Reading the status", "Error:", "CRC error", "Cause:", "Battery dead"}) {
        const int next = shown.indexOf(part, at);
        EXPECT_GE(next, at) << part << " in order in\n" << shown.toStdString();
        at = std::max(at, next);
    }
    EXPECT_FALSE(shown.contains("Freezer 3")) << "the error replaces the details";
    EXPECT_EQ(status->toPlainText(), statusBefore);
}

// A check run from the graph goes after the status document and to the analysis report; the
// next details step, or nothing on screen, drops it.
TEST_F(RecordViewTest, TheStatusPaneShowsTheLastCheckUntilTheNextDetails) {
    test::setCookingProfile(host.settings);
    reload(test::cookingMission(), false);
    const QString statusText = status->toPlainText();
    ASSERT_FALSE(statusText.isEmpty());

    tabs->setCurrentWidget(logPage);
    graphButton("btnRunTimeAnalysis")->click();
    EXPECT_EQ(tabs->currentWidget(), detailsPage);
    QString pane = status->toPlainText();
    EXPECT_TRUE(pane.startsWith(statusText)) << pane.toStdString();
    EXPECT_TRUE(pane.contains("Stage 1 temperature reached and held")) << pane.toStdString();
    EXPECT_GT(pane.lastIndexOf("Result: passed"), pane.indexOf("Report ends: "))
        << "the verdict after the report";
    const auto report = outputs->lastAnalysisReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->second.toStdString(), view->statusReport().analysisText());
    EXPECT_FALSE(report->first.isEmpty()) << "the details as the description";

    graphButton("BtnLysteria")->click(); // replaces the report
    pane = status->toPlainText();
    EXPECT_TRUE(pane.contains("Analysis passed (>1): ")) << pane.toStdString();
    EXPECT_FALSE(pane.contains("Stage 1 temperature reached"));

    view->showDetails();
    EXPECT_EQ(status->toPlainText(), statusText);
    EXPECT_TRUE(view->statusReport().analysisLines().empty());
    graphButton("btnRunTimeAnalysis")->click();
    view->clearStatus();
    EXPECT_TRUE(view->statusReport().document().empty());
    EXPECT_TRUE(view->statusReport().analysisLines().empty());
}

// The profile in force is the options window's; without one, the settings file's section.
// "Configure" shows the options on their "Time Analysis" page.
TEST_F(RecordViewTest, TheAnalysisProfileIsTheOptionsWindowsElseTheSettings) {
    host.settings.setValue("Analysis1", "StartTemperature", "65");
    ASSERT_EQ(optionsForm(), nullptr);
    EXPECT_EQ(view->timeAnalysisSettings().startTemperature, 65);
    graphButton("BtnTimeAnalysisConfigure")->click();
    EXPECT_EQ(host.optionsOpened, 1) << "asked even without an options window";

    OptionsDialog options;
    options.displaySaveOptions();
    ASSERT_NE(options.timeAnalysisProfile().startTemperature, 65);
    EXPECT_EQ(view->timeAnalysisSettings(), options.timeAnalysisProfile());
    graphButton("BtnTimeAnalysisConfigure")->click();
    EXPECT_EQ(host.optionsOpened, 2);
    EXPECT_EQ(options.options->currentIndex(), OptionsDialog::PageTimeAnalysis);
}

} // namespace
