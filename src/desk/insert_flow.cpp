#include "desk/insert_flow.h"

#include "core/date_time.h"
#include "core/settings_keys.h"
#include "core/translate.h"
#include "reader/logger_family.h"
#include "reader/mission_writer.h"
#include "thermochron/device_clock.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <algorithm>

namespace fw::desk {

void InsertSettings::loadAutomation(const IniFile* settings) {
    namespace k = settings::insert;
    autoDownload = readIniBool(k::AutoDownload, settings, false);
    autoStopLogging = readIniBool(k::AutoStopLogging, settings, false);
    autoExportToMultigraph = readIniBool(k::AutoExportToMultigraph, settings, false);
    autoStart = readIniBool(k::AutoStart, settings, false);
}

namespace {

constexpr int DisconnectDelayMs = 1000;
constexpr int UserPage14 = 14;

} // namespace

std::string ReadErrorDetails::text() const {
    std::string out = heading + "\n\n" + section + "\n";
    for (const auto& [caption, value] : lines)
        out += caption + " " + value + "\n";
    return out;
}

InsertFlow::InsertFlow(ReaderEngine& engine, ResultsSession& session, EngineTimers& timers,
                       QObject* parent)
    : QObject(parent), engine_(engine), session_(session), disconnectTimer_(timers.makeTimer()) {
    disconnectTimer_->setInterval(DisconnectDelayMs);
    disconnectTimer_->setEnabled(false);
    disconnectTimer_->setHandler([this] { timerTcDisconnectedTimer(); });

    ReaderEvents& events = engine_.events;
    events_.on(events.onThermochronConnected, [this] { thermochronReaderThermochronConnected(); });
    events_.on(events.onThermochronDisconnected,
               [this] { thermochronReaderThermochronDisconnected(); });
    events_.on(events.onLedState, [this](bool on) { thermochronReaderLedState(on); });
    events_.on(events.onCommsStatus,
               [this](const std::string& s) { thermochronReaderCommsStatus(s); });
    events_.on(events.onReadTimeComplete, [this] { thermochronReaderReadTimeComplete(); });
    events_.on(events.onReadError, [this](DeviceStatus e) { thermochronReadError(e); });
    events_.on(events.onCheckMissionComplete, [this] { thermochronReaderCheckMissionComplete(); });
    events_.on(events.onWriteMissionComplete, [this] { thermochronReaderWriteMissionComplete(); });
    stopCompletion_ =
        events.onStopMissionComplete.connect([this] { thermochronReaderStopMissionComplete(); });
    events_.on(events.onDownloadProgress,
               [this](int done, int total) { emit downloadProgress(done, total); });
    events_.on(events.onBuildRegisterImage, [this] {
        buildRestartImage(engine_.images, engine_.writeMissionMode,
                          isHumidityModel(engine_.getType()), nowLocal());
    });

    // Only a logger on the reader is polled: a reloaded file (or a logger gone) must leave the
    // engine searching, or the next logger put on would never be found.
    connect(&session_, &ResultsSession::verifyRequested, this, [this] {
        if (deviceMode == 2 && !session_.readingFile) engine_.verify();
    });
    connect(&session_, &ResultsSession::detailsRequested, this, &InsertFlow::detailsRequested);
    connect(&session_, &ResultsSession::insertRuleRequested, this, &InsertFlow::insertRule);
    session_.setUserPageReader(this);
}

InsertFlow::~InsertFlow() {
    session_.setUserPageReader(nullptr);
}

bool InsertFlow::readUserPage14(std::array<uint8_t, 32>& page) {
    auto rom = std::span<int16_t, 9>(engine_.images.ds1921.rom).first<8>();
    return engine_.readPage(UserPage14, page, rom) == DeviceStatus::Success;
}

bool InsertFlow::readUserPage(int page, std::array<uint8_t, 32>& into) {
    return engine_.family().readPage(engine_, page, into) == DeviceStatus::Success;
}

void InsertFlow::status(const std::string& text) {
    statusBarText = text;
    emit statusChanged(text);
}

void InsertFlow::updateDeviceFlags() {
    const DecodedStatus st = summarizeStatus(engine_.images);
    deviceRunning = st.missionRunning;
    deviceLogged = st.missionCount > 0;
    session_.devicePresent = !engine_.deviceGone;
}

// --- Window operations ----------------------------------------------------------------------

bool InsertFlow::connectReader() {
    if (!settings.readerEnabled || !engine_.bindDriver()) return false;
    failedConnection = false;
    engine_.setOverdriveAllowed(settings.fastDownload);
    return engine_.startCommunicating();
}

void InsertFlow::adaptersChanged() {
    emit beepRequested();
    // A simulated reader is never plugged in; a reader disabled at start stays off.
    if (!settings.readerEnabled || engine_.commPortType() == onewire::PortTypeSim) return;
    if (settings.thePort != 0 || engine_.isCommunicating()) return;
    emit usbSearchStarting();
    engine_.setCommPort(0); // the USB adapters are searched again
    emit usbSearched();
    engine_.startCommunicating();
}

void InsertFlow::timerTcDisconnectedTimer() {
    disconnectTimer_->setEnabled(false);
    emit session_.saveCheckRequested(); // the logger that left: its results are offered
    emit restartHintShown(questions_ ? questions_->stopEnabled() : false);
    deviceMode = 0;
    emit readerEmptied();
    status(translate("Waiting", "RSWaiting"));
    session_.devicePresent = false;
    session_.displayLog = false;
    session_.displayConfig = false;
    justProgrammed = false;
    deviceCurrent.clear();
    emit tabsChanged();
}

void InsertFlow::startDownload() {
    if (deviceMode != 2) return; // nothing on the reader to download
    emit hideLogTabRequested();
    if (settings.readerType != 0) return; // the other reader types have their own windows
    connectReader();
    emit downloadStarting();
    if (downloadEnd_.empty()) {
        downloadEnd_.on(engine_.events.onLogReadComplete,
                        [this] { session_.thermochronReadComplete(); });
        downloadEnd_.on(engine_.events.onReadBigComplete,
                        [this] { session_.thermochronReadBigComplete(); });
    }
    stopCompletion_ =
        engine_.events.onStopMissionComplete.connect([this] { thermochronStopComplete(); });
    // Read is disabled and the status set before the download starts: a DS1921 download runs
    // to its end inside download(), and its completion enables Read again.
    emit readEnabledChanged(false);
    status(translate("Reading mission", "RSReadingMission"));
    engine_.download();
}

void InsertFlow::showDetails() {
    emit detailsRequested();
    insertRule();
}

void InsertFlow::insertRule() {
    if (session_.readingFile) return; // a reloaded file is no logger to act on
    if (questions_ && questions_->bulkProgramming()) {
        emit startRequested();
        return;
    }
    if (!session_.deviceInserted) return;
    updateDeviceFlags();
    if (listDownload) {
        listDownload = false;
        startDownload();
    } else if (justProgrammed) {
        engine_.verify();
    } else if (!deviceRunning && settings.autoStart) {
        restartLogging();
    } else if (deviceRunning && settings.autoStopLogging) {
        // The stop must end in its download (or a clock read) even before the first
        // download has put that completion in place.
        stopCompletion_ =
            engine_.events.onStopMissionComplete.connect([this] { thermochronStopComplete(); });
        stopAndLoad = true;
        doEndNow(false);
        stopAndLoad = false;
    } else if (deviceLogged && settings.autoDownload) {
        startDownload();
    } else {
        engine_.verify();
    }
}

void InsertFlow::restartLogging() {
    status(translate("Writing mission", "RSWritingMission"));
    autoReprogramming = true;
    MissionWriter writer(engine_);
    lastWrite = writer.restart();
    justProgrammed = true;
    if (lastWrite.ok) emit loggerActed("restart", engine_.thermochronId());
    status(lastWrite.message); // "Done", or what the logger holds instead
    engine_.checkMission();
}

void InsertFlow::doEndNow(bool ask) {
    if (settings.disableStart || deviceMode != 2) return; // no logger on the reader: no stop
    if (ask && !(questions_ && questions_->confirmStop())) return;
    status(translate("Stopping Thermochron", "RSStoppingThermocron"));
    engine_.stopCurrentMission();
    emit loggerActed("stop", engine_.thermochronId());
    if (recorder) {
        std::vector<std::string> values;
        for (int n = 1; n <= session_.descriptions().numberSlots(); ++n)
            values.push_back(session_.descriptions().slot(n).currentValue);
        recorder->missionEnded(
            missionRecord(engine_.thermochronId(), session_.descriptions(), values));
    }
}

void InsertFlow::setAutoDownload(bool on) {
    settings.autoDownload = on;
    emit settingChanged(std::string(settings::insert::AutoDownload.name), on);
    if (on) setAutoStart(false);
}

void InsertFlow::setAutoStopLogging(bool on) {
    settings.autoStopLogging = on;
    emit settingChanged(std::string(settings::insert::AutoStopLogging.name), on);
    if (on) setAutoStart(false);
}

void InsertFlow::setAutoExportToMultigraph(bool on) {
    settings.autoExportToMultigraph = on;
    emit settingChanged(std::string(settings::insert::AutoExportToMultigraph.name), on);
    if (on) setAutoStart(false);
}

void InsertFlow::setAutoStart(bool on) {
    if (settings.autoStart == on && !on) return;
    settings.autoStart = on;
    emit settingChanged(std::string(settings::insert::AutoStart.name), on);
    if (!on) return;
    if (settings.autoDownload) setAutoDownload(false);
    if (settings.autoStopLogging) setAutoStopLogging(false);
    if (settings.autoExportToMultigraph) setAutoExportToMultigraph(false);
}

// --- Engine events --------------------------------------------------------------------------

void InsertFlow::thermochronReaderThermochronConnected(bool fromOnlineList) {
    const std::string id = engine_.thermochronId();
    if (disconnectTimer_->enabled()) {
        disconnectTimer_->setEnabled(false);
        // Another logger within the second: the one that left gets its save check and the
        // window its reset first, so its results are not lost unasked.
        if (id != deviceCurrent) timerTcDisconnectedTimer();
    }
    const bool detailsVisible = questions_ ? questions_->detailsTabVisible() : true;
    if (id == deviceCurrent && detailsVisible && deviceMode == 2) {
        // The same logger reported again: keep the display; poll it at the slow rate rather
        // than searching for it at the fast one.
        if (engine_.engineMode == EngineMode::WaitForLogger) engine_.verify();
        return;
    }
    // Its read replaces a display reloaded over it: from now on its removal resets the window.
    session_.hasReloaded = false;
    if (deviceMode != 2) emit showDetailsTabRequested();
    deviceMode = 2;
    session_.deviceInserted = true;
    deviceCurrent = id;
    if (settings.modeSettings == 0 || fromOnlineList) {
        session_.justConnected = true;
        session_.justConnected2 = true;
        emit actionsChanged();
        engine_.checkMission();
    }
}

void InsertFlow::thermochronReaderThermochronDisconnected() {
    if (session_.hasReloaded) {
        session_.hasReloaded = false;
        return;
    }
    disconnectTimer_->setEnabled(true);
    engine_.resumeCommunicating();
}

void InsertFlow::thermochronReaderLedState(bool state) {
    emit ledChanged(state ? LedBusyColour : LedIdleColour);
}

void InsertFlow::thermochronReaderCommsStatus(const std::string& text) {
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
        emit readerPageChanged(page);
    }
}

