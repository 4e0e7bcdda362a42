// The main window's side of the collector download window: naming, the database, showing a
// mission and the file list.
#include "app/device_io_runner.h"
#include "app/evidence_status.h"
#include "app/harvex_list_window.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "desk/results_session.h"
#include "onewire/port_provider.h"
#include "onewire/serial_port.h"
#include "reader/reader_engine.h"

#include <QFileDialog>

namespace fw::app {

void MainWindow::openHarvexList() {
    // The list window is built once and kept; later calls only set its port and bring it forward.
    if (!harvexList_) {
        HarvexListHooks hooks;
        hooks.devicePath = [](int port) { return serial::serialDevicePath(port); };
        hooks.fileName = [this](const std::string& description) {
            return naming_->collectorFileName(description);
        };
        // A saved collector file is first entered in the evidence record with its registration
        // number and port, then recorded in the database.
        hooks.saved = [this](const std::filesystem::path& file, const std::string& registration,
                             const std::string& port) {
            evidence_->collectorFileSaved(file, registration, port);
            database_->recordCollectorFile(file);
        };
        hooks.display = [this](const std::filesystem::path& file) {
            files_->reloadFile(qPath(file));
        };
        hooks.finished = [this] { refreshFileList(); };
        hooks.message = [this](QMessageBox::Icon icon, const QString& text,
                               QMessageBox::StandardButtons buttons) {
            return ask(icon, text, buttons);
        };
        // Firmware is picked from *.hex files, starting in the naming options' folder; a cancelled
        // dialog returns an empty string.
        hooks.firmwareFile = [this] {
            return QFileDialog::getOpenFileName(this, QString(), qPath(naming_->options().folder),
                                                "Firmware (*.hex)");
        };
        hooks.productName = productName_;
        harvexList_ = new HarvexListWindow(*io_, std::move(hooks), ini(), this);
        // Closing it gives the reader its port back.
        connect(harvexList_, &QDialog::finished, this, [this] {
            // Only a port this window took is handed back. The flag is cleared first, and
            // restarting communication is deferred through io_ rather than done inside the signal.
            if (!harvexTookReaderPort_) return;
            harvexTookReaderPort_ = false;
            io_->defer([this] { engine_->startCommunicating(); });
        });
    }
    // The window's own port setting wins; without it, the general collector port is used, and
    // without that, port 1.
    const int port = readIniInteger(settings::reader::HarvexWindowPort, ini(),
                                    readIniInteger(settings::reader::HarvexPort, ini(), 1));
    harvexList_->setPort(port);
    // The collector on the reader's own serial port: the reader lets go of it meanwhile.
    if (engine_->commPortType() == onewire::PortTypeSerial && engine_->commPort() == port &&
        engine_->isCommunicating() && !harvexTookReaderPort_) {
        harvexTookReaderPort_ = true;
        io_->defer([this] { engine_->stopCommunicating(true); });
    }
    harvexList_->show();
    harvexList_->raise();
}

} // namespace fw::app
