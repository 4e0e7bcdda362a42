#include "reader/insert_controller.h"

#include "core/date_time.h"
#include "core/translate.h"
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
    disconnectTimer_->setHandler([this] { TimerTCDisconnectedTimer(); });

    engine_.OnThermochronConnected = [this] { ThermochronReaderThermochronConnected(); };
    engine_.OnThermochronDisconnected = [this] { ThermochronReaderThermochronDisconnected(); };
    engine_.OnLEDState = [this](bool on) { ThermochronReaderLEDState(on); };
    engine_.OnCommsStatus = [this](const std::string& s) { ThermochronReaderCommsStatus(s); };
    engine_.OnReadTimeComplete = [this] { ThermochronReaderReadTimeComplete(); };
    engine_.OnReadError = [this](int16_t e) { ThermochronReadError(e); };
    engine_.OnCheckMissionComplete = [this] { ThermochronReaderCheckMissionComplete(); };
    engine_.OnWriteMissionComplete = [this] { ThermochronReaderWriteMissionComplete(); };
    engine_.OnStopMissionComplete = [this] { ThermochronReaderStopMissionComplete(); };
    engine_.OnDownloadProgress = [this](int done, int total) {
        call(hooks.downloadProgress, done, total);
    };
    engine_.OnBuildRegisterImage = [this] {
        buildRestartImage(engine_.Images, engine_.WriteMissionMode,
                          isHumidityModel(engine_.GetType()), nowLocal());
    };

    auto& h = session_.hooks();
    // Only a logger on the reader is polled: a reloaded file (or a logger gone) must leave the
    // engine searching, or the next logger put on would never be found.
    h.verifyLogger = [this] {
        if (DeviceMode == 2 && !session_.ReadingFile) engine_.Verify();
    };
    h.showDetails = [this] { call(hooks.buildDetails); };
    h.insertRule = [this] { InsertRule(); };
    h.readUserPage14 = [this](std::array<uint8_t, 32>& page) {
        auto rom = std::span<int16_t, 9>(engine_.Images.ds1921.ROM).first<8>();
        return engine_.ReadPage(UserPage14, page, rom) == StatusSuccess;
    };
}

InsertController::~InsertController() {
    for (auto* event : {&engine_.OnThermochronConnected, &engine_.OnThermochronDisconnected,
                        &engine_.OnReadTimeComplete, &engine_.OnCheckMissionComplete,
                        &engine_.OnStopMissionComplete, &engine_.OnLogReadComplete,
                        &engine_.OnReadBigComplete, &engine_.OnBuildRegisterImage})
        *event = nullptr;
    engine_.OnLEDState = nullptr;
    engine_.OnCommsStatus = nullptr;
    engine_.OnReadError = nullptr;
    engine_.OnWriteMissionComplete = nullptr;
    engine_.OnDownloadProgress = nullptr;
    auto& h = session_.hooks();
    h.verifyLogger = nullptr;
    h.showDetails = nullptr;
    h.insertRule = nullptr;
    h.readUserPage14 = nullptr;
}

void InsertController::status(const std::string& text) {
    StatusBarText = text;
    call(hooks.statusBar, text);
}

void InsertController::updateDeviceFlags() {
    const DecodedStatus st = summarizeStatus(engine_.Images);
    DeviceRunning = st.missionRunning;
    DeviceLogged = st.missionCount > 0;
    session_.DevicePresent = !engine_.DeviceGone;
}

// --- Window operations ----------------------------------------------------------------------

bool InsertController::ConnectReader() {
    if (!settings.ReaderEnabled || !engine_.bindDriver()) return false;
    Failed_Connection = false;
    engine_.SetOverdriveAllowed(settings.FastDownload);
    return engine_.StartCommunicating();
}

void InsertController::WMDeviceChange() {
    call(hooks.beep);
    // A simulated reader is never plugged in; a reader disabled at start stays off.
    if (!settings.ReaderEnabled || engine_.CommPortType() == onewire::PortTypeSim) return;
    if (settings.ThePort != 0 || engine_.IsCommunicating()) return;
    call(hooks.prepareUsbSearch);
    engine_.SetCommPort(0); // the USB adapters are searched again
    call(hooks.usbSearched);
    engine_.StartCommunicating();
}

