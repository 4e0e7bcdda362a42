/*
 * Connects the results session's signals to the window's panes, and keeps the logger description,
 * the status report and the Multigraph window that the rest of the window reads. bindSession
 * stores the panes that every handler uses, so it must run before bindGraph and before any results
 * arrive. bindGraph wires the graph, the Summary tab and the Multigraph window through hook
 * lambdas that call back into this object. Decoded readings go to the time basis, the table model,
 * the graph and the Summary tab. showResults then rebuilds the details for a live logger and
 * switches to the Summary page.
 */
#include "app/record_view.h"

#include "app/file_list_widget.h"
#include "app/log_graph_panel.h"
#include "app/multigraph_window.h"
#include "app/options_dialog.h"
#include "app/pane_document.h"
#include "app/qt_strings.h"
#include "app/readings_table_actions.h"
#include "app/readings_table_model.h"
#include "app/report_outputs.h"
#include "app/summary_tab.h"
#include "app/time_basis_view.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "desk/insert_flow.h"
#include "desk/record_choices.h"
#include "reader/reader_engine.h"
#include "report/report_job.h"
#include "thermochron/details_text.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace fw::app {

// Keeps references only: the host, engine, session and outputs must outlive this object, since its
// handlers read them.
RecordView::RecordView(QObject* parent, RecordHost& host, ReaderEngine& engine,
                       desk::ResultsSession& session, ReportOutputs& outputs)
    : QObject(parent), host_(host), engine_(engine), session_(session), outputs_(outputs) {}

// Defined here, where MultigraphWindow is a complete type, so that the unique_ptr can destroy it.
RecordView::~RecordView() = default;

void RecordView::bindSession(const Panes& panes) {
    using desk::ResultsSession;
    using desk::SessionMessage;
    // Stored before any connection, so every handler below finds the panes filled in.
    panes_ = panes;
    const ResultsSession* s = &session_;
    // Registers this object as the session's ListQuestions, which answers through listMode and
    // listAfterRead.
    session_.setListQuestions(this);
    connect(s, &ResultsSession::captionReset, this, [this] { host_.resetCaption(); });
    // verifyRequested, detailsRequested and insertRuleRequested: the insert flow's.
    connect(s, &ResultsSession::statusLineChanged, this,
            [this](const std::string& text) { host_.recordStatus(QString::fromStdString(text)); });
    connect(s, &ResultsSession::messageRaised, this,
            [this](SessionMessage kind, const std::string& text) {
                // Error maps to Critical and Warning to Warning; every other kind is shown as
                // Information.
                const QMessageBox::Icon icon = kind == SessionMessage::Error ? QMessageBox::Critical
                                               : kind == SessionMessage::Warning
                                                   ? QMessageBox::Warning
                                                   : QMessageBox::Information;
                host_.tellRecord(icon, QString::fromStdString(text));
            });
    connect(s, &ResultsSession::readingsDecoded, this,
            [this](const ResultsRecord& record) { readingsDecoded(record); });
    connect(s, &ResultsSession::betweenStages, this, [this] { host_.serveDeviceEvents(); });
    connect(s, &ResultsSession::histogramDecoded, this,
            [this](const ResultsRecord& record) { panes_.graph->showHistogram(record); });
    connect(s, &ResultsSession::alarmsDecoded, this,
            [this](const ResultsRecord& record) { panes_.graph->showAlarms(record); });
    connect(s, &ResultsSession::resultsReady, this, [this] { showResults(); });
    connect(s, &ResultsSession::displayFailed, this, [this] { host_.enableRecordSave(); });
    connect(s, &ResultsSession::saveCheckRequested, this, [this] { host_.checkRecordSave(); });
    connect(s, &ResultsSession::beepRequested, this, [] { QApplication::beep(); });
    // After a download, once the window has shown it (the logger's description included).
    connect(s, &ResultsSession::multigraphCopyRequested, this, [this](const ResultsRecord&) {
        // Skipped unless the Home tab's auto export is chosen, and always skipped for results
        // reloaded from a file.
        if (!host_.multigraphExportChosen() || session_.readingFile) return;
        // A zero-delay timer returns to the event loop first, so the copy runs after the emitting
        // code has finished.
        QTimer::singleShot(0, this, [this] { panes_.graph->copyToMultigraph(); });
    });
}

desk::ListMode RecordView::listMode() const {
    // Reading mode 1, the online list, maps to ListAbsent; every other mode, 0 included, turns the
    // list off.
    return host_.readingMode() == 1 ? desk::ListMode::ListAbsent : desk::ListMode::Off;
}

void RecordView::refreshActions() {
    // Passes whether the results came from a file, so the host picks the file's actions or the
    // logger's.
    host_.refreshRecordActions(session_.readingFile);
}

