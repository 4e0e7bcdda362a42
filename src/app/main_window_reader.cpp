// The reader engine bound to the window: the port, the insert flow (connected and
// disconnected loggers, LED, status texts, read errors, the insert rule, the removal timer,
// downloads, adapters plugged in or removed) tied to the window's controls, the download
// progress bar, and the check that the adapter's device can be opened.
#include "sim/sim_network.h"

#include "app/device_change_watcher.h"
#include "app/device_io_runner.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "desk/online_watch.h"
#include "onewire/adapter_access.h"
#include "onewire/port_name.h"
#include "onewire/port_setup.h"
#include "sim/sim_port.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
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
        sim::attachSimNetwork(*provider_, network_, 0);
        e.selectPort(onewire::PortTypeSim, 0);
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
    onewire::prepareAdapterPort(*provider_, spec);
    if (env_.ports) env_.ports(*provider_);
    onewire::selectPort(e, spec);
    checkAdapterAccess();
}

void MainWindow::checkAdapterAccess() {
    adapterAccessMessage_.clear();
    const int16_t type = static_cast<int16_t>(engine_->commPortType());
    if (type != onewire::PortTypeSerial && type != onewire::PortTypeUsb) return;
    // The USB search leaves no port number when it found no adapter it may open: the first
    // adapter then tells whether one is there and whether this user may open it.
    const auto num = static_cast<int16_t>(std::max(engine_->commPort(), 0));
    const onewire::AdapterAccessResult result =
        onewire::checkAdapterAccess(type, num, provider_->devicePath(type, num));
    if (result.access == onewire::AdapterAccess::Ready) return;
    adapterAccessMessage_ = QString::fromStdString(result.message);
    setStatusPanel(adapterAccessMessage_);
}

void MainWindow::startDeviceWatch() {
    const bool realRun = env_.startReader && !env_.demo && !env_.network;
    if (!env_.adapterScanner && !realRun) return;
    deviceWatcher_ = new DeviceChangeWatcher(
        env_.adapterScanner, [this] { wmDeviceChange(); }, this);
    deviceWatcher_->start();
}

bool MainWindow::laterIfDeviceBusy(std::function<void()> again) {
    if (!io_->busy()) return false;
    io_->defer(std::move(again));
    return true;
}

void MainWindow::wmDeviceChange() {
    if (laterIfDeviceBusy([this] { wmDeviceChange(); })) return;
    loadInsertSettings(); // the port is the one the options name now
    insert_->wmDeviceChange();
}

bool MainWindow::connectReader() {
    if (!env_.startReader) return false;
    loadInsertSettings();
    return insert_->connectReader();
}

void MainWindow::selectInstructionsPage(const QString& status) {
    loadInsertSettings();
    insert_->thermochronReaderCommsStatus(status.toStdString());
}

void MainWindow::loadInsertSettings() {
    desk::InsertSettings& s = insert_->settings;
    s.thePort = optPort();
    s.fastDownload = optFlag("FastDownload", false);
    // Loggers are read one at a time until the online logger list exists.
    s.modeSettings = 0;
    s.readerType = optLoggerType();
    s.disableStart = optFlag("DisableStart", false);
    s.readerEnabled = !readerDisabledAtStart_;
}

void MainWindow::showInsertOptions() {
    const desk::InsertSettings& s = insert_->settings;
    for (auto [box, on] :
         {std::pair{autoDownload_, s.autoDownload}, std::pair{autoStopLogging_, s.autoStopLogging},
          std::pair{autoExportToMultigraph_, s.autoExportToMultigraph},
          std::pair{autoStart_, s.autoStart}}) {
        const QSignalBlocker blocked(box);
        box->setChecked(on);
    }
}

void MainWindow::insertOptionToggled(QCheckBox* box, bool on) {
    // The controller unticks what the box excludes and stores every change; the boxes follow.
    if (box == autoDownload_)
        insert_->setAutoDownload(on);
    else if (box == autoStopLogging_)
        insert_->setAutoStopLogging(on);
    else if (box == autoExportToMultigraph_)
        insert_->setAutoExportToMultigraph(on);
    else if (box == autoStart_)
        insert_->setAutoStart(on);
    showInsertOptions();
}

