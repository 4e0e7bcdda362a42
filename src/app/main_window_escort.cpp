// Escort loggers through their library: the live read, the .ESC file of the reload path, and
// each reading as a row of the readings table and a point of the graph.
#include "app/device_io_runner.h"
#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/readings_table_model.h"
#include "app/summary_tab.h"
#include "core/ini_file.h"

#include <QTabWidget>
#include <QTextEdit>

namespace fw::app {

EscortApi* MainWindow::escortApi() {
    if (!escortApi_) escortApi_ = std::make_unique<EscortApi>();
    if (!escortApi_->loaded()) {
        const std::string library =
            readIniString("FormControl", "EscortLibrary", ini(), DefaultEscortLibrary);
        if (!escortApi_->load(library)) {
            tell(QMessageBox::Critical,
                 tx("Unable to load DLL. Please contact your supplier.", "RSEscortDllMissing") +
                     "\n\n" + qs(escortApi_->notInstalledMessage()));
            return nullptr;
        }
    }
    return escortApi_.get();
}

void MainWindow::readEscort() {
    EscortApi* api = escortApi();
    if (!api) return;
    const int port = optPort();
    EscortOutcome outcome;
    // The library talks to the serial port: on the device thread, like every adapter.
    io_->run([&] { outcome = EscortSession(*api).readLive(port); });
    showEscortOutcome(outcome);
}

void MainWindow::readEscortFile(const QString& fileName) {
    EscortApi* api = escortApi();
    if (!api) return;
    showEscortOutcome(EscortSession(*api).loadFile(fileName.toStdString()));
}

void MainWindow::showEscortOutcome(const EscortOutcome& outcome) {
    switch (outcome.kind) {
    case EscortOutcome::Kind::Silent:
        return;
    case EscortOutcome::Kind::Error:
        tell(QMessageBox::Critical, qs(outcome.message));
        return;
    case EscortOutcome::Kind::Warning:
        tell(QMessageBox::Warning, qs(outcome.message));
        if (outcome.readings.empty() && outcome.serial.empty()) return;
        break;
    case EscortOutcome::Kind::Done:
        break;
    }
    // The logger's status: what the library told of it.
    QString details = tx("Escort logger", "RSEscortLogger") + "\n";
    details += tx("Serial number", "RSEscortSerial") + ": " + qs(outcome.serial) + "\n";
    details += tx("Description", "RSEscortDescription") + ": " + qs(outcome.description) + "\n";
    details += tx("Readings", "RSEscortReadings") + ": " + QString::number(outcome.readings.size());
    detailsTxt_->setPlainText(details);
    // The log: every reading into the table and the graph, shown once at the end.
    std::vector<std::vector<std::string>> rows;
    GraphData graph;
    for (const EscortReading& r : outcome.readings) {
        const auto row = escortRow(r.value, r.time, session_->options());
        if (!row) continue; // a time that cannot be written adds nothing
        rows.push_back({row->timeText, row->valueText});
        graph.x.push_back(row->x);
        graph.y.push_back(row->y);
    }
    if (!rows.empty()) setStatusPanel(tx("Read line", "RSReadLine") + " " + qs(rows.back()[0]));
    showEscortLog(rows, std::move(graph));
    summaryTab_->clearMission(); // readings without a mission: no verdict
    showTabs();
    tabControl_->setCurrentWidget(logTab_);
}

void MainWindow::showEscortLog(const std::vector<std::vector<std::string>>& rows, GraphData data) {
    logModel_->beginChange();
    logModel_->table().assign(
        {tx("Reading", "RSReading").toStdString(), tx("Values", "RSValue").toStdString()}, rows);
    logModel_->endChange();
    data.timeFormat = TimeFormat::Absolute;
    data.unit = session_->options().tempFormat;
    data.title = translate("Temperature log", "RSTemperatureLog");
    data.xTitle = translate("Date/time", "RSDateTime");
    logGraph_->showReadings(std::move(data));
}

} // namespace fw::app
