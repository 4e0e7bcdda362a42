#include "reader/reader_engine.h"

#include "thermochron/device_clock.h"
#include "thermochron/models.h"
#include "thermochron/registration.h"
#include "thermochron/status_decoding.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace fw {

namespace {

constexpr int RegisterPage = 16;
constexpr int RegisterPage2 = 17;
constexpr int CalibrationPage = 18;
constexpr int RegisterReadLimit = 5;
constexpr int StepLimit = 11;
constexpr int GoneRetries = 6; // DS1922 download: -1 this often means the logger has gone
constexpr uint8_t Ds1921MemoryCleared = 0x40; // 0x214 bit 6
constexpr uint8_t Ds1922MemoryCleared = 0x08; // 0x215 bit 3 (MEMCLR)

std::string num(int v) {
    return std::to_string(v);
}

} // namespace

struct ReaderEngine::Snapshot {
    Ds1921State small;
    Ds1922State big;
    std::array<uint8_t, 32> statusBuf{};
    std::array<uint8_t, 32> statusBuf2{};
};

ReaderEngine::ReaderEngine(std::shared_ptr<onewire::PortProvider> provider,
                                     std::shared_ptr<EngineTimers> timers)
    : ThermochronDevice(std::move(provider)), timers_(std::move(timers)) {
    if (!timers_) timers_ = std::make_shared<VirtualTimers>();
    ThePassword = 0;
    DeviceGone = true;
    timer_ = timers_->makeTimer();
    timer_->setHandler([this] { OnTick(); });
    timer_->setInterval(fastScanMs);
    timer_->setEnabled(false);
    engineMode = ModeIdle;
    DidSetup = false;
    Images.ds1921.OngoingMission = false;
    FastScan = true;
    PortType = onewire::PortTypeUsb;
    SetCommPort(0); // no effect before the 1-Wire layer is bound
    auto t = timers_;
    Sleep = [t](int ms) { t->sleep(ms); };
}

ReaderEngine::~ReaderEngine() {
    timer_->setEnabled(false);
}

// --- Small helpers ------------------------------------------------------------------------

void ReaderEngine::setInterval(bool fast) {
    FastScan = fast;
    timer_->setInterval(fast ? fastScanMs : slowScanMs);
}

void ReaderEngine::beep() {
    if (Beep) Beep();
}

int ReaderEngine::GetType() const {
    return fw::GetType(Images);
}

double ReaderEngine::busNow() const {
    if (BusTimeSource) return BusTimeSource();
    using namespace std::chrono;
    return double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) /
           1000.0;
}

void ReaderEngine::SetMode(int16_t mode) {
    if (downloading_ && !isDownloadMode(mode))
        endDownload(cancelRequested_ ? DownloadEnd::Cancelled : DownloadEnd::Failed);
    engineMode = mode;
}

bool ReaderEngine::isDownloadMode(int16_t mode) const {
    return mode == ModeAlarmPages || mode == ModeHistogram || mode == ModeLog ||
           mode == ModeUserMemory || mode == ModeDownloadBig;
}

bool ReaderEngine::ignoredOrGone(int16_t code) {
    if (code == StatusNotFound) {
        SetDeviceGone(true);
        return true;
    }
    return code == StatusNoSession || code >= 0;
}

bool ReaderEngine::countFailure(int16_t code, int limit) {
    if (code == ErrorType) {
        ++ErrorCnt;
    } else {
        ErrorType = code;
        ErrorCnt = 0;
    }
    if (ErrorCnt < limit) return false;
    ErrorCnt = 0;
    beep();
    return true;
}

void ReaderEngine::finalFailure(const std::string& message) {
    DoCommsStatus(message);
    SetMode(ModeWaitForLogger);
}

int16_t ReaderEngine::readPage(int page, std::span<uint8_t, 32> into) {
    std::array<uint8_t, 32> scratch{};
    const bool timed = downloading_;
    const double t0 = timed ? busNow() : 0;
    const int16_t status = isBig() ? ReadPage2(page, scratch) : ReadPage(page, scratch, romWords());
    if (timed) busMicros_ += busNow() - t0;
    if (status == StatusSuccess) std::copy(scratch.begin(), scratch.end(), into.begin());
    return status;
}

