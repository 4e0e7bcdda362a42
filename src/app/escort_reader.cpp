#include "app/escort_reader.h"

#include "app/device_io_runner.h"
#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "desk/results_session.h"

namespace fw::app {

EscortReader::EscortReader(EscortHost& host, DeviceIoRunner& io) : host_(host), io_(io) {}

EscortReader::~EscortReader() = default;

EscortApi* EscortReader::api() {
    if (!api_) api_ = std::make_unique<EscortApi>();
    if (!api_->loaded()) {
        const std::string library = readIniString(settings::reader::EscortLibrary,
                                                  host_.reportSettings(), DefaultEscortLibrary);
        if (!api_->load(library)) {
            host_.tellEscort(
                QMessageBox::Critical,
                tx("Unable to load DLL. Please contact your supplier.", "RSEscortDllMissing") +
                    "\n\n" + qs(api_->notInstalledMessage()));
            return nullptr;
        }
    }
    return api_.get();
}

void EscortReader::readLive() {
    EscortApi* library = api();
    if (!library) return;
    const int port = host_.escortPort();
    EscortOutcome outcome;
    // The library talks to the serial port: on the device thread, like every adapter.
    io_.run([&] { outcome = EscortSession(*library).readLive(port); });
    show(outcome);
}

void EscortReader::readFile(const QString& fileName) {
    EscortApi* library = api();
    if (!library) return;
    show(EscortSession(*library).loadFile(fileName.toStdString()));
}

void EscortReader::show(const EscortOutcome& outcome) {
    switch (outcome.kind) {
    case EscortOutcome::Kind::Silent:
        return;
    case EscortOutcome::Kind::Error:
        host_.tellEscort(QMessageBox::Critical, qs(outcome.message));
        return;
    case EscortOutcome::Kind::Warning:
        host_.tellEscort(QMessageBox::Warning, qs(outcome.message));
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
    // The log: every reading into the table and the graph, shown once at the end.
    std::vector<std::vector<std::string>> rows;
    GraphData graph;
    for (const EscortReading& r : outcome.readings) {
        const auto row = escortRow(r.value, r.time, host_.reportSession().options());
        if (!row) continue; // a time that cannot be written adds nothing
        rows.push_back({row->timeText, row->valueText});
        graph.x.push_back(row->x);
        graph.y.push_back(row->y);
    }
    if (!rows.empty()) host_.reportStatus(tx("Read line", "RSReadLine") + " " + qs(rows.back()[0]));
    host_.showEscortReadings(details, rows, std::move(graph));
}

} // namespace fw::app
