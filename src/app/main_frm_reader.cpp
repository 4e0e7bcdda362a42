// The reader engine bound to the window: port, connected and disconnected loggers, LED,
// status texts, downloads with their progress, read errors, the insert rule, the one-second
// removal timer, adapters plugged in or removed, and the check that the adapter's device can
// be opened.
#include "device/sim_network.h"

#include "app/device_change_watcher.h"
#include "app/main_form.h"
#include "app/qt_strings.h"
#include "core/translate.h"
#include "device/adapter_access.h"
#include "device/port_name.h"
#include "device/port_setup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

namespace fw::app {

void TMainFrm::setUpPort() {
    TThermocronReader& e = *engine_;
    e.DLLLoaded();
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

void TMainFrm::checkAdapterAccess() {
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

void TMainFrm::startDeviceWatch() {
    const bool realRun = env_.startReader && !env_.demo && !env_.network;
    if (!env_.adapterScanner && !realRun) return;
    deviceWatcher_ = new DeviceChangeWatcher(
        env_.adapterScanner, [this] { WMDeviceChange(); }, this);
    deviceWatcher_->start();
}

void TMainFrm::WMDeviceChange() {
    if (env_.beep)
        env_.beep();
    else
        QApplication::beep();
    // Simulated readers are never plugged in; a reader disabled at start stays off until the
    // next start, as ConnectReader keeps it.
    if (network_ || readerDisabledAtStart_) return;
    if (optPort() != 0 || engine_->IsCommunicating()) return;
    // A run begun on a serial port has no USB driver yet.
    onewire::PortSpec usb;
    usb.kind = onewire::PortKind::Usb;
    usb.portType = onewire::PortTypeUsb;
    usb.scanUsb = true;
    std::string error;
    onewire::preparePort(*provider_, usb, error);
    engine_->SetCommPort(0); // the USB adapters are searched again
    checkAdapterAccess();
    engine_->StartCommunicating();
}

void TMainFrm::bindReader() {
    TThermocronReader& e = *engine_;
    e.OnLEDState = [this](bool on) { SetLed(on); };
    e.OnCommsStatus = [this](const std::string& text) {
        const QString status = QString::fromStdString(text);
        SelectInstructionsPage(status);
        // While the adapter's device cannot be opened, say what to do beside "not found".
        if (status.endsWith("Reader found.") && status != "Reader not found.")
            adapterAccessMessage_.clear();
        else if (status == "Reader not found." && !adapterAccessMessage_.isEmpty())
            SetStatusPanel(status + ' ' + adapterAccessMessage_);
    };
    e.OnThermocronConnected = [this] {
        TimerTCDisconnected->stop();
        const QString rom = QString::fromStdString(engine_->ThermoCronID());
        const bool detailsShown = TabControl->isTabVisible(TabControl->indexOf(DetailsTab));
        if (rom == DeviceCurrent && detailsShown && DeviceMode == 2) {
            engine_->Verify(); // the same logger reported again
            return;
        }
        if (DeviceMode != 2) {
            TabControl->setTabVisible(TabControl->indexOf(LogTab), false);
            TabControl->setTabVisible(TabControl->indexOf(ActionsTab), false);
            TabControl->setTabVisible(TabControl->indexOf(DetailsTab), true);
            TabControl->setCurrentWidget(DetailsTab);
        }
        DeviceMode = 2;
        session_->DeviceInserted = true;
        DeviceCurrent = rom;
        setWindowTitle(ProductName);
        session_->JustConnected = true;
        session_->JustConnected2 = true;
        RefreshActionStates(true, false, false, 0);
        engine_->CheckMission();
    };
    e.OnThermocronDisconnected = [this] {
        if (session_->HasReloaded) {
            session_->HasReloaded = false;
            return;
        }
        TimerTCDisconnected->start();
        engine_->ResumeCommunicating();
    };
    e.OnCheckMissionComplete = [this] { session_->ThermocronReaderCheckMissionComplete(); };
    e.OnReadTimeComplete = [this] {
        showDetails();
        insertRule();
        if (!engine_->DownloadInProgress() && DeviceMode == 2) engine_->Verify();
    };
    e.OnReadError = [this](int16_t code) {
        showReadError(code);
        engine_->Verify();
    };
    e.OnLogReadComplete = [this] { session_->ThermocronReadCOmplete(); };
    e.OnReadBigComplete = [this] {
        session_->ThermocronReadBigComplete();
        if (DeviceMode == 2) engine_->Verify();
    };
    e.OnDownloadProgress = [this](int done, int total) {
        DownloadProgress->setVisible(true);
        DownloadProgress->setMaximum(std::max(total, 1));
        DownloadProgress->setValue(std::min(done, std::max(total, 1)));
    };
    e.OnDownloadEnded = [this](DownloadEnd how) {
        DownloadProgress->setVisible(false);
        if (how == DownloadEnd::Complete) return;
        if (DeviceMode == 2) RefreshConnectedActions();
        if (how == DownloadEnd::DeviceGone)
            SetStatusPanel(tx("The logger left the reader before the download ended.",
                              "RSDownloadLoggerGone"));
        else if (how == DownloadEnd::Failed)
            SetStatusPanel(tx("The download failed.", "RSDownloadFailed"));
    };
    if (env_.startReader && !readerDisabledAtStart_)
        QTimer::singleShot(0, this, [this] { SetDisplayBasedOnType(); });
    startDeviceWatch();
}

bool TMainFrm::ConnectReader() {
    if (!env_.startReader || readerDisabledAtStart_) return false;
    if (!engine_->DLLLoaded()) return false;
    engine_->SetOverdriveAllowed(optFlag("FastDownload", false));
    return engine_->StartCommunicating();
}

void TMainFrm::insertRule() {
    ResultsSession& s = *session_;
    if (!s.DeviceInserted || s.ReadingFile) return;
    const DecodedStatus& st = s.status();
    if (JustProgrammed) {
        engine_->Verify();
    } else if (!st.missionRunning && AutoStart->isChecked()) {
        SetStatusPanel(
            tx("Restarting missions arrives with mission programming.", "RSRestartLater"));
        engine_->Verify();
    } else if (st.missionRunning && AutoStopLogging->isChecked()) {
        SetStatusPanel(tx("Stopping missions arrives with mission programming.", "RSStopLater"));
        engine_->Verify();
    } else if (st.missionCount > 0 && AutoDownload->isChecked()) {
        DoReadExecute();
    } else {
        engine_->Verify();
    }
}

void TMainFrm::DoReadExecute() {
    if (DeviceMode != 2) return;
    TabControl->setTabVisible(TabControl->indexOf(LogTab), false);
    if (optLoggerType() != 0) return;
    ConnectReader();
    DoRead->setEnabled(false);
    SetStatusPanel(tx("Reading mission", "RSReadingMission"));
    DownloadProgress->setValue(0);
    DownloadProgress->setVisible(true);
    engine_->ReadAlarm();
}

void TMainFrm::TimerTCDisconnectedTimer() {
    TimerTCDisconnected->stop();
    CheckSave();
    RestartLabel1->setVisible(DoEnd->isEnabled());
    DeviceMode = 0;
    session_->DevicePresent = false;
    session_->DisplayLog = false;
    session_->DisplayConfig = false;
    JustProgrammed = false;
    DeviceCurrent.clear();
    NoDeviceState();
    SetStatusPanel(tx("Waiting", "RSWaiting"));
}

} // namespace fw::app