// --- Downloads ----------------------------------------------------------------------------

int ReaderEngine::ds1921LogPages() const {
    const int32_t count = std::max(Images.ds1921.MissionCount, 0);
    const int n = static_cast<int>(std::min<int64_t>((int64_t(count) + 31) / 32, 64));
    return std::min(n + 1, 64);
}

void ReaderEngine::beginDownload(int total) {
    if (!downloading_) {
        snapshot_ = std::make_unique<Snapshot>();
        snapshot_->small = Images.ds1921;
        snapshot_->big = Images.ds1922;
        snapshot_->statusBuf = Images.StatusBuf;
        snapshot_->statusBuf2 = Images.StatusBuf2;
    }
    downloading_ = true;
    cancelRequested_ = false;
    pagesDone_ = 0;
    pagesTotal_ = total;
    busMicros_ = 0;
    if (OnDownloadProgress) OnDownloadProgress(pagesDone_, pagesTotal_);
}

void ReaderEngine::pageDone() {
    ++pagesDone_;
    pagesTotal_ = std::max(pagesTotal_, pagesDone_);
    if (OnDownloadProgress) OnDownloadProgress(pagesDone_, pagesTotal_);
}

void ReaderEngine::endDownload(DownloadEnd how) {
    if (!downloading_) return;
    downloading_ = false;
    cancelRequested_ = false;
    if (how != DownloadEnd::Complete && snapshot_) {
        // Put the image back: a half-read mission must never be taken for a download.
        Images.ds1921 = snapshot_->small;
        Images.ds1922 = snapshot_->big;
        Images.StatusBuf = snapshot_->statusBuf;
        Images.StatusBuf2 = snapshot_->statusBuf2;
    }
    snapshot_.reset();
    if (OnDownloadEnded) OnDownloadEnded(how);
}

void ReaderEngine::CancelDownload() {
    if (!downloading_) return;
    cancelRequested_ = true;
    if (tickDepth_ == 0) { // waiting for the timer between pages: stop now
        endDownload(DownloadEnd::Cancelled);
        Verify();
    }
}

bool ReaderEngine::cancelledHere() {
    if (!cancelRequested_) return false;
    endDownload(DownloadEnd::Cancelled);
    Verify();
    return true;
}

// --- Operations ---------------------------------------------------------------------------

bool ReaderEngine::StartCommunicating() {
    if (!bindDriver()) {
        DoCommsStatus("DLL not loaded");
        return false;
    }
    if (running_) return false;
    DoCommsStatus("Opening Port.");
    SetMode(ModeOpenPort);
    DoOverdrive();
    setInterval(true);
    timer_->setEnabled(true);
    running_ = true;
    return true;
}

void ReaderEngine::StopCommunicating(bool SuppressMessage) {
    timer_->setEnabled(false);
    SetMode(ModeIdle);
    if (!SuppressMessage) DoCommsStatus("Communication stopped.");
    running_ = false;
    CloseSession(); // the port is free for others while the engine stands
}

void ReaderEngine::PauseCommunicating() {
    timer_->setEnabled(false);
}

void ReaderEngine::ResumeCommunicating() {
    SetMode(ModeWaitForLogger);
    setInterval(true);
    timer_->setEnabled(true);
}

void ReaderEngine::CheckMission() {
    SetMode(ModeReadRegisters);
    setInterval(true);
    timer_->setEnabled(true);
}

void ReaderEngine::Verify() {
    SetMode(ModeVerify);
    setInterval(false);
}

void ReaderEngine::ReadTime() {
    SetMode(ModeReadTime);
}

void ReaderEngine::ReadAlarm() {
    if (FamilyCode == FamilyDS1922) {
        beginDownload(20 + 256 + 1);
        SetMode(ModeDownloadBig);
        PageToRead = 0;
    } else {
        beginDownload(3 + 4 + ds1921LogPages() + 1 + 16);
        SetMode(ModeAlarmPages);
        PageToRead = 17;
    }
    setInterval(true);
    OnTick();
}

void ReaderEngine::ReadHistogram() {
    Images.ds1921.Histogram.fill(0);
    Images.ds1921.HistData.fill(0);
    SetMode(ModeHistogram);
    PageToRead = 64;
}

