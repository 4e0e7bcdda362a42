// The time analysis and the 6D Listeria check run from the Log tab's "Tests / Analysis" page:
// the report goes after the status document in the status pane, and to the analysis report.
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "core/ini_file.h"
#include "report/report_job.h"

#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

namespace fw::app {

TimeAnalysisSettings MainWindow::timeAnalysisSettings() const {
    // The options window keeps the profile as last loaded or saved; without one (tests), the
    // settings file's section is read.
    if (const OptionsDialog* options = optionsForm()) return options->timeAnalysisProfile();
    TimeAnalysisSettings settings;
    if (const IniFile* file = ini()) settings.load(*file);
    return settings;
}

void MainWindow::runAnalysis(AnalysisType type, std::span<const HaccpPoint> series) {
    const TimeAnalysisSettings settings = timeAnalysisSettings();
    analysis_ = runTimeAnalysis(settings, type, series);
    // The window states the verdict after the report, and why when no cycle began.
    for (AnalysisLine& line : verdictLines(analysis_, type, settings))
        analysis_.lines.push_back(std::move(line));
    analysisShown_ = true;
    showStatus();
    tabControl_->setCurrentWidget(detailsTab_);
    resultsTxt_->moveCursor(QTextCursor::End);
    resultsTxt_->ensureCursorVisible();

    showAnalysisReport(QString::fromStdString(chart::analysisDescription(outputs_->detailsText())),
                       QString::fromStdString(plainLines(analysis_.lines)));
}

void MainWindow::configureAnalysis() {
    openOptions();
    if (OptionsDialog* options = optionsForm()) options->displayTimeAnalysis();
}

} // namespace fw::app
