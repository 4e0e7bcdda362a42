// What an Escort logger read through its library shows (escort_reader.h): its details, each
// reading as a row of the readings table and a point of the graph.
#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/readings_table_model.h"
#include "app/summary_tab.h"

#include <QTabWidget>
#include <QTextEdit>

namespace fw::app {

void MainWindow::showEscortReadings(const QString& details,
                                    const std::vector<std::vector<std::string>>& rows,
                                    GraphData data) {
    detailsTxt_->setPlainText(details);
    logModel_->beginChange();
    logModel_->table().assign(
        {tx("Reading", "RSReading").toStdString(), tx("Values", "RSValue").toStdString()}, rows);
    logModel_->endChange();
    data.timeFormat = TimeFormat::Absolute;
    data.unit = session_->options().tempFormat;
    data.title = translate("Temperature log", "RSTemperatureLog");
    data.xTitle = translate("Date/time", "RSDateTime");
    logGraph_->showReadings(std::move(data));
    summaryTab_->clearMission(); // readings without a mission: no verdict
    showTabs();
    tabControl_->setCurrentWidget(tabControl_->pages().log);
}

} // namespace fw::app