void ReaderEngine::ReadLog() {
    Images.ds1921.TempLog.fill(0);
    SetMode(ModeLog);
    PageToRead = 128;
    OnTick();
}

void ReaderEngine::DownloadRam() {
    SetMode(ModeUserMemory);
    PageToRead = 0;
    OnTick();
}

void ReaderEngine::Clear() {
    SetMode(ModeClear);
    setInterval(true);
}

void ReaderEngine::ClearVerify() {
    SetMode(ModeClearVerify);
}

void ReaderEngine::StopCurrentMission() {
    SetMode(ModeStopMission);
    OnTick();
}

void ReaderEngine::SetDeviceGone(bool gone) {
    if (gone == DeviceGone) return;
    DeviceGone = gone;
    if (!gone) return;
    if (downloading_) endDownload(DownloadEnd::DeviceGone);
    Images.thermochronId.clear();
    SetMode(ModeWaitForLogger);
    // Searching runs at the fast interval like every mode but presence polling, so a logger
    // put back at once is found again well within the window's one-second removal delay.
    setInterval(true);
    DoThermochronDisconnected();
    SetMode(ModeWaitForLogger);
}

// --- Event dispatchers --------------------------------------------------------------------

void ReaderEngine::DoThermochronConnected() {
    if (OnThermochronConnected)
        OnThermochronConnected();
    else
        CheckMission();
}

void ReaderEngine::DoThermochronDisconnected() {
    if (OnThermochronDisconnected) OnThermochronDisconnected();
}

void ReaderEngine::DoCheckMissionComplete() {
    if (OnCheckMissionComplete)
        OnCheckMissionComplete();
    else
        Verify();
}

void ReaderEngine::DoReadTimeComplete() {
    if (OnReadTimeComplete)
        OnReadTimeComplete();
    else
        Verify();
}

void ReaderEngine::DoReadError(int16_t error) {
    if (OnReadError)
        OnReadError(error);
    else
        Verify();
}

void ReaderEngine::DoReadAlarmComplete() {
    if (OnReadAlarmComplete)
        OnReadAlarmComplete();
    else
        ReadHistogram();
}

void ReaderEngine::DoHistogramReadComplete() {
    if (OnHistogramReadComplete)
        OnHistogramReadComplete();
    else
        ReadLog();
}

void ReaderEngine::DoLogReadComplete() {
    if (OnLogReadComplete) OnLogReadComplete();
}

void ReaderEngine::DoReadBigComplete() {
    if (OnReadBigComplete)
        OnReadBigComplete();
    else
        Verify();
}

void ReaderEngine::DoClearMemoryComplete() {
    if (OnClearMemoryComplete)
        OnClearMemoryComplete();
    else
        ClearVerify();
}

void ReaderEngine::DoClearVerifyComplete() {
    if (OnClearVerifyComplete) OnClearVerifyComplete();
}

void ReaderEngine::DoClearVerifyFail() {
    if (OnClearVerifyFail)
        OnClearVerifyFail();
    else
        Clear();
}

void ReaderEngine::DoStopMissionComplete() {
    if (OnStopMissionComplete)
        OnStopMissionComplete();
    else
        ReadTime();
}

void ReaderEngine::DoWriteMissionComplete() {
    if (OnWriteMissionComplete) OnWriteMissionComplete();
    CheckMission();
}

// --- The timer handler --------------------------------------------------------------------

void ReaderEngine::OnTick() {
    timer_->setEnabled(false);
    if (!driverBound) return;
    if (engineMode == ModeIdle) return;
    ++tickDepth_;
    switch (engineMode) {
    case ModeOpenPort:
        stepOpenPort();
        break;
    case ModeWaitForLogger:
        stepWaitForLogger();
        break;
    case ModeReadRegisters:
        stepReadRegisters(false);
        break;
    case ModeReadTime:
        stepReadRegisters(true);
        break;
    case ModeAlarmPages:
        stepAlarmPages();
        break;
    case ModeHistogram:
        stepHistogram();
        break;
    case ModeLog:
        stepLog();
        break;
    case ModeUserMemory:
        stepUserMemory();
        break;
    case ModeDownloadBig:
        stepDownloadBig();
        break;
    case ModeVerify:
        stepVerify();
        break;
    case ModeClear:
        stepClear();
        break;
    case ModeClearVerify:
        stepClearVerify();
        break;
    case ModeWriteMission:
        stepWriteMission();
        break;
    case ModeStopMission:
        stepStopMission();
        break;
    default:
        break;
    }
    --tickDepth_;
    if (running_ && engineMode != ModeIdle) timer_->setEnabled(true);
}