void InsertController::TimerTCDisconnectedTimer() {
    disconnectTimer_->setEnabled(false);
    call(session_.hooks().checkSave);
    call(hooks.restartLabels, hooks.stopEnabled ? hooks.stopEnabled() : false);
    DeviceMode = 0;
    call(hooks.emptyReaderActions);
    status(Translate("Waiting", "RSWaiting"));
    session_.DevicePresent = false;
    session_.DisplayLog = false;
    session_.DisplayConfig = false;
    JustProgrammed = false;
    DeviceCurrent.clear();
    call(hooks.refreshTabs);
}

void InsertController::DoReadExecute() {
    if (DeviceMode != 2) return; // nothing on the reader to download
    call(hooks.hideLogTab);
    if (settings.ReaderType != 0) return; // the other reader types have their own windows
    ConnectReader();
    call(hooks.clearViewFlags);
    engine_.OnLogReadComplete = [this] { session_.thermochronReadComplete(); };
    engine_.OnReadBigComplete = [this] { session_.ThermochronReadBigComplete(); };
    engine_.OnStopMissionComplete = [this] { ThermochronStopComplete(); };
    // Read is disabled and the status set before the download starts: a DS1921 download runs
    // to its end inside ReadAlarm, and its completion enables Read again.
    call(hooks.enableRead, false);
    status(Translate("Reading mission", "RSReadingMission"));
    engine_.ReadAlarm();
}

void InsertController::ShowDetails() {
    call(hooks.buildDetails);
    InsertRule();
}

void InsertController::InsertRule() {
    if (session_.ReadingFile) return; // a reloaded file is no logger to act on
    if (hooks.bulkProgramming && hooks.bulkProgramming()) {
        call(hooks.doStartExecute);
        return;
    }
    if (!session_.DeviceInserted) return;
    updateDeviceFlags();
    if (JustProgrammed) {
        engine_.Verify();
    } else if (!DeviceRunning && settings.AutoStart) {
        RestartLogging();
    } else if (DeviceRunning && settings.AutoStopLogging) {
        // The stop must end in its download (or a clock read) even before the first
        // download has put that completion in place.
        engine_.OnStopMissionComplete = [this] { ThermochronStopComplete(); };
        StopAndLoad = true;
        DoEndNow(false);
        StopAndLoad = false;
    } else if (DeviceLogged && settings.AutoDownload) {
        DoReadExecute();
    } else {
        engine_.Verify();
    }
}

void InsertController::RestartLogging() {
    auto& s = engine_.Images.mission;
    const bool big = engine_.FamilyCode == FamilyDS1922;
    const auto& small = engine_.Images.ds1921;
    const auto& large = engine_.Images.ds1922;
    s = MissionSettings{};
    s.SetTime = true;
    s.SampleRate = big ? large.SampleRate : small.SampleRate;
    s.TimeUnitsSeconds = big && large.SampleRateUnits != 0;
    s.Sample12Bit = big && large.Conversion12Bit;
    s.StartOnAlarm = false;
    s.MissionStartDelay = 0;
    s.HighThreshold = big ? large.HighThreshold : small.HighThreshold;
    s.LowThreshold = big ? large.LowThreshold : small.LowThreshold;
    s.EnableRollOver = big ? large.RolloverEnabled : small.RolloverEnabled;
    s.RespondToHigh = true;
    s.RespondToLow = true;
    status(Translate("Writing mission", "RSWritingMission"));
    AutoReprogramming = true;
    engine_.StartWriteMission();
    JustProgrammed = true;
}

void InsertController::DoEndNow(bool ask) {
    if (settings.DisableStart || DeviceMode != 2) return; // no logger on the reader: no stop
    if (ask && !(hooks.confirmStop && hooks.confirmStop())) return;
    status(Translate("Stopping Thermocron", "RSStoppingThermocron"));
    engine_.StopCurrentMission();
}

void InsertController::SetAutoDownload(bool on) {
    settings.AutoDownload = on;
    call(hooks.storeSetting, "AutoDownload", on);
    if (on) SetAutoStart(false);
}