void InsertFlow::thermochronReaderReadTimeComplete() {
    updateDeviceFlags();
    showDetails();
    // Back to polling presence, unless the rule chose something else: left in the clock-read
    // mode the engine would read the clock at every tick.
    if (engine_.engineMode == EngineMode::ReadTime && deviceMode == 2) engine_.verify();
}

void InsertFlow::thermochronReadError(DeviceStatus error) {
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
    emit readFailed(d);
    emit startEnabledChanged(false);
    emit stopEnabledChanged(false);
    emit readEnabledChanged(false);
}

void InsertFlow::thermochronReaderCheckMissionComplete() {
    updateDeviceFlags();
    session_.thermochronReaderCheckMissionComplete();
}

void InsertFlow::thermochronReaderWriteMissionComplete() {
    // Only restarts are written from here: their descriptions stay as they are.
    if (autoReprogramming) status(translate("Done", "RSDone"));
    engine_.checkMission();
}

void InsertFlow::thermochronReaderStopMissionComplete() {
    if (!stopAndLoad) engine_.checkMission();
    status(translate("Stopped", "RSStopped"));
}

void InsertFlow::thermochronStopComplete() {
    emit stopEnabledChanged(false);
    emit restartHintShown(false);
    emit startEnabledChanged(true);
    if (stopAndLoad && deviceLogged && settings.autoDownload)
        startDownload();
    else
        engine_.readTime();
}

// --- Register image of a restart ------------------------------------------------------------

void InsertFlow::buildRestartImage(ThermochronImages& images, int /*writeMissionMode*/,
                                   bool humidityModel, double now) {
    // The whole image is built for every step, the clock one second ahead of the PC's.
    loggerFamily(images.familyCode).buildMissionImage(images, now + 1.0 / 86400.0, humidityModel);
}

} // namespace fw::desk