// Mode 0: find the adapter.
void ReaderEngine::stepOpenPort() {
    CloseSession();
    const int family =
        PortType == onewire::PortTypeSerial ? FamilySerialAdapterId : FamilyUsbAdapterId;
    std::string rom;
    const int16_t status = FindFirstFamily(family, rom);
    // An adapter without an identification chip that answers its set-up is a reader too
    // (the simulated network and many serial adapters have none).
    if (status == StatusSuccess || DidSetup) {
        if (PortType == onewire::PortTypeSerial)
            DoCommsStatus("Serial Reader found.");
        else if (PortType == onewire::PortTypeUsb)
            DoCommsStatus("USB Reader found.");
        else
            DoCommsStatus("Simulated Reader found.");
        SetMode(ModeWaitForLogger);
        return;
    }
    CloseSession();
    DoCommsStatus("Reader not found.");
    running_ = false;
}

// Mode 1: wait for a logger.
void ReaderEngine::stepWaitForLogger() {
    DoCommsStatus("Waiting for thermochron (temperature logger)");
    if (!OnlyLogger.empty()) {
        waitForOneLogger();
        return;
    }
    for (const int family : {FamilyDS1921, FamilyDS1922}) {
        std::string rom;
        const int16_t status = FindFirstThermochron(family, rom);
        if (status == StatusSuccess) {
            loggerFound(family, rom);
            return;
        }
        if (family == FamilyDS1922 && status == StatusNotFound) SetDeviceGone(true);
    }
}

void ReaderEngine::waitForOneLogger() {
    std::string wanted = OnlyLogger;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    const auto family = fw::FamilyFromRomString(wanted);
    const auto bytes = RegistrationBytes(wanted);
    if (!family || !bytes || (*family != FamilyDS1921 && *family != FamilyDS1922)) return;
    std::string rom;
    int16_t status = FindFirstFamily(*family, rom);
    while (status == StatusSuccess && rom != wanted)
        status = FindNextFamily(*family, rom);
    if (status != StatusSuccess) {
        SetDeviceGone(true);
        return;
    }
    // The logger is the current device now; its ROM names it for the page reads.
    auto& words =
        *family == FamilyDS1922 ? Images.ds1922.ROM : Images.ds1921.ROM;
    for (int i = 0; i < 8; ++i)
        words[i] = (*bytes)[i];
    loggerFound(*family, rom);
}

void ReaderEngine::loggerFound(int family, const std::string& rom) {
    FamilyCode = family;
    Images.FamilyCode = family;
    DoCommsStatus("Thermochron found, " + rom);
    Images.thermochronId = rom;
    DeviceGone = false;
    DoThermochronConnected();
    if (rom != JustFoundRomStr) {
        // Another logger: nothing of the previous one may stay in the image but the ROM
        // just read, which names the logger for page reads and in the results file (a
        // DS1922/DS1923 page read does not read it again).
        if (family == FamilyDS1922) {
            const auto rom = Images.ds1922.ROM;
            Images.ds1922 = Ds1922State{};
            Images.ds1922.ROM = rom;
        } else {
            const auto rom = Images.ds1921.ROM;
            Images.ds1921 = Ds1921State{};
            Images.ds1921.ROM = rom;
        }
        JustFound = true;
        JustFoundRomStr = rom;
    }
}

