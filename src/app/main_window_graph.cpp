// The Log tab's graph bound to the window: settings, the readings table and its selection,
// the dialogs.
#include "app/file_list_widget.h"
#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/multigraph_window.h"
#include "app/qt_strings.h"
#include "app/readings_table_model.h"
#include "app/report_outputs.h"
#include "app/summary_tab.h"
#include "core/translate.h"

namespace fw::app {

// A copied series is named after its logger: its description, else its registration number;
// a humidity series says so.
std::string MainWindow::multigraphTitle(bool humidity) const {
    // Fallbacks run in order: the trimmed description, then the trimmed registration number, then
    // a translated generic name. With both blank and humidity set, the result is the translated
    // "Temperature log (humidity)", built by filling %1 with the generic name.
    QString name = loggerDescription_.trimmed();
    if (name.isEmpty()) name = qs(engine_->thermochronId()).trimmed();
    if (name.isEmpty()) name = tx("Temperature log", "RSTemperatureLog");
    if (humidity) name = tx("%1 (humidity)", "RSMgHumiditySeries").arg(name);
    return name.toStdString();
}

void MainWindow::bindLogGraph() {
    // Each call builds a new multigraph window and destroys any earlier one held here; the copy
    // hook below shows it when needed.
    multigraph_ = std::make_unique<MultigraphWindow>();
    MultigraphWindow::Dialogs multigraphDialogs;
    multigraphDialogs.message = env_.dialogs.message;
    multigraphDialogs.saveFile = env_.dialogs.saveFile;
    // Options and the analysis profile are read when the window asks, so it sees the session's
    // current values rather than those at binding.
    multigraphDialogs.options = [this] { return session_->options(); };
    multigraphDialogs.analysisProfile = [this] { return timeAnalysisSettings(); };
    multigraph_->setDialogs(std::move(multigraphDialogs));
    summaryTab_->setChart(logGraph_->chart());
    // The hooks are positional, so their order has to match SummaryTab's hook list: settings, save
    // dialog, error message, logger identity, report display, selected files, temperature format.
    summaryTab_->setHooks({[this] { return ini(); }, env_.dialogs.saveFile,
                           [this](const QString& text) { tell(QMessageBox::Critical, text); },
                           [this] { return loggerIdentity(*session_, loggerDescription_); },
                           [this](chart::ReportDocument& report) { outputs_->showReport(report); },
                           [this] { return fileList_->selectedFileNames(); },
                           [this] { return session_->options().tempFormat; }});
    connect(summaryTab_, &SummaryTab::graphRequested, this,
            [this] { tabControl_->setCurrentWidget(logTab_); });
    LogGraphPanel::Hooks hooks;
    hooks.settings = [this] { return ini(); };
    hooks.table = [this] { return &logModel_->table(); };
    hooks.selectedRows = [this] { return readings_->selectedRows(); };
    hooks.selectRows = [this](int first, int last) { readings_->selectRows(first, last); };
    hooks.refreshTable = [this] { readings_->repaint(); };
    hooks.saveFile = env_.dialogs.saveFile;
    hooks.tellError = [this](const QString& text) { tell(QMessageBox::Critical, text); };
    hooks.copyToMultigraph = [this](const MultigraphSeries& source, int toSeries,
                                    const QString& xTitle, TimeFormat format) {
        // The source is copied so its title can be replaced; rightAxis doubles as the humidity
        // flag, so a right-axis series gets the humidity title.
        MultigraphSeries titled = source;
        titled.title = multigraphTitle(source.rightAxis);
        // The window is shown before the copy, and copySeries's result goes back to the panel.
        if (multigraph_->isHidden()) multigraph_->show();
        return multigraph_->copySeries(titled, toSeries, xTitle, format);
    };
    hooks.runAnalysis = [this](AnalysisType type, std::span<const HaccpPoint> series) {
        runAnalysis(type, series);
    };
    hooks.configureAnalysis = [this] { configureAnalysis(); };
    logGraph_->setHooks(std::move(hooks));
    // Settings are loaded only after setHooks, so the panel has its hooks when it reads them.
    logGraph_->loadSettings();
}

} // namespace fw::app
