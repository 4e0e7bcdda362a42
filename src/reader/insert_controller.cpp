#include "reader/insert_controller.h"

#include "core/date_time.h"
#include "core/translate.h"
#include "reader/mission_writer.h"
#include "thermochron/device_clock.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <algorithm>

namespace fw {

namespace {

template <typename Hook, typename... Args> void call(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}

constexpr int DisconnectDelayMs = 1000;
constexpr int UserPage14 = 14;

} // namespace

std::string ReadErrorDetails::text() const {
    std::string out = heading + "\n\n" + section + "\n";
    for (const auto& [caption, value] : lines)
        out += caption + " " + value + "\n";
    return out;
}

InsertController::InsertController(ReaderEngine& engine, ResultsSession& session,
                                   EngineTimers& timers)
    : engine_(engine), session_(session), disconnectTimer_(timers.makeTimer()) {
    disconnectTimer_->setInterval(DisconnectDelayMs);
    disconnectTimer_->setEnabled(false);
    disconnectTimer_->setHandler([this] { timerTcDisconnectedTimer(); });

    events_.emplace(engine_.events); // they come back as they were when the controller ends
    ReaderEvents& events = engine_.events;
    events.onThermochronConnected = [this] { thermochronReaderThermochronConnected(); };
    events.onThermochronDisconnected = [this] { thermochronReaderThermochronDisconnected(); };
    events.onLedState = [this](bool on) { thermochronReaderLedState(on); };
    events.onCommsStatus = [this](const std::string& s) { thermochronReaderCommsStatus(s); };
    events.onReadTimeComplete = [this] { thermochronReaderReadTimeComplete(); };
    events.onReadError = [this](DeviceStatus e) { thermochronReadError(e); };
    events.onCheckMissionComplete = [this] { thermochronReaderCheckMissionComplete(); };
    events.onWriteMissionComplete = [this] { thermochronReaderWriteMissionComplete(); };
    events.onStopMissionComplete = [this] { thermochronReaderStopMissionComplete(); };
    events.onDownloadProgress = [this](int done, int total) {
        call(hooks.downloadProgress, done, total);
    };
    events.onBuildRegisterImage = [this] {
        buildRestartImage(engine_.images, engine_.writeMissionMode,
                          isHumidityModel(engine_.getType()), nowLocal());
    };

    auto& h = session_.hooks();
    // Only a logger on the reader is polled: a reloaded file (or a logger gone) must leave the
    // engine searching, or the next logger put on would never be found.
    h.verifyLogger = [this] {
        if (deviceMode == 2 && !session_.readingFile) engine_.verify();
    };
    h.showDetails = [this] { call(hooks.buildDetails); };
    h.insertRule = [this] { insertRule(); };
    h.readUserPage14 = [this](std::array<uint8_t, 32>& page) {
        auto rom = std::span<int16_t, 9>(engine_.images.ds1921.rom).first<8>();
        return engine_.readPage(UserPage14, page, rom) == DeviceStatus::Success;
    };
}

InsertController::~InsertController() {
    auto& h = session_.hooks();
    h.verifyLogger = nullptr;
    h.showDetails = nullptr;
    h.insertRule = nullptr;
    h.readUserPage14 = nullptr;
}

void InsertController::status(const std::string& text) {
    statusBarText = text;
    call(hooks.statusBar, text);
}

void InsertController::updateDeviceFlags() {
    const DecodedStatus st = summarizeStatus(engine_.images);
    deviceRunning = st.missionRunning;
    deviceLogged = st.missionCount > 0;
    session_.devicePresent = !engine_.deviceGone;
}

// --- Window operations ----------------------------------------------------------------------

bool InsertController::connectReader() {
    if (!settings.readerEnabled || !engine_.bindDriver()) return false;
    failedConnection = false;
    engine_.setOverdriveAllowed(settings.fastDownload);
    return engine_.startCommunicating();
}

void InsertController::wmDeviceChange() {
    call(hooks.beep);
    // A simulated reader is never plugged in; a reader disabled at start stays off.
    if (!settings.readerEnabled || engine_.commPortType() == onewire::PortTypeSim) return;
    if (settings.thePort != 0 || engine_.isCommunicating()) return;
    call(hooks.prepareUsbSearch);
    engine_.setCommPort(0); // the USB adapters are searched again
    call(hooks.usbSearched);
    engine_.startCommunicating();
}

void InsertController::timerTcDisconnectedTimer() {
    disconnectTimer_->setEnabled(false);
    call(session_.hooks().checkSave);
    call(hooks.restartLabels, hooks.stopEnabled ? hooks.stopEnabled() : false);
    deviceMode = 0;
    call(hooks.emptyReaderActions);
    status(translate("Waiting", "RSWaiting"));
    session_.devicePresent = false;
    session_.displayLog = false;
    session_.displayConfig = false;
    justProgrammed = false;
    deviceCurrent.clear();
    call(hooks.refreshTabs);
}

void InsertController::doReadExecute() {
    if (deviceMode != 2) return; // nothing on the reader to download
    call(hooks.hideLogTab);
    if (settings.readerType != 0) return; // the other reader types have their own windows
    connectReader();
    call(hooks.clearViewFlags);
    engine_.events.onLogReadComplete = [this] { session_.thermochronReadComplete(); };
    engine_.events.onReadBigComplete = [this] { session_.thermochronReadBigComplete(); };
    engine_.events.onStopMissionComplete = [this] { thermochronStopComplete(); };
    // Read is disabled and the status set before the download starts: a DS1921 download runs
    // to its end inside readAlarm, and its completion enables Read again.
    call(hooks.enableRead, false);
    status(translate("Reading mission", "RSReadingMission"));
    engine_.readAlarm();
}

void InsertController::showDetails() {
    call(hooks.buildDetails);
    insertRule();
}

void InsertController::insertRule() {
    if (session_.readingFile) return; // a reloaded file is no logger to act on
    if (hooks.bulkProgramming && hooks.bulkProgramming()) {
        call(hooks.doStartExecute);
        return;
    }
    if (!session_.deviceInserted) return;
    updateDeviceFlags();
    if (listDownload) {
        listDownload = false;
        doReadExecute();
    } else if (justProgrammed) {
        engine_.verify();
    } else if (!deviceRunning && settings.autoStart) {
        restartLogging();
    } else if (deviceRunning && settings.autoStopLogging) {
        // The stop must end in its download (or a clock read) even before the first
        // download has put that completion in place.
        engine_.events.onStopMissionComplete = [this] { thermochronStopComplete(); };
        stopAndLoad = true;
        doEndNow(false);
        stopAndLoad = false;
    } else if (deviceLogged && settings.autoDownload) {
        doReadExecute();
    } else {
        engine_.verify();
    }
}

void InsertController::restartLogging() {
    status(translate("Writing mission", "RSWritingMission"));
    autoReprogramming = true;
    MissionWriter writer(engine_);
    lastWrite = writer.restart();
    justProgrammed = true;
    status(lastWrite.message); // "Done", or what the logger holds instead
    engine_.checkMission();
}

void InsertController::doEndNow(bool ask) {
    if (settings.disableStart || deviceMode != 2) return; // no logger on the reader: no stop
    if (ask && !(hooks.confirmStop && hooks.confirmStop())) return;
    status(translate("Stopping Thermochron", "RSStoppingThermocron"));
    engine_.stopCurrentMission();
    if (recorder) {
        std::vector<std::string> values;
        for (int n = 1; n <= session_.descriptions().numberSlots(); ++n)
            values.push_back(session_.descriptions().slot(n).currentValue);
        recorder->missionEnded(
            missionRecord(engine_.thermochronId(), session_.descriptions(), values));
    }
}

void InsertController::setAutoDownload(bool on) {
    settings.autoDownload = on;
    call(hooks.storeSetting, "AutoDownload", on);
    if (on) setAutoStart(false);
}

void InsertController::setAutoStopLogging(bool on) {
    settings.autoStopLogging = on;
    call(hooks.storeSetting, "AutoStopLogging", on);
    if (on) setAutoStart(false);
}

void InsertController::setAutoExportToMultigraph(bool on) {
    settings.autoExportToMultigraph = on;
    call(hooks.storeSetting, "AutoexportToMultigraph", on);
    if (on) setAutoStart(false);
}

void InsertController::setAutoStart(bool on) {
    if (settings.autoStart == on && !on) return;
    settings.autoStart = on;
    call(hooks.storeSetting, "AutoStart", on);
    if (!on) return;
    if (settings.autoDownload) setAutoDownload(false);
    if (settings.autoStopLogging) setAutoStopLogging(false);
    if (settings.autoExportToMultigraph) setAutoExportToMultigraph(false);
}

// --- Engine events --------------------------------------------------------------------------

void InsertController::thermochronReaderThermochronConnected(bool fromOnlineList) {
    const std::string id = engine_.thermochronId();
    if (disconnectTimer_->enabled()) {
        disconnectTimer_->setEnabled(false);
        // Another logger within the second: the one that left gets its save check and the
        // window its reset first, so its results are not lost unasked.
        if (id != deviceCurrent) timerTcDisconnectedTimer();
    }
    const bool detailsVisible = hooks.detailsTabVisible ? hooks.detailsTabVisible() : true;
    if (id == deviceCurrent && detailsVisible && deviceMode == 2) {
        // The same logger reported again: keep the display; poll it at the slow rate rather
        // than searching for it at the fast one.
        if (engine_.engineMode == EngineMode::WaitForLogger) engine_.verify();
        return;
    }
    // Its read replaces a display reloaded over it: from now on its removal resets the window.
    session_.hasReloaded = false;
    if (deviceMode != 2) call(hooks.showDetailsTab);
    deviceMode = 2;
    session_.deviceInserted = true;
    deviceCurrent = id;
    if (settings.modeSettings == 0 || fromOnlineList) {
        session_.justConnected = true;
        session_.justConnected2 = true;
        call(hooks.refreshActions);
        engine_.checkMission();
    }
}

void InsertController::thermochronReaderThermochronDisconnected() {
    if (session_.hasReloaded) {
        session_.hasReloaded = false;
        return;
    }
    disconnectTimer_->setEnabled(true);
    engine_.resumeCommunicating();
}

void InsertController::thermochronReaderLedState(bool state) {
    call(hooks.led, state ? LedBusyColour : LedIdleColour);
}

void InsertController::thermochronReaderCommsStatus(const std::string& text) {
    status(text);
    std::string page = readerPage;
    if (settings.thePort == -1)
        page = "ReaderPresent";
    else if (text == "Reader not found.")
        page = "ReaderAbsent";
    else if (text == "USB Reader found." || text == "Serial Reader found." ||
             text == "Simulated Reader found.")
        page = "ReaderPresent";
    if (page != readerPage) {
        readerPage = page;
        call(hooks.readerPage, page);
    }
}

void InsertController::thermochronReaderReadTimeComplete() {
    updateDeviceFlags();
    showDetails();
    // Back to polling presence, unless the rule chose something else: left in the clock-read
    // mode the engine would read the clock at every tick.
    if (engine_.engineMode == EngineMode::ReadTime && deviceMode == 2) engine_.verify();
}

void InsertController::thermochronReadError(DeviceStatus error) {
    ReadErrorDetails d;
    d.heading = translate("Error reading logger", "RSErrorReadingLogger");
    d.section = translate("Error", "RSError");
    d.lines.emplace_back(translate("Error Number:", "RSErrorNumber"),
                         std::to_string(statusCode(error)));
    if (error == DeviceStatus::PageCrcError) {
        d.lines.emplace_back(translate("Cause:", "RSCause"),
                             translate("Battery dead. Unit needs replacing", "RSBatteryDead"));
        d.lines.emplace_back(translate("Solution:", "RSSolution"),
                             translate("Unit needs replacing.", "RSUnitNeedsReplacing"));
    } else if (error == DeviceStatus::CrcError) {
        d.lines.emplace_back(
            translate("Cause:", "RSCause"),
            translate("Battery dead, password set or memory corrupt. ", "RSBatteryOrPassword"));
        d.lines.emplace_back(translate("Solution:", "RSSolution"),
                             translate("Unit probably needs replacing.", "RSUnitProbablyReplace"));
    }
    call(hooks.showReadError, d);
    call(hooks.enableStart, false);
    call(hooks.enableStop, false);
    call(hooks.enableRead, false);
}

void InsertController::thermochronReaderCheckMissionComplete() {
    updateDeviceFlags();
    session_.thermochronReaderCheckMissionComplete();
}

void InsertController::thermochronReaderWriteMissionComplete() {
    // Only restarts are written from here: their descriptions stay as they are.
    if (autoReprogramming) status(translate("Done", "RSDone"));
    engine_.checkMission();
}

void InsertController::thermochronReaderStopMissionComplete() {
    if (!stopAndLoad) engine_.checkMission();
    status(translate("Stopped", "RSStopped"));
}

void InsertController::thermochronStopComplete() {
    call(hooks.enableStop, false);
    call(hooks.restartLabels, false);
    call(hooks.enableStart, true);
    if (stopAndLoad && deviceLogged && settings.autoDownload)
        doReadExecute();
    else
        engine_.readTime();
}

// --- Register image of a restart ------------------------------------------------------------

void InsertController::buildRestartImage(ThermochronImages& images, int /*writeMissionMode*/,
                                         bool humidityModel, double now) {
    // The whole image is built for every step, the clock one second ahead of the PC's.
    loggerFamily(images.familyCode).buildMissionImage(images, now + 1.0 / 86400.0, humidityModel);
}

} // namespace fw