// Modes 2 and 7: the registers, or the clock.
void ReaderEngine::stepReadRegisters(bool clockOnly) {
    DoCommsStatus(clockOnly ? "Read time" : "Read Status page");
    int16_t status;
    if (isBig()) {
        status = readPage(RegisterPage, Images.StatusBuf);
        if (status == StatusSuccess) status = readPage(RegisterPage2, Images.StatusBuf2);
        if (status == StatusSuccess)
            status = readPage(CalibrationPage,
                              std::span<uint8_t, 32>(Images.ds1922.RAMPages.data() +
                                                         CalibrationPage * 32,
                                                     32));
    } else {
        status = readPage(RegisterPage, Images.StatusBuf);
    }
    if (status == StatusSuccess) {
        JustFound = false;
        DoCommsStatus("Read Status Page Complete");
        decodeRegisters(Images);
        LastStatusTime = timers_->tickMs();
        if (clockOnly) {
            DoCommsStatus("Read time: Success");
            std::string text;
            if (isBig())
                Images.ds1922.CurrentDate =
                    BCDTimeToString(std::span<const uint8_t>(Images.StatusBuf).first(6), true,
                                    (Images.StatusBuf[4] & 0x80) != 0, text, 1);
            else
                Images.ds1921.CurrentDate =
                    BCDTimeToString(std::span<const uint8_t>(Images.StatusBuf).first(7), true,
                                    (Images.StatusBuf[5] & 0x80) != 0, text, 0);
            DoReadTimeComplete();
        } else {
            DoCommsStatus("Read Status page: Success");
            DoCheckMissionComplete();
        }
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, RegisterReadLimit);
    std::string text = "Error reading status (" + num(ErrorType) + ")";
    bool say = true;
    if (ErrorType == -7) {
        text += " Dead or low battery.";
    } else if (ErrorType == StatusCrcError) {
        if (JustFound)
            text += " Battery or data corruption problem. Replace unit.";
        else
            say = false;
    }
    if (say) DoCommsStatus(text);
    if (limit) {
        DoReadError(ErrorType);
        SetMode(ModeWaitForLogger);
    }
}