void MainWindow::bindReader() {
    desk::InsertFlow& c = *insert_;
    desk::InsertSettings& s = c.settings;
    s.autoDownload = readIniBool("Global", "AutoDownload", ini(), false);
    s.autoStopLogging = readIniBool("Global", "AutoStopLogging", ini(), false);
    s.autoExportToMultigraph = readIniBool("Global", "AutoexportToMultigraph", ini(), false);
    s.autoStart = readIniBool("Global", "AutoStart", ini(), false);
    loadInsertSettings();
    showInsertOptions();

    using desk::InsertFlow;
    const InsertFlow* f = &c;
    connect(f, &InsertFlow::showDetailsTabRequested, this, [this] {
        showTab(logTab_, false);
        showTab(actionsTab_, false);
        showTab(detailsTab_, true);
        tabControl_->setCurrentWidget(detailsTab_);
    });
    connect(f, &InsertFlow::hideLogTabRequested, this, [this] { showTab(logTab_, false); });
    connect(f, &InsertFlow::tabsChanged, this, [this] { showTabs(); });
    connect(f, &InsertFlow::actionsChanged, this,
            [this] { refreshActionStates(true, false, false, 0); });
    connect(f, &InsertFlow::readerEmptied, this, [this] { noDeviceState(); });
    connect(f, &InsertFlow::readEnabledChanged, doRead_, &QAction::setEnabled);
    connect(f, &InsertFlow::startEnabledChanged, doStart_, &QAction::setEnabled);
    connect(f, &InsertFlow::stopEnabledChanged, doEnd_, &QAction::setEnabled);
    connect(f, &InsertFlow::restartHintShown, restartLabel_, &QWidget::setVisible);
    connect(f, &InsertFlow::statusChanged, this, [this](const std::string& text) {
        const QString status = QString::fromStdString(text);
        setStatusPanel(status);
        // While the adapter's device cannot be opened, say what to do beside "not found".
        if (status.endsWith("Reader found.") && status != "Reader not found.")
            adapterAccessMessage_.clear();
        else if (status == "Reader not found." && !adapterAccessMessage_.isEmpty())
            setStatusPanel(status + ' ' + adapterAccessMessage_);
    });
    connect(f, &InsertFlow::ledChanged, this,
            [this](uint32_t colour) { setLed(colour == desk::LedBusyColour); });
    connect(f, &InsertFlow::readerPageChanged, this, [this](const std::string& page) {
        instructionPages_->setCurrentWidget(page == "ReaderPresent" ? readerPresent_
                                                                    : readerAbsent_);
    });
    connect(f, &InsertFlow::detailsRequested, this, [this] { showDetails(); });
    connect(f, &InsertFlow::readFailed, this,
            [this](const desk::ReadErrorDetails& d) { showReadError(d); });
    connect(f, &InsertFlow::beepRequested, this, [this] {
        if (env_.beep)
            env_.beep();
        else
            QApplication::beep();
    });
    connect(f, &InsertFlow::downloadProgress, this, [this](int done, int total) {
        if (!downloadCancel_->isVisible()) {
            downloadCancel_->setText(tx("Cancel", "RSCancelDownload"));
            downloadCancel_->setVisible(true);
        }
        downloadProgress_->setVisible(true);
        downloadProgress_->setMaximum(std::max(total, 1));
        downloadProgress_->setValue(std::min(done, std::max(total, 1)));
    });
    connect(f, &InsertFlow::settingChanged, this, [this](const std::string& key, bool value) {
        if (IniFile* settings = ini()) {
            writeIniBool("Global", key, settings, value);
            settings->save();
        }
    });
    // A run begun on a serial port has no USB driver yet; the adapter found is checked.
    connect(f, &InsertFlow::usbSearchStarting, this, [this] {
        onewire::PortSpec usb;
        usb.kind = onewire::PortKind::Usb;
        usb.portType = onewire::PortTypeUsb;
        usb.scanUsb = true;
        onewire::prepareAdapterPort(*provider_, usb);
    });
    connect(f, &InsertFlow::usbSearched, this, [this] { checkAdapterAccess(); });

    engineEvents_.on(engine_->events.onDownloadEnded, [this](DownloadEnd how) {
        online_->downloadEnded(how == DownloadEnd::Complete);
        downloadProgress_->setVisible(false);
        downloadCancel_->setVisible(false);
        if (how == DownloadEnd::Complete) return;
        if (insert_->deviceMode == 2) refreshConnectedActions();
        if (how == DownloadEnd::DeviceGone)
            setStatusPanel(tx("The logger left the reader before the download ended.",
                              "RSDownloadLoggerGone"));
        else if (how == DownloadEnd::Failed)
            setStatusPanel(tx("The download failed.", "RSDownloadFailed"));
    });
    // Served in the middle of a page read too: the engine stops at the next page.
    connect(downloadCancel_, &QPushButton::clicked, this, [this] { engine_->cancelDownload(); });
    connect(doRead_, &QAction::triggered, this, [this] {
        if (laterIfDeviceBusy([this] { doRead_->trigger(); })) return;
        loadInsertSettings();
        insert_->doReadExecute();
    });
    connect(doEnd_, &QAction::triggered, this, [this] {
        if (laterIfDeviceBusy([this] { doEnd_->trigger(); })) return;
        loadInsertSettings();
        insert_->doEndNow(true);
    });
    if (env_.startReader && !readerDisabledAtStart_)
        QTimer::singleShot(0, this, [this] { setDisplayBasedOnType(); });
    startDeviceWatch();
}

bool MainWindow::detailsTabVisible() const {
    return tabControl_->isTabVisible(tabControl_->indexOf(detailsTab_));
}

bool MainWindow::stopEnabled() const {
    return doEnd_->isEnabled();
}

bool MainWindow::confirmStop() {
    return ask(QMessageBox::Warning,
               tx("Stopping the mission will stop it from recording. Do you want to stop it?",
                  "RSStopMissionRequest"),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace fw::app
