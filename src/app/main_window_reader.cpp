// The reader engine bound to the window: the port, the insert flow (connected and
// disconnected loggers, LED, status texts, read errors, the insert rule, the removal timer,
// downloads, adapters plugged in or removed) tied to the window's controls, the download
// progress bar; the port and the adapter's access check are ReaderPort's (reader_port.h).
#include "app/device_change_watcher.h"
#include "app/device_io_runner.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/reader_port.h"
#include "app/status_line.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "desk/online_watch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

namespace fw::app {

// Binds the engine's driver first. Demo and network runs use the simulated port and skip the
// adapter and its access check. A negative port from the options sets readerDisabledAtStart_,
// which later makes loadInsertSettings report the reader as disabled and stops bindReader from
// scheduling the first display pass.
void MainWindow::setUpPort() {
    engine_->bindDriver();
    if (env_.network || env_.demo) {
        network_ = port_->useSimulated(env_.network);
        return;
    }
    const int port = optPort();
    if (port < 0) {
        readerDisabledAtStart_ = true;
        return;
    }
    port_->useAdapter(port, env_.ports);
    checkAdapterAccess();
}

void MainWindow::checkAdapterAccess() {
    // An empty message leaves the status line as it was; this is also called again after each USB
    // search.
    if (const QString message = port_->checkAccess(); !message.isEmpty()) setStatusPanel(message);
}

void MainWindow::startDeviceWatch() {
    // The watcher is created when an adapter scanner is supplied or in a real reader run (reader
    // started, neither demo nor network); otherwise device changes are not watched.
    const bool realRun = env_.startReader && !env_.demo && !env_.network;
    if (!env_.adapterScanner && !realRun) return;
    deviceWatcher_ = new DeviceChangeWatcher(
        env_.adapterScanner, [this] { wmDeviceChange(); }, this);
    deviceWatcher_->start();
}

// Returns false when the device is idle, so the caller goes on. Otherwise it queues again on io_
// and returns true so the caller stops. The queued call re-enters the caller, which checks busy
// once more.
bool MainWindow::laterIfDeviceBusy(std::function<void()> again) {
    if (!io_->busy()) return false;
    io_->defer(std::move(again));
    return true;
}

void MainWindow::wmDeviceChange() {
    // A device change that arrives during a device call is replayed after the call ends.
    if (laterIfDeviceBusy([this] { wmDeviceChange(); })) return;
    loadInsertSettings(); // the port is the one the options name now
    insert_->wmDeviceChange();
}

bool MainWindow::connectReader() {
    // With the reader not started, the flow is never touched and false is returned.
    if (!env_.startReader) return false;
    loadInsertSettings();
    return insert_->connectReader();
}

void MainWindow::selectInstructionsPage(const QString& status) {
    loadInsertSettings();
    // The status text is handed to the flow as a std::string.
    insert_->thermochronReaderCommsStatus(status.toStdString());
}

// Re-read from the options before each entry into the flow, so the port and flags changed in the
// options window apply from the next call. The four auto flags are not set here; they come from
// the settings file in bindReader and from the check boxes.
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
        // The blocker stops setChecked from emitting toggled, which would call
        // insertOptionToggled, which calls this method again.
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
    // Redrawn from the controller's settings, so a box it unticked as excluded shows unticked too.
    showInsertOptions();
}