// Mode 3: DS1921 alarm time stamps, pages 17 to 19.
void ReaderEngine::stepAlarmPages() {
    if (cancelledHere()) return;
    const int page = PageToRead;
    if (page < 17 || page > 19) { // nobody moved the engine on after the alarm pages
        Verify();
        return;
    }
    DoCommsStatus("Read Alarm page: " + num(page));
    const int16_t status = readPage(
        page,
        std::span<uint8_t, 32>(Images.ds1921.TempAlarms.data() + (page - 17) * 32, 32));
    if (status == StatusSuccess) {
        DoCommsStatus("Read Alarm page: " + num(page) + " Success");
        pageDone();
        PageToRead = static_cast<int16_t>(page + 1);
        if (PageToRead > 19) DoReadAlarmComplete();
        OnTick();
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    DoCommsStatus("Read Alarm page: " + num(page) + " Error " + num(ErrorType));
    if (limit) finalFailure("Error reading temperature alarm page (" + num(ErrorType) + ")!");
}

// Mode 4: DS1921 histogram, pages 64 to 67.
void ReaderEngine::stepHistogram() {
    if (cancelledHere()) return;
    const int page = PageToRead;
    if (page < 64 || page > 67) {
        Verify();
        return;
    }
    DoCommsStatus("Read Histogram page: " + num(page));
    std::array<uint8_t, 32> buf{};
    const int16_t status = readPage(page, buf);
    if (status != StatusSuccess) {
        SetMode(ModeWaitForLogger);
        return;
    }
    auto& hist = Images.ds1921.Histogram;
    for (int i = 0; i < 16; ++i)
        hist[(page - 64) * 16 + i] = static_cast<uint16_t>(buf[2 * i] | (buf[2 * i + 1] << 8));
    DoCommsStatus("Read Histogram page: " + num(page) + " Success");
    pageDone();
    PageToRead = static_cast<int16_t>(page + 1);
    if (PageToRead < 68)
        OnTick();
    else
        DoHistogramReadComplete();
}

// Mode 5: DS1921 log from page 128, as many pages as the mission needs.
void ReaderEngine::stepLog() {
    if (cancelledHere()) return;
    const int page = PageToRead;
    if (page < 128 || page > 191) {
        Verify();
        return;
    }
    DoCommsStatus("Read Log page: " + num(page));
    const int16_t status = readPage(
        page,
        std::span<uint8_t, 32>(Images.ds1921.TempLog.data() + (page - 128) * 32, 32));
    if (status != StatusSuccess) {
        SetMode(ModeWaitForLogger);
        return;
    }
    DoCommsStatus("Read Log page: " + num(page) + " Success");
    pageDone();
    PageToRead = static_cast<int16_t>(page + 1);
    auto& s = Images.ds1921;
    const int pagesRead = PageToRead - 128;
    if (pagesRead < ds1921LogPages()) {
        OnTick();
        return;
    }

    // The log is read: take the mission count the log belongs to.
    s.LastMissionCount = s.MissionCount;
    const int32_t before = s.MissionCount;
    std::array<uint8_t, 32> regs{};
    const int16_t again = readPage(RegisterPage, regs);
    if (again == StatusSuccess) {
        pageDone();
        Images.StatusBuf = regs;
        decodeRegisters(Images);
        DoCommsStatus("Read Status page: Success");
        const int seconds = ((Images.StatusBuf[0] >> 4) & 0x7) * 10 + (Images.StatusBuf[0] & 0x0F);
        if (s.MissionCount != before && seconds > 1) {
            DoCommsStatus("Using new Mission Count");
            s.LastMissionCount = s.MissionCount;
            // Samples taken since the registers were last read may lie beyond the pages
            // read so far: read those pages too before the log counts as complete.
            if (pagesRead < ds1921LogPages() && PageToRead <= 191) {
                pagesTotal_ += ds1921LogPages() - pagesRead + 1;
                OnTick();
                return;
            }
        }
    } else {
        s.MissionCount = before; // the image keeps the count the log was read for
    }
    DownloadRam();
}

// Mode 17: DS1921 user memory, pages 0 to 15.
void ReaderEngine::stepUserMemory() {
    if (cancelledHere()) return;
    const int page = PageToRead;
    if (page < 0 || page > 15) { // after the log read complete nobody moved the engine on
        Verify();
        return;
    }
    const int16_t status = readPage(
        page, std::span<uint8_t, 32>(Images.ds1921.RAMPages.data() + page * 32, 32));
    if (status != StatusSuccess) {
        SetMode(ModeWaitForLogger);
        return;
    }
    DoCommsStatus("Read RAM page: " + num(page) + " Success");
    pageDone();
    PageToRead = static_cast<int16_t>(page + 1);
    if (PageToRead < 16) {
        OnTick();
        return;
    }
    downloading_ = false; // complete: the image stays as read
    snapshot_.reset();
    DoLogReadComplete();
    if (OnDownloadEnded) OnDownloadEnded(DownloadEnd::Complete);
}

// Mode 18: DS1922/DS1923 download, pages 0-19 then 128-383.
void ReaderEngine::stepDownloadBig() {
    if (cancelledHere()) return;
    const int page = PageToRead;
    if (!((page >= 0 && page <= 19) || (page >= 128 && page <= 383))) {
        Verify();
        return;
    }
    DoCommsStatus("Read page: " + num(page));
    auto& big = Images.ds1922;
    uint8_t* dest =
        page <= 19 ? big.RAMPages.data() + page * 32 : big.TempLog.data() + (page - 128) * 32;
    const int16_t status = readPage(page, std::span<uint8_t, 32>(dest, 32));
    if (status == StatusSuccess) {
        ErrorCnt = 0;
        pageDone();
        if (page == 19) {
            PageToRead = 128;
        } else if (page == 383) {
            // Decode the registers this download read (the saved image holds these very
            // pages, so a reload shows the same mission), then read the clock page again.
            std::copy_n(big.RAMPages.begin() + 0x200, 32, Images.StatusBuf.begin());
            std::copy_n(big.RAMPages.begin() + 0x220, 32, Images.StatusBuf2.begin());
            decodeRegisters(Images);
            big.LastMissionCount = big.MissionCount;
            std::array<uint8_t, 32> regs{};
            if (readPage(RegisterPage, regs) == StatusSuccess) {
                pageDone();
                Images.StatusBuf = regs;
                decodeRegisters(Images);
                big.LastMissionCount = big.MissionCount;
                downloading_ = false;
                snapshot_.reset();
                DoReadBigComplete();
                if (OnDownloadEnded) OnDownloadEnded(DownloadEnd::Complete);
                SetMode(ModeWaitForLogger);
                return;
            }
            PageToRead = 382; // the last two pages and the register read once more
            pagesTotal_ += 3;
            return;
        } else {
            PageToRead = static_cast<int16_t>(page + 1);
        }
        if (PageToRead % 30 != 0) OnTick(); // else let the user interface breathe
        return;
    }
    if (status == StatusNotFound) {
        ++ErrorCnt;
        if (ErrorCnt < GoneRetries)
            pause(50);
        else
            SetDeviceGone(true);
        return;
    }
    if (status == StatusNoSession || status >= 0) return;
    const bool limit = countFailure(status, StepLimit);
    DoCommsStatus("Read Alarm page: " + num(page) + " Error " + num(ErrorType));
    if (limit) finalFailure("Error reading temperature alarm page (" + num(ErrorType) + ")!");
}

// Mode 6: is the logger still there? The clock is read again about every 3 seconds.
void ReaderEngine::stepVerify() {
    DoCommsStatus("Verify");
    const int16_t status = CheckPresence();
    if (status == StatusSuccess) {
        SetDeviceGone(false);
        DoCommsStatus("Device Present");
    } else if (status == StatusNotFound) {
        SetDeviceGone(true);
        DoCommsStatus("Device NOT Present");
    }
    if (engineMode == ModeVerify) {
        const uint32_t now = timers_->tickMs();
        const uint32_t ahead = now + 2u * static_cast<uint32_t>(timer_->interval());
        if (ahead - LastStatusTime > 2999u) SetMode(ModeReadTime);
    }
}

// Mode 8: clear the memory.
void ReaderEngine::stepClear() {
    DoCommsStatus("Clear memory ");
    const int16_t status = ClearMemory();
    if (status == StatusSuccess) {
        DoCommsStatus("Clear memory: Success");
        DoClearMemoryComplete();
        OnTick();
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    DoCommsStatus("Clear memory: Error " + num(ErrorType));
    if (limit) finalFailure("Error reading status page (" + num(ErrorType) + ")!");
}

// Mode 9: did the clear take?
void ReaderEngine::stepClearVerify() {
    DoCommsStatus("Verify clear memory ");
    const int16_t status = readPage(RegisterPage, Images.StatusBuf);
    if (status == StatusSuccess) {
        const bool cleared = isBig() ? (Images.StatusBuf[0x15] & Ds1922MemoryCleared) != 0
                                     : (Images.StatusBuf[0x14] & Ds1921MemoryCleared) != 0;
        if (cleared) {
            DoCommsStatus("Verify clear memory: Success");
            DoClearVerifyComplete();
            SetMode(ModeWriteMission);
            WriteMissionMode = 0;
            OnTick();
        } else {
            DoCommsStatus("ERROR, memory is not clear!");
            DoClearVerifyFail();
        }
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    DoCommsStatus("Clear memory: Error " + num(ErrorType));
    if (limit) finalFailure("Error reading status page (" + num(ErrorType) + ")!");
}

// Mode 10: write the mission registers (three steps on a DS1921, one on a DS1922).
void ReaderEngine::stepWriteMission() {
    DoCommsStatus("Write the mission");
    const int16_t step = WriteMissionMode;
    BuildRegisterImage();
    const int16_t status = WriteRegisters();
    if (status == StatusSuccess) {
        if (!isBig() && step == 0) {
            DoCommsStatus("Time, time alarm, thresholds set");
            WriteMissionMode = 1;
            OnTick();
        } else if (!isBig() && step == 1) {
            DoCommsStatus("Control, start delay set");
            WriteMissionMode = 2;
            OnTick();
        } else {
            WriteMissionMode = 2;
            DoCommsStatus("Sample rate set");
            DoWriteMissionComplete();
        }
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    DoCommsStatus("Write mission: Error " + num(ErrorType));
    if (limit)
        finalFailure("Error writing status page (" + num(ErrorType) + "), on step (" + num(step) +
                     ")");
}

// Mode 11: stop the mission.
void ReaderEngine::stepStopMission() {
    DoCommsStatus("Stop current mission ");
    const int16_t status = StopMissionDirect();
    if (status == StatusSuccess) {
        DoCommsStatus("Stop current mission: Success ");
        DoStopMissionComplete();
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    DoCommsStatus("Stop mission: Error " + num(ErrorType));
    if (limit) finalFailure("Error stopping mission (" + num(ErrorType) + ")!");
}

} // namespace fw