// Builds the details from the engine's images and the session's shown user memory, offset and
// options. It then hands the parts out to the description, actions, restart hint, Settings tab,
// details pane, status pane and report outputs.
void RecordView::showDetails() {
    const ThermochronImages& im = engine_.images;
    DetailsInput input;
    input.images = &im;
    input.userMemory = session_.shownUserMemory();
    input.tcOffset = session_.tcOffset;
    input.options = &session_.options();
    input.windowPanes = true;
    const DetailsResult d = buildDetails(input, session_.descriptions());

    loggerDescription_ = QString::fromStdString(d.loggerDescription);
    refreshActions();
    // The restart hint is visible exactly when Stop is enabled.
    panes_.restartHint->setVisible(panes_.stop->isEnabled());
    host_.setUpMissionFor(d.modelCode);
    showDocument(panes_.details, d.details);
    // Kept in status_, so that showStatus can later draw analysis reports after it.
    status_.setDocument(d.status);
    showStatus();
    // The plain text stored here is what runAnalysis later reads back through detailsText.
    outputs_.setDetails(d.details.toPlainText(), d.certificateLines, d.showCalibrationCertificate);
    // On the first details for a present device, displayLog is cleared; showResults sets it again.
    if (!session_.devicePresent) {
        session_.devicePresent = true;
        session_.displayLog = false;
    }
    host_.showRecordTabs();
    host_.refreshMissionControls();
}

void RecordView::showStatus() {
    const std::span<const AnalysisLine> lines = status_.analysisLines();
    // Copies the lines into the container that showDocument takes, since the span only views
    // status_'s storage.
    showDocument(panes_.status, status_.document(), {lines.begin(), lines.end()});
}

void RecordView::clearStatus() {
    status_.clear();
}

void RecordView::showReadError(const desk::ReadErrorDetails& details) {
    TextDocument doc;
    LineShading shading(session_.options().altLines);
    doc.heading(details.heading);
    doc.heading(details.section);
    bool first = true; // the error number stands out
    for (const auto& [caption, value] : details.lines) {
        // Only the first call passes true, so only the error number is emphasised; shading follows
        // the altLines option.
        doc.line(caption, value, first, shading);
        first = false;
    }
    showDocument(panes_.details, doc);
}

void RecordView::readingsDecoded(const ResultsRecord& record) {
    // The time basis gets the engine's images only for a live download; a reloaded file passes
    // null.
    panes_.timeBasis->decoded(record, session_.readingFile ? nullptr : &engine_.images);
    ReadingsTableModel& table = *panes_.table;
    // The rebuild is bracketed so that attached views reset instead of reading a half-built table.
    table.beginChange();
    table.table().build(record, session_.options());
    // The heading shows a unit only when the record logged temperatures; otherwise Raw is set.
    table.setTemperatureFormat(record.temperatureLogged ? record.format : TempFormat::Raw);
    table.endChange();
    // The graph receives the mission as converted by the time basis view, not the raw record.
    panes_.graph->showMission(panes_.timeBasis->onBasis(record), session_.options());
    panes_.summary->showMission(record);
}

void RecordView::showResults() {
    // Set first, so that showDetails and refreshActions below see the log as displayed.
    session_.displayLog = true;
    // The details were built from the status, before the log and the descriptions came:
    // they show the descriptions just downloaded, and the Settings tab offers them.
    if (!session_.readingFile) {
        // Refreshed before showDetails, which reads shownUserMemory.
        session_.refreshUserMemoryStep();
        showDetails();
    }
    host_.showRecordTabs();
    host_.enableRecordSave();
    refreshActions();
    // Ends on the Summary page, whatever tab was current.
    panes_.tabs->setCurrentWidget(panes_.summaryPage);
}

// --- The Log tab's graph, the Summary tab and the Multigraph window ---------------------------

// A copied series is named after its logger: its description, else its registration number;
// a humidity series says so.
std::string RecordView::multigraphTitle(bool humidity) const {
    // seriesName picks the description, else the registration number; when both are empty, a
    // translated default is used.
    QString name = desk::seriesName(loggerDescription_, qs(engine_.thermochronId()));
    if (name.isEmpty()) name = tx("Temperature log", "RSTemperatureLog");
    // For example, a description of "Fridge 1" yields "Fridge 1 (humidity)".
    if (humidity) name = tx("%1 (humidity)", "RSMgHumiditySeries").arg(name);
    return name.toStdString();
}