void InsertController::SetAutoStopLogging(bool on) {
    settings.AutoStopLogging = on;
    call(hooks.storeSetting, "AutoStopLogging", on);
    if (on) SetAutoStart(false);
}

void InsertController::SetAutoExportToMultigraph(bool on) {
    settings.AutoExportToMultigraph = on;
    call(hooks.storeSetting, "AutoexportToMultigraph", on);
    if (on) SetAutoStart(false);
}

void InsertController::SetAutoStart(bool on) {
    if (settings.AutoStart == on && !on) return;
    settings.AutoStart = on;
    call(hooks.storeSetting, "AutoStart", on);
    if (!on) return;
    if (settings.AutoDownload) SetAutoDownload(false);
    if (settings.AutoStopLogging) SetAutoStopLogging(false);
    if (settings.AutoExportToMultigraph) SetAutoExportToMultigraph(false);
}

// --- Engine events --------------------------------------------------------------------------

void InsertController::ThermochronReaderThermochronConnected(bool fromOnlineList) {
    const std::string id = engine_.thermochronId();
    if (disconnectTimer_->enabled()) {
        disconnectTimer_->setEnabled(false);
        // Another logger within the second: the one that left gets its save check and the
        // window its reset first, so its results are not lost unasked.
        if (id != DeviceCurrent) TimerTCDisconnectedTimer();
    }
    const bool detailsVisible = hooks.detailsTabVisible ? hooks.detailsTabVisible() : true;
    if (id == DeviceCurrent && detailsVisible && DeviceMode == 2) {
        // The same logger reported again: keep the display; poll it at the slow rate rather
        // than searching for it at the fast one.
        if (engine_.engineMode == ModeWaitForLogger) engine_.Verify();
        return;
    }
    // Its read replaces a display reloaded over it: from now on its removal resets the window.
    session_.HasReloaded = false;
    if (DeviceMode != 2) call(hooks.showDetailsTab);
    DeviceMode = 2;
    session_.DeviceInserted = true;
    DeviceCurrent = id;
    if (settings.ModeSettings == 0 || fromOnlineList) {
        session_.JustConnected = true;
        session_.JustConnected2 = true;
        call(hooks.refreshActions);
        engine_.CheckMission();
    }
}

void InsertController::ThermochronReaderThermochronDisconnected() {
    if (session_.HasReloaded) {
        session_.HasReloaded = false;
        return;
    }
    disconnectTimer_->setEnabled(true);
    engine_.ResumeCommunicating();
}

void InsertController::ThermochronReaderLEDState(bool State) {
    call(hooks.led, State ? LedBusyColour : LedIdleColour);
}

void InsertController::ThermochronReaderCommsStatus(const std::string& Status) {
    status(Status);
    std::string page = ReaderPage;
    if (settings.ThePort == -1)
        page = "ReaderPresent";
    else if (Status == "Reader not found.")
        page = "ReaderAbsent";
    else if (Status == "USB Reader found." || Status == "Serial Reader found." ||
             Status == "Simulated Reader found.")
        page = "ReaderPresent";
    if (page != ReaderPage) {
        ReaderPage = page;
        call(hooks.readerPage, page);
    }
}

void InsertController::ThermochronReaderReadTimeComplete() {
    updateDeviceFlags();
    ShowDetails();
    // Back to polling presence, unless the rule chose something else: left in the clock-read
    // mode the engine would read the clock at every tick.
    if (engine_.engineMode == ModeReadTime && DeviceMode == 2) engine_.Verify();
}

void InsertController::ThermochronReadError(int16_t Error) {
    ReadErrorDetails d;
    d.heading = Translate("Error reading logger", "RSErrorReadingLogger");
    d.section = Translate("Error", "RSError");
    d.lines.emplace_back(Translate("Error Number:", "RSErrorNumber"), std::to_string(Error));
    if (Error == -7) {
        d.lines.emplace_back(Translate("Cause:", "RSCause"),
                             Translate("Battery dead. Unit needs replacing", "RSBatteryDead"));
        d.lines.emplace_back(Translate("Solution:", "RSSolution"),
                             Translate("Unit needs replacing.", "RSUnitNeedsReplacing"));
    } else if (Error == -5) {
        d.lines.emplace_back(
            Translate("Cause:", "RSCause"),
            Translate("Battery dead, password set or memory corrupt. ", "RSBatteryOrPassword"));
        d.lines.emplace_back(Translate("Solution:", "RSSolution"),
                             Translate("Unit probably needs replacing.", "RSUnitProbablyReplace"));
    }
    call(hooks.showReadError, d);
    call(hooks.enableStart, false);
    call(hooks.enableStop, false);
    call(hooks.enableRead, false);
}