void MainWindow::bindReader() {
    desk::InsertFlow& c = *insert_;
    desk::InsertSettings& s = c.settings;
    // All four auto flags default to false when the settings file has no value; they are loaded
    // before loadInsertSettings and showInsertOptions read them.
    s.autoDownload = readIniBool("Global", "AutoDownload", ini(), false);
    s.autoStopLogging = readIniBool("Global", "AutoStopLogging", ini(), false);
    s.autoExportToMultigraph = readIniBool("Global", "AutoexportToMultigraph", ini(), false);
    s.autoStart = readIniBool("Global", "AutoStart", ini(), false);
    loadInsertSettings();
    showInsertOptions();

    using desk::InsertFlow;
    const InsertFlow* f = &c;
    // A details request hides the log and actions tabs, shows the details tab and brings it to the
    // front.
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
    // The plain status is set first; when the port has a hint, the line becomes the status
    // followed by a space and the hint.
    connect(f, &InsertFlow::statusChanged, this, [this](const std::string& text) {
        const QString status = QString::fromStdString(text);
        setStatusPanel(status);
        // While the adapter's device cannot be opened, say what to do beside "not found".
        if (const QString hint = port_->notFoundHint(status); !hint.isEmpty())
            setStatusPanel(status + ' ' + hint);
    });
    connect(f, &InsertFlow::ledChanged, this,
            [this](uint32_t colour) { setLed(colour == desk::LedBusyColour); });
    connect(f, &InsertFlow::readerPageChanged, this, [this](const std::string& page) {
        // Only the page name "ReaderPresent" selects the present page; any other name selects the
        // absent page.
        instructionPages_->setCurrentWidget(page == "ReaderPresent" ? readerPresent_
                                                                    : readerAbsent_);
    });
    connect(f, &InsertFlow::detailsRequested, this, [this] { record_->showDetails(); });
    connect(f, &InsertFlow::readFailed, this,
            [this](const desk::ReadErrorDetails& d) { record_->showReadError(d); });
    connect(f, &InsertFlow::beepRequested, this, [this] {
        if (env_.beep)
            env_.beep();
        else
            QApplication::beep();
    });
    connect(f, &InsertFlow::downloadProgress, status_, &StatusLine::showProgress);
    // Each change is written under "Global" and saved at once; with no settings file the change is
    // not kept.
    connect(f, &InsertFlow::settingChanged, this, [this](const std::string& key, bool value) {
        if (IniFile* settings = ini()) {
            writeIniBool("Global", key, settings, value);
            settings->save();
        }
    });
    // A run begun on a serial port has no USB driver yet; the adapter found is checked.
    connect(f, &InsertFlow::usbSearchStarting, this, [this] { port_->prepareUsbSearch(); });
    connect(f, &InsertFlow::usbSearched, this, [this] { checkAdapterAccess(); });

    // The online watch and the progress bar are told about every ending. Only an incomplete
    // download goes on: actions are refreshed when deviceMode is 2, and a message is shown for
    // DeviceGone and Failed; any other ending shows none.
    engineEvents_.on(engine_->events.onDownloadEnded, [this](DownloadEnd how) {
        online_->downloadEnded(how == DownloadEnd::Complete);
        status_->endProgress();
        if (how == DownloadEnd::Complete) return;
        if (insert_->deviceMode == 2) refreshConnectedActions();
        if (how == DownloadEnd::DeviceGone)
            setStatusPanel(tx("The logger left the reader before the download ended.",
                              "RSDownloadLoggerGone"));
        else if (how == DownloadEnd::Failed)
            setStatusPanel(tx("The download failed.", "RSDownloadFailed"));
    });
    // Served in the middle of a page read too: the engine stops at the next page.
    connect(status_, &StatusLine::cancelRequested, this, [this] { engine_->cancelDownload(); });
    connect(doRead_, &QAction::triggered, this, [this] {
        // While busy, the action itself is re-triggered later, so the deferred run passes through
        // this same check and settings load.
        if (laterIfDeviceBusy([this] { doRead_->trigger(); })) return;
        loadInsertSettings();
        insert_->doReadExecute();
    });
    connect(doEnd_, &QAction::triggered, this, [this] {
        // The stop request is deferred the same way as a read, then handed to doEndNow(true).
        if (laterIfDeviceBusy([this] { doEnd_->trigger(); })) return;
        loadInsertSettings();
        insert_->doEndNow(true);
    });
    // A zero-delay timer runs the first display pass once control returns to the event loop, after
    // bindReader and the device watch setup have finished.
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
    // True only when Yes is chosen; any other answer, including closing the box, counts as no.
    return ask(QMessageBox::Warning,
               tx("Stopping the mission will stop it from recording. Do you want to stop it?",
                  "RSStopMissionRequest"),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace fw::app