void RecordView::bindGraph(const Dialogs& dialogs) {
    // Created hidden; the copy hook shows it when the first series arrives.
    multigraph_ = std::make_unique<MultigraphWindow>();
    MultigraphWindow::Dialogs multigraphDialogs;
    multigraphDialogs.message = dialogs.message;
    multigraphDialogs.saveFile = dialogs.saveFile;
    // These lambdas read the session and outputs at call time, so later changes to the options
    // reach the window.
    multigraphDialogs.options = [this] { return session_.options(); };
    multigraphDialogs.analysisProfile = [this] { return timeAnalysisSettings(); };
    multigraphDialogs.reports = [this] { return outputs_.writer(); };
    multigraph_->setDialogs(std::move(multigraphDialogs));
    SummaryTab& summary = *panes_.summary;
    // The Summary tab shares the graph's chart instead of keeping its own.
    summary.setChart(panes_.graph->chart());
    // Initialised by position, so these lambdas must follow the field order of SummaryTab's hooks.
    summary.setHooks(
        {[this] { return host_.recordSettings(); }, dialogs.saveFile,
         [this](const QString& text) { host_.tellRecord(QMessageBox::Critical, text); },
         [this] { return loggerIdentity(session_, loggerDescription_); },
         [this](chart::ReportDocument& report) { outputs_.showReport(report); },
         [this] { return panes_.fileList->selectedFileNames(); },
         [this] { return session_.options().tempFormat; }});
    connect(&summary, &SummaryTab::graphRequested, this,
            [this] { panes_.tabs->setCurrentWidget(panes_.logPage); });
    LogGraphPanel::Hooks hooks;
    hooks.settings = [this] { return host_.recordSettings(); };
    // The graph reads, selects and repaints the same table the Log tab shows, going through the
    // table actions.
    hooks.table = [this] { return &panes_.table->table(); };
    hooks.selectedRows = [this] { return panes_.tableActions->selectedRows(); };
    hooks.selectRows = [this](int first, int last) {
        panes_.tableActions->selectRows(first, last);
    };
    hooks.refreshTable = [this] { panes_.tableActions->repaint(); };
    hooks.saveFile = dialogs.saveFile;
    hooks.tellError = [this](const QString& text) {
        host_.tellRecord(QMessageBox::Critical, text);
    };
    hooks.copyToMultigraph = [this](const MultigraphSeries& source, int toSeries,
                                    const QString& xTitle, TimeFormat format) {
        // Copied so the graph's own series keeps its title; only the copy is named after the
        // logger, with the humidity form when it uses the right axis.
        MultigraphSeries titled = source;
        titled.title = multigraphTitle(source.rightAxis);
        // Opens on the first copy and stays open for later copies.
        if (multigraph_->isHidden()) multigraph_->show();
        return multigraph_->copySeries(titled, toSeries, xTitle, format);
    };
    hooks.runAnalysis = [this](AnalysisType type, std::span<const HaccpPoint> series) {
        runAnalysis(type, series);
    };
    // "Configure": the options window on its "Time Analysis" page.
    hooks.configureAnalysis = [this] {
        host_.openRecordOptions();
        // The page is switched only when an options window exists; the result of openRecordOptions
        // is not consulted.
        if (OptionsDialog* options = optionsForm()) options->displayTimeAnalysis();
    };
    panes_.graph->setHooks(std::move(hooks));
    panes_.graph->loadSettings();
}

// --- The time analysis and the 6D Listeria check ------------------------------------------------
// They run from the Log tab's "Tests / Analysis" page: the report goes after the status document
// in the status pane, and to the analysis report.

TimeAnalysisSettings RecordView::timeAnalysisSettings() const {
    // The options window keeps the profile as last loaded or saved; without one (tests), the
    // settings file's section is read.
    if (const OptionsDialog* options = optionsForm()) return options->timeAnalysisProfile();
    // Starts from defaults, which the settings file's section overwrites when the host has a file.
    TimeAnalysisSettings settings;
    if (const IniFile* file = host_.recordSettings()) settings.load(*file);
    return settings;
}

void RecordView::runAnalysis(AnalysisType type, std::span<const HaccpPoint> series) {
    // The window states the verdict after the report, and why when no cycle began.
    status_.runAnalysis(timeAnalysisSettings(), type, series);
    showStatus();
    panes_.tabs->setCurrentWidget(panes_.detailsPage);
    // Moves to the end, where the new report was appended, and scrolls it into view.
    panes_.status->moveCursor(QTextCursor::End);
    panes_.status->ensureCursorVisible();

    // The analysis report receives a description derived from the stored details text, plus the
    // analysis text.
    outputs_.showAnalysisReport(
        QString::fromStdString(chart::analysisDescription(outputs_.detailsText())),
        QString::fromStdString(status_.analysisText()));
}

} // namespace fw::app
