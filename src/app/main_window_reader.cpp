// The reader engine bound to the window: the port, the insert controller (connected and
// disconnected loggers, LED, status texts, read errors, the insert rule, the removal timer,
// downloads, adapters plugged in or removed) tied to the window's controls, the download
// progress bar, and the check that the adapter's device can be opened.
#include "sim/sim_network.h"

#include "app/device_change_watcher.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "onewire/adapter_access.h"
#include "onewire/port_name.h"
#include "reader/port_setup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

namespace fw::app {

void MainWindow::setUpPort() {
    ReaderEngine& e = *engine_;
    e.bindDriver();
    if (env_.network || env_.demo) {
        network_ = env_.network;
        if (!network_) {
            network_ = sim::SimNetwork::builtInDemo();
            // The demo starts with an empty reader: the simulated reader panel puts loggers on.
            for (const std::string& rom : network_->registrations())
                network_->setOnBus(rom, false);
        }
        onewire::attachSimNetwork(*provider_, network_, 0);
        e.SelectPort(onewire::PortTypeSim, 0);
        return;
    }
    const int port = optPort();
    if (port < 0) {
        readerDisabledAtStart_ = true;
        return;
    }
    onewire::PortSpec spec;
    if (port == 0) {
        spec.kind = onewire::PortKind::Usb;
        spec.portType = onewire::PortTypeUsb;
        spec.scanUsb = true;
    } else {
        spec.kind = onewire::PortKind::Serial;
        spec.portType = onewire::PortTypeSerial;
        spec.portNum = static_cast<int16_t>(port);
    }
    std::string error;
    onewire::preparePort(*provider_, spec, error);
    onewire::selectPort(e, spec);
    checkAdapterAccess();
}

void MainWindow::checkAdapterAccess() {
    adapterAccessMessage_.clear();
    const int16_t type = static_cast<int16_t>(engine_->CommPortType());
    if (type != onewire::PortTypeSerial && type != onewire::PortTypeUsb) return;
    // The USB search leaves no port number when it found no adapter it may open: the first
    // adapter then tells whether one is there and whether this user may open it.
    const auto num = static_cast<int16_t>(std::max(engine_->CommPort(), 0));
    const onewire::AdapterAccessResult result =
        onewire::checkAdapterAccess(type, num, provider_->devicePath(type, num));
    if (result.access == onewire::AdapterAccess::Ready) return;
    adapterAccessMessage_ = QString::fromStdString(result.message);
    SetStatusPanel(adapterAccessMessage_);
}

void MainWindow::startDeviceWatch() {
    const bool realRun = env_.startReader && !env_.demo && !env_.network;
    if (!env_.adapterScanner && !realRun) return;
    deviceWatcher_ = new DeviceChangeWatcher(
        env_.adapterScanner, [this] { WMDeviceChange(); }, this);
    deviceWatcher_->start();
}

void MainWindow::WMDeviceChange() {
    loadInsertSettings(); // the port is the one the options name now
    insert_->WMDeviceChange();
}

bool MainWindow::ConnectReader() {
    if (!env_.startReader) return false;
    loadInsertSettings();
    return insert_->ConnectReader();
}

void MainWindow::SelectInstructionsPage(const QString& status) {
    loadInsertSettings();
    insert_->ThermochronReaderCommsStatus(status.toStdString());
}

void MainWindow::loadInsertSettings() {
    InsertSettings& s = insert_->settings;
    s.ThePort = optPort();
    s.FastDownload = optFlag("FastDownload", false);
    // Loggers are read one at a time until the online logger list exists.
    s.ModeSettings = 0;
    s.ReaderType = optLoggerType();
    s.DisableStart = optFlag("DisableStart", false);
    s.ReaderEnabled = !readerDisabledAtStart_;
}

void MainWindow::showInsertOptions() {
    const InsertSettings& s = insert_->settings;
    for (auto [box, on] :
         {std::pair{AutoDownload, s.AutoDownload}, std::pair{AutoStopLogging, s.AutoStopLogging},
          std::pair{AutoExportToMultigraph, s.AutoExportToMultigraph},
          std::pair{AutoStart, s.AutoStart}}) {
        const QSignalBlocker blocked(box);
        box->setChecked(on);
    }
}

void MainWindow::insertOptionToggled(QCheckBox* box, bool on) {
    // The controller unticks what the box excludes and stores every change; the boxes follow.
    if (box == AutoDownload)
        insert_->SetAutoDownload(on);
    else if (box == AutoStopLogging)
        insert_->SetAutoStopLogging(on);
    else if (box == AutoExportToMultigraph)
        insert_->SetAutoExportToMultigraph(on);
    else if (box == AutoStart)
        insert_->SetAutoStart(on);
    showInsertOptions();
}

void MainWindow::bindReader() {
    InsertController& c = *insert_;
    InsertSettings& s = c.settings;
    s.AutoDownload = ReadIniBool("Global", "AutoDownload", ini(), false);
    s.AutoStopLogging = ReadIniBool("Global", "AutoStopLogging", ini(), false);
    s.AutoExportToMultigraph = ReadIniBool("Global", "AutoexportToMultigraph", ini(), false);
    s.AutoStart = ReadIniBool("Global", "AutoStart", ini(), false);
    loadInsertSettings();
    showInsertOptions();

    auto tabShown = [this](QWidget* tab, bool shown) {
        TabControl->setTabVisible(TabControl->indexOf(tab), shown);
    };
    InsertHooks& h = c.hooks;
    h.showDetailsTab = [this, tabShown] {
        tabShown(LogTab, false);
        tabShown(ActionsTab, false);
        tabShown(DetailsTab, true);
        TabControl->setCurrentWidget(DetailsTab);
    };
    h.detailsTabVisible = [this] {
        return TabControl->isTabVisible(TabControl->indexOf(DetailsTab));
    };
    h.hideLogTab = [tabShown, this] { tabShown(LogTab, false); };
    h.refreshTabs = [this] { ShowTabs(); };
    h.refreshActions = [this] { RefreshActionStates(true, false, false, 0); };
    h.emptyReaderActions = [this] { NoDeviceState(); };
    h.enableRead = [this](bool on) { DoRead->setEnabled(on); };
    h.enableStart = [this](bool on) { DoStart->setEnabled(on); };
    h.enableStop = [this](bool on) { DoEnd->setEnabled(on); };
    h.stopEnabled = [this] { return DoEnd->isEnabled(); };
    h.restartLabels = [this](bool visible) { RestartLabel1->setVisible(visible); };
    h.statusBar = [this](const std::string& text) {
        const QString status = QString::fromStdString(text);
        SetStatusPanel(status);
        // While the adapter's device cannot be opened, say what to do beside "not found".
        if (status.endsWith("Reader found.") && status != "Reader not found.")
            adapterAccessMessage_.clear();
        else if (status == "Reader not found." && !adapterAccessMessage_.isEmpty())
            SetStatusPanel(status + ' ' + adapterAccessMessage_);
    };
    h.led = [this](uint32_t colour) { SetLed(colour == LedBusyColour); };
    h.readerPage = [this](const std::string& page) {
        InstructionPages->setCurrentWidget(page == "ReaderPresent" ? ReaderPresent : ReaderAbsent);
    };
    h.buildDetails = [this] { showDetails(); };
    h.showReadError = [this](const ReadErrorDetails& d) { showReadError(d); };
    h.bulkProgramming = [] { return false; }; // no bulk programming in this version
    h.confirmStop = [this] {
        return ask(QMessageBox::Warning,
                   tx("Stopping the mission will stop it from recording. Do you want to stop it?",
                      "RSStopMissionRequest"),
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    h.beep = [this] {
        if (env_.beep)
            env_.beep();
        else
            QApplication::beep();
    };
    h.downloadProgress = [this](int done, int total) {
        DownloadProgress->setVisible(true);
        DownloadProgress->setMaximum(std::max(total, 1));
        DownloadProgress->setValue(std::min(done, std::max(total, 1)));
    };
    h.storeSetting = [this](const std::string& key, bool value) {
        if (IniFile* settings = ini()) {
            WriteIniBool("Global", key, settings, value);
            settings->save();
        }
    };
    // A run begun on a serial port has no USB driver yet; the adapter found is checked.
    h.prepareUsbSearch = [this] {
        onewire::PortSpec usb;
        usb.kind = onewire::PortKind::Usb;
        usb.portType = onewire::PortTypeUsb;
        usb.scanUsb = true;
        std::string error;
        onewire::preparePort(*provider_, usb, error);
    };
    h.usbSearched = [this] { checkAdapterAccess(); };

    engine_->OnDownloadEnded = [this](DownloadEnd how) {
        DownloadProgress->setVisible(false);
        if (how == DownloadEnd::Complete) return;
        if (insert_->DeviceMode == 2) RefreshConnectedActions();
        if (how == DownloadEnd::DeviceGone)
            SetStatusPanel(tx("The logger left the reader before the download ended.",
                              "RSDownloadLoggerGone"));
        else if (how == DownloadEnd::Failed)
            SetStatusPanel(tx("The download failed.", "RSDownloadFailed"));
    };
    connect(DoRead, &QAction::triggered, this, [this] {
        loadInsertSettings();
        insert_->DoReadExecute();
    });
    connect(DoEnd, &QAction::triggered, this, [this] {
        loadInsertSettings();
        insert_->DoEndNow(true);
    });
    if (env_.startReader && !readerDisabledAtStart_)
        QTimer::singleShot(0, this, [this] { SetDisplayBasedOnType(); });
    startDeviceWatch();
}

} // namespace fw::app
