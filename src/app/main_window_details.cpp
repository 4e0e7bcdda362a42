// The session's steps bound to the window: details panes, readings table, results tabs.
#include "app/device_io_runner.h"
#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/pane_document.h"
#include "app/readings_table_model.h"
#include "app/summary_tab.h"
#include "app/time_basis_view.h"
#include "core/translate.h"
#include "thermochron/details_text.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

namespace fw::app {

// The lambdas capture this, so each signal acts on this window and its panels. Only the session's
// signals connected here reach the window from this method.
void MainWindow::bindSession() {
    using desk::ResultsSession;
    using desk::SessionMessage;
    const ResultsSession* s = session_.get();
    session_->setListQuestions(this);
    connect(s, &ResultsSession::captionReset, this, [this] { setWindowTitle(productName_); });
    // verifyRequested, detailsRequested and insertRuleRequested: the insert flow's.
    connect(s, &ResultsSession::statusLineChanged, this,
            [this](const std::string& text) { setStatusPanel(QString::fromStdString(text)); });
    connect(s, &ResultsSession::messageRaised, this,
            [this](SessionMessage kind, const std::string& text) {
                // Error maps to Critical, Warning to Warning, and every other kind to Information.
                const QMessageBox::Icon icon = kind == SessionMessage::Error ? QMessageBox::Critical
                                               : kind == SessionMessage::Warning
                                                   ? QMessageBox::Warning
                                                   : QMessageBox::Information;
                tell(icon, QString::fromStdString(text));
            });
    connect(s, &ResultsSession::readingsDecoded, this,
            [this](const ResultsRecord& record) { readingsDecoded(record); });
    // Between decoding stages the I/O runner serves pending events.
    connect(s, &ResultsSession::betweenStages, this, [this] { io_->serveEvents(); });
    connect(s, &ResultsSession::histogramDecoded, this,
            [this](const ResultsRecord& record) { logGraph_->showHistogram(record); });
    connect(s, &ResultsSession::alarmsDecoded, this,
            [this](const ResultsRecord& record) { logGraph_->showAlarms(record); });
    connect(s, &ResultsSession::resultsReady, this, [this] { showResults(); });
    // If display fails, Save and Save as are enabled again, so the data can still be saved.
    connect(s, &ResultsSession::displayFailed, this, [this] {
        doSave_->setEnabled(true);
        saveAs_->setEnabled(true);
    });
    connect(s, &ResultsSession::saveCheckRequested, this, [this] { files_->checkSave(); });
    connect(s, &ResultsSession::beepRequested, this, [] { QApplication::beep(); });
    // After a download, once the window has shown it (the logger's description included).
    connect(s, &ResultsSession::multigraphCopyRequested, this, [this](const ResultsRecord&) {
        // The copy is skipped when auto-export is off or when the results come from a file. The
        // zero-delay timer runs it only after the current event has finished.
        if (!insert_->settings.autoExportToMultigraph || session_->readingFile) return;
        QTimer::singleShot(0, this, [this] { logGraph_->copyToMultigraph(); });
    });
}

desk::ListMode MainWindow::listMode() const {
    // Only the mode setting 1 asks for the absent-list mode; every other value turns listing off.
    return optModeSettings() == 1 ? desk::ListMode::ListAbsent : desk::ListMode::Off;
}

bool MainWindow::listAfterRead() {
    return false; // not handled: the window never reports the list as present
}

void MainWindow::showDetails() {
    const ThermochronImages& im = images();
    DetailsInput input;
    input.images = &im;
    input.userMemory = session_->shownUserMemory();
    input.tcOffset = session_->tcOffset;
    input.options = &session_->options();
    input.windowPanes = true;
    const DetailsResult d = buildDetails(input, session_->descriptions());

    tcType_ = d.tcType;
    tcHighRes_ = d.tcHighRes;
    loggerDescription_ = QString::fromStdString(d.loggerDescription);
    // A reloaded file gets the fixed action state used by readFile, not the state of a connected
    // logger.
    if (session_->readingFile)
        refreshActionStates(true, false, true, 0);
    else
        refreshConnectedActions();
    // The restart label follows the End action, so it must come after the action states are
    // refreshed.
    restartLabel_->setVisible(doEnd_->isEnabled());
    mission_->setUpSettingsFor(d.tcType);
    showDocument(detailsTxt_, d.details);
    statusDocument_ = d.status;
    // New details clear the analysis, so the status pane no longer shows a report from earlier
    // results.
    analysisShown_ = false;
    showStatus();
    outputs_->setDetails(d.details.toPlainText(), d.certificateLines, d.showCalibrationCertificate);
    // On the first details after a device appears, the device is marked present and the log is
    // hidden until showResults sets displayLog.
    if (!session_->devicePresent) {
        session_->devicePresent = true;
        session_->displayLog = false;
    }
    showTabs();
    mission_->updateSettingsEnabled();
    mission_->showOffsetButton();
}

void MainWindow::showStatus() {
    // The analysis lines follow the status document only while analysisShown_ is set by
    // runAnalysis.
    showDocument(resultsTxt_, statusDocument_,
                 analysisShown_ ? analysis_.lines : std::vector<AnalysisLine>{});
}

void MainWindow::showReadError(const desk::ReadErrorDetails& details) {
    TextDocument doc;
    LineShading shading(session_->options().altLines);
    doc.heading(details.heading);
    doc.heading(details.section);
    bool first = true; // the error number stands out
    for (const auto& [caption, value] : details.lines) {
        // Only the first line gets the emphasis flag.
        doc.line(caption, value, first, shading);
        first = false;
    }
    showDocument(detailsTxt_, doc);
}

void MainWindow::readingsDecoded(const ResultsRecord& record) {
    // The time basis gets the images only for a live download; a reloaded file passes nullptr.
    timeBasis_->decoded(record, session_->readingFile ? nullptr : &images());
    logModel_->beginChange();
    logModel_->table().build(record, session_->options());
    // Without logged temperatures the table shows raw values rather than the record's format.
    logModel_->setTemperatureFormat(record.temperatureLogged ? record.format : TempFormat::Raw);
    logModel_->endChange();
    // The graph is given the mission already placed on the current time basis.
    logGraph_->showMission(timeBasis_->onBasis(record), session_->options());
    summaryTab_->showMission(record);
}

void MainWindow::showResults() {
    session_->displayLog = true;
    // The details were built from the status, before the log and the descriptions came:
    // they show the descriptions just downloaded, and the Settings tab offers them.
    if (!session_->readingFile) {
        session_->refreshUserMemoryStep();
        showDetails();
    }
    showTabs();
    doSave_->setEnabled(true);
    saveAs_->setEnabled(true);
    if (session_->readingFile)
        refreshActionStates(true, false, true, 0);
    else
        refreshConnectedActions();
    // Every result ends on the Summary tab.
    tabControl_->setCurrentWidget(summaryTab_);
}

} // namespace fw::app