void InsertController::ThermochronReaderCheckMissionComplete() {
    updateDeviceFlags();
    session_.ThermochronReaderCheckMissionComplete();
}

void InsertController::ThermochronReaderWriteMissionComplete() {
    // Only restarts are written from here: their descriptions stay as they are.
    if (AutoReprogramming) status(Translate("Done", "RSDone"));
    engine_.CheckMission();
}

void InsertController::ThermochronReaderStopMissionComplete() {
    if (!StopAndLoad) engine_.CheckMission();
    status(Translate("Stopped", "RSStopped"));
}

void InsertController::ThermochronStopComplete() {
    call(hooks.enableStop, false);
    call(hooks.restartLabels, false);
    call(hooks.enableStart, true);
    if (StopAndLoad && DeviceLogged && settings.AutoDownload)
        DoReadExecute();
    else
        engine_.ReadTime();
}

// --- Register image of a restart ------------------------------------------------------------

void InsertController::buildRestartImage(ThermochronImages& images, int writeMissionMode,
                                         bool humidityModel, double now) {
    (void)writeMissionMode; // the whole image is built for every step
    auto& b = images.WriteStatusBuf;
    b.fill(0);
    const MissionSettings& s = images.mission;
    const double clock = now + 1.0 / 86400.0; // the PC clock plus one second
    const int rate = std::max(s.SampleRate, 1);
    if (images.FamilyCode != FamilyDS1922) {
        if (auto c = packClockFormat0(clock)) std::copy(c->begin(), c->end(), b.begin());
        b[7] = 0x00, b[8] = 0x00, b[9] = 0x00, b[10] = 0x01;
        b[11] = static_cast<uint8_t>(s.LowThreshold);
        b[12] = static_cast<uint8_t>(s.HighThreshold);
        b[13] = static_cast<uint8_t>(std::min(rate, 255));
        b[14] = static_cast<uint8_t>((s.EnableRollOver ? 0x08 : 0) | (s.RespondToLow ? 0x04 : 0) |
                                     (s.RespondToHigh ? 0x02 : 0));
        b[18] = static_cast<uint8_t>(s.MissionStartDelay & 0xFF);
        b[19] = static_cast<uint8_t>((s.MissionStartDelay >> 8) & 0xFF);
        b[20] = 0x00;
        return;
    }
    if (auto c = packClockFormat1(clock)) std::copy(c->begin(), c->end(), b.begin());
    b[6] = static_cast<uint8_t>(rate & 0xFF);
    b[7] = static_cast<uint8_t>((rate / 256) & 0x3F);
    b[8] = static_cast<uint8_t>(s.LowThreshold);
    b[9] = static_cast<uint8_t>(s.HighThreshold);
    b[16] = static_cast<uint8_t>((s.RespondToLow ? 0x01 : 0) | (s.RespondToHigh ? 0x02 : 0));
    b[17] = 0xFC;
    b[18] = s.TimeUnitsSeconds ? 0x03 : 0x01;
    uint8_t control = 0xC1;
    if (s.EnableRollOver) control |= 0x10;
    if (s.StartOnAlarm) control |= 0x20;
    if (s.Sample12Bit) control |= 0x04;
    if (s.Sample12Bit && humidityModel) control |= 0x08;
    if (humidityModel) control |= 0x02;
    b[19] = control;
    b[22] = static_cast<uint8_t>(s.MissionStartDelay & 0xFF);
    b[23] = static_cast<uint8_t>((s.MissionStartDelay >> 8) & 0xFF);
    b[24] = static_cast<uint8_t>((s.MissionStartDelay >> 16) & 0xFF);
}

} // namespace fw
