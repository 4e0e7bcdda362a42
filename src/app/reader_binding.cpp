#include "app/reader_binding.h"

#include "app/action_panel.h"
#include "app/device_change_watcher.h"
#include "app/device_io_runner.h"
#include "app/main_tabs.h"
#include "app/qt_strings.h"
#include "app/reader_port.h"
#include "app/status_line.h"
#include "app/window_environment.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "desk/online_watch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>

namespace fw::app {

ReaderBinding::ReaderBinding(ReaderHost& host, const MainWindowEnvironment& env,
                             ReaderEngine& engine, onewire::PortProvider& provider,
                             DeviceIoRunner& io, desk::InsertFlow& insert,
                             desk::OnlineWatch& online, QObject* parent)
    : QObject(parent), host_(host), env_(env), engine_(engine), io_(io), insert_(insert),
      online_(online), port_(std::make_unique<ReaderPort>(engine, provider)) {
    insert_.setQuestions(this);
}

ReaderBinding::~ReaderBinding() {
    insert_.setQuestions(nullptr);
}

std::shared_ptr<sim::SimNetwork> ReaderBinding::setUpPort() {
    engine_.bindDriver();
    if (env_.network || env_.demo) return port_->useSimulated(env_.network);
    const int port = host_.readerPort();
    if (port < 0) {
        disabledAtStart_ = true;
        return nullptr;
    }
    port_->useAdapter(port, env_.ports);
    checkAdapterAccess();
    return nullptr;
}

void ReaderBinding::checkAdapterAccess() {
    if (const QString message = port_->checkAccess(); !message.isEmpty())
        host_.readerStatus(message);
}

void ReaderBinding::startDeviceWatch() {
    const bool realRun = env_.startReader && !env_.demo && !env_.network;
    if (!env_.adapterScanner && !realRun) return;
    deviceWatcher_ = new DeviceChangeWatcher(
        env_.adapterScanner, [this] { adaptersChanged(); }, this);
    deviceWatcher_->start();
}

bool ReaderBinding::laterIfDeviceBusy(std::function<void()> again) {
    if (!io_.busy()) return false;
    io_.defer(std::move(again));
    return true;
}

void ReaderBinding::adaptersChanged() {
    if (laterIfDeviceBusy([this] { adaptersChanged(); })) return;
    loadInsertSettings(); // the port is the one the options name now
    insert_.adaptersChanged();
}

bool ReaderBinding::connectReader() {
    if (!env_.startReader) return false;
    loadInsertSettings();
    return insert_.connectReader();
}

void ReaderBinding::selectInstructionsPage(const QString& status) {
    loadInsertSettings();
    insert_.thermochronReaderCommsStatus(status.toStdString());
}

void ReaderBinding::loadInsertSettings() {
    desk::InsertSettings& s = insert_.settings;
    IniFile* ini = host_.readerSettings();
    s.thePort = host_.readerPort();
    s.fastDownload = readIniBool(settings::reader::FastDownload, ini, false);
    // Loggers are read one at a time until the online logger list exists.
    s.modeSettings = 0;
    s.readerType = host_.readerLoggerType();
    s.disableStart = readIniBool(settings::reader::DisableStart, ini, false);
    s.readerEnabled = !disabledAtStart_;
}

void ReaderBinding::showInsertOptions() {
    const desk::InsertSettings& s = insert_.settings;
    for (auto [box, on] : {std::pair{c_.autoDownload, s.autoDownload},
                           std::pair{c_.autoStopLogging, s.autoStopLogging},
                           std::pair{c_.autoExportToMultigraph, s.autoExportToMultigraph},
                           std::pair{c_.autoStart, s.autoStart}}) {
        const QSignalBlocker blocked(box);
        box->setChecked(on);
    }
}

void ReaderBinding::insertOptionToggled(QCheckBox* box, bool on) {
    // The controller unticks what the box excludes and stores every change; the boxes follow.
    if (box == c_.autoDownload)
        insert_.setAutoDownload(on);
    else if (box == c_.autoStopLogging)
        insert_.setAutoStopLogging(on);
    else if (box == c_.autoExportToMultigraph)
        insert_.setAutoExportToMultigraph(on);
    else if (box == c_.autoStart)
        insert_.setAutoStart(on);
    showInsertOptions();
}

void ReaderBinding::bind(const ReaderControls& controls) {
    c_ = controls;
    desk::InsertSettings& s = insert_.settings;
    IniFile* ini = host_.readerSettings();
    s.loadAutomation(ini);
    loadInsertSettings();
    showInsertOptions();
    bindFlow();
    for (QCheckBox* box :
         {c_.autoDownload, c_.autoStopLogging, c_.autoExportToMultigraph, c_.autoStart})
        connect(box, &QCheckBox::toggled, this,
                [this, box](bool on) { insertOptionToggled(box, on); });
    startDeviceWatch();
}

void ReaderBinding::bindFlow() {
    using desk::InsertFlow;
    const InsertFlow* f = &insert_;
    connect(f, &InsertFlow::showDetailsTabRequested, this, [this] {
        const MainTabs::Pages& page = c_.tabs->pages();
        c_.tabs->showTab(page.log, false);
        c_.tabs->showTab(page.actions, false);
        c_.tabs->showTab(page.details, true);
        c_.tabs->setCurrentWidget(page.details);
    });
    connect(f, &InsertFlow::hideLogTabRequested, this,
            [this] { c_.tabs->showTab(c_.tabs->pages().log, false); });
    connect(f, &InsertFlow::readEnabledChanged, c_.read, &QAction::setEnabled);
    connect(f, &InsertFlow::startEnabledChanged, c_.start, &QAction::setEnabled);
    connect(f, &InsertFlow::stopEnabledChanged, c_.end, &QAction::setEnabled);
    connect(f, &InsertFlow::restartHintShown, c_.restartHint, &QWidget::setVisible);
    connect(f, &InsertFlow::statusChanged, this, [this](const std::string& text) {
        const QString status = QString::fromStdString(text);
        host_.readerStatus(status);
        // While the adapter's device cannot be opened, say what to do beside "not found".
        if (const QString hint = port_->notFoundHint(status); !hint.isEmpty())
            host_.readerStatus(status + ' ' + hint);
    });
    connect(f, &InsertFlow::ledChanged, this,
            [this](uint32_t colour) { c_.actionPanel->setLed(colour == desk::LedBusyColour); });
    connect(f, &InsertFlow::readerPageChanged, this, [this](const std::string& page) {
        c_.instructionPages->setCurrentWidget(page == "ReaderPresent" ? c_.readerPresent
                                                                      : c_.readerAbsent);
    });
    connect(f, &InsertFlow::beepRequested, this, [this] {
        if (env_.beep)
            env_.beep();
        else
            QApplication::beep();
    });
    connect(f, &InsertFlow::downloadProgress, c_.status, &StatusLine::showProgress);
    connect(f, &InsertFlow::settingChanged, this, [this](const std::string& key, bool value) {
        if (IniFile* ini = host_.readerSettings()) {
            writeIniBool(settings::insert::AutoDownload.section, key, ini, value);
            ini->save();
        }
    });
    // A run begun on a serial port has no USB driver yet; the adapter found is checked.
    connect(f, &InsertFlow::usbSearchStarting, this, [this] { port_->prepareUsbSearch(); });
    connect(f, &InsertFlow::usbSearched, this, [this] { checkAdapterAccess(); });

    engineEvents_.on(engine_.events.onDownloadEnded, [this](DownloadEnd how) {
        online_.downloadEnded(how == DownloadEnd::Complete);
        c_.status->endProgress();
        if (how == DownloadEnd::Complete) return;
        if (insert_.deviceMode == 2) host_.refreshConnectedActions();
        if (how == DownloadEnd::DeviceGone)
            host_.readerStatus(tx("The logger left the reader before the download ended.",
                                  "RSDownloadLoggerGone"));
        else if (how == DownloadEnd::Failed)
            host_.readerStatus(tx("The download failed.", "RSDownloadFailed"));
    });
    // Served in the middle of a page read too: the engine stops at the next page.
    connect(c_.status, &StatusLine::cancelRequested, this, [this] { engine_.cancelDownload(); });
    connect(c_.read, &QAction::triggered, this, [this] {
        if (laterIfDeviceBusy([this] { c_.read->trigger(); })) return;
        loadInsertSettings();
        insert_.startDownload();
    });
    connect(c_.end, &QAction::triggered, this, [this] {
        if (laterIfDeviceBusy([this] { c_.end->trigger(); })) return;
        loadInsertSettings();
        insert_.doEndNow(true);
    });
}

bool ReaderBinding::detailsTabVisible() const {
    return c_.tabs->tabShown(c_.tabs->pages().details);
}

bool ReaderBinding::stopEnabled() const {
    return c_.end->isEnabled();
}

bool ReaderBinding::confirmStop() {
    return host_.askReader(
               QMessageBox::Warning,
               tx("Stopping the mission will stop it from recording. Do you want to stop it?",
                  "RSStopMissionRequest"),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace fw::app
