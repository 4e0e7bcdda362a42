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
    thePassword = 0;
    deviceGone = true;
    timer_ = timers_->makeTimer();
    timer_->setHandler([this] { onTick(); });
    timer_->setInterval(fastScanMs);
    timer_->setEnabled(false);
    engineMode = ModeIdle;
    didSetup = false;
    images.ds1921.ongoingMission = false;
    fastScan = true;
    portType = onewire::PortTypeUsb;
    setCommPort(0); // no effect before the 1-Wire layer is bound
    auto t = timers_;
    sleep = [t](int ms) { t->sleep(ms); };
}

ReaderEngine::~ReaderEngine() {
    timer_->setEnabled(false);
}

// --- Small helpers ------------------------------------------------------------------------

void ReaderEngine::setInterval(bool fast) {
    fastScan = fast;
    timer_->setInterval(fast ? fastScanMs : slowScanMs);
}

void ReaderEngine::failureBeep() {
    if (beep) beep();
}

int ReaderEngine::getType() const {
    return fw::getType(images);
}

double ReaderEngine::busNow() const {
    if (busTimeSource) return busTimeSource();
    using namespace std::chrono;
    return double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) /
           1000.0;
}

void ReaderEngine::setMode(int16_t mode) {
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
        setDeviceGone(true);
        return true;
    }
    return code == StatusNoSession || code >= 0;
}

bool ReaderEngine::countFailure(int16_t code, int limit) {
    if (code == errorType) {
        ++errorCnt;
    } else {
        errorType = code;
        errorCnt = 0;
    }
    if (errorCnt < limit) return false;
    errorCnt = 0;
    failureBeep();
    return true;
}

void ReaderEngine::finalFailure(const std::string& message) {
    doCommsStatus(message);
    setMode(ModeWaitForLogger);
}

int16_t ReaderEngine::readLoggerPage(int page, std::span<uint8_t, 32> into) {
    std::array<uint8_t, 32> scratch{};
    const bool timed = downloading_;
    const double t0 = timed ? busNow() : 0;
    const int16_t status = isBig() ? readPage2(page, scratch) : readPage(page, scratch, romWords());
    if (timed) busMicros_ += busNow() - t0;
    if (status == StatusSuccess) std::copy(scratch.begin(), scratch.end(), into.begin());
    return status;
}

// --- Downloads ----------------------------------------------------------------------------

int ReaderEngine::ds1921LogPages() const {
    const int32_t count = std::max(images.ds1921.missionCount, 0);
    const int n = static_cast<int>(std::min<int64_t>((int64_t(count) + 31) / 32, 64));
    return std::min(n + 1, 64);
}

void ReaderEngine::beginDownload(int total) {
    if (!downloading_) {
        snapshot_ = std::make_unique<Snapshot>();
        snapshot_->small = images.ds1921;
        snapshot_->big = images.ds1922;
        snapshot_->statusBuf = images.statusBuf;
        snapshot_->statusBuf2 = images.statusBuf2;
    }
    downloading_ = true;
    cancelRequested_ = false;
    pagesDone_ = 0;
    pagesTotal_ = total;
    busMicros_ = 0;
    if (onDownloadProgress) onDownloadProgress(pagesDone_, pagesTotal_);
}

void ReaderEngine::pageDone() {
    ++pagesDone_;
    pagesTotal_ = std::max(pagesTotal_, pagesDone_);
    if (onDownloadProgress) onDownloadProgress(pagesDone_, pagesTotal_);
}

void ReaderEngine::endDownload(DownloadEnd how) {
    if (!downloading_) return;
    downloading_ = false;
    cancelRequested_ = false;
    if (how != DownloadEnd::Complete && snapshot_) {
        // Put the image back: a half-read mission must never be taken for a download.
        images.ds1921 = snapshot_->small;
        images.ds1922 = snapshot_->big;
        images.statusBuf = snapshot_->statusBuf;
        images.statusBuf2 = snapshot_->statusBuf2;
    }
    snapshot_.reset();
    if (onDownloadEnded) onDownloadEnded(how);
}

void ReaderEngine::cancelDownload() {
    if (!downloading_) return;
    cancelRequested_ = true;
    if (tickDepth_ == 0) { // waiting for the timer between pages: stop now
        endDownload(DownloadEnd::Cancelled);
        verify();
    }
}

bool ReaderEngine::cancelledHere() {
    if (!cancelRequested_) return false;
    endDownload(DownloadEnd::Cancelled);
    verify();
    return true;
}

// --- Operations ---------------------------------------------------------------------------

bool ReaderEngine::startCommunicating() {
    if (!bindDriver()) {
        doCommsStatus("DLL not loaded");
        return false;
    }
    if (running_) return false;
    doCommsStatus("Opening Port.");
    setMode(ModeOpenPort);
    doOverdrive();
    setInterval(true);
    timer_->setEnabled(true);
    running_ = true;
    return true;
}

void ReaderEngine::stopCommunicating(bool suppressMessage) {
    timer_->setEnabled(false);
    setMode(ModeIdle);
    if (!suppressMessage) doCommsStatus("Communication stopped.");
    running_ = false;
    closeSession(); // the port is free for others while the engine stands
}

void ReaderEngine::pauseCommunicating() {
    timer_->setEnabled(false);
}

void ReaderEngine::resumeCommunicating() {
    setMode(ModeWaitForLogger);
    setInterval(true);
    timer_->setEnabled(true);
}

void ReaderEngine::checkMission() {
    setMode(ModeReadRegisters);
    setInterval(true);
    timer_->setEnabled(true);
}

void ReaderEngine::verify() {
    setMode(ModeVerify);
    setInterval(false);
}

void ReaderEngine::readTime() {
    setMode(ModeReadTime);
}

void ReaderEngine::readAlarm() {
    if (familyCode == FamilyDS1922) {
        beginDownload(20 + 256 + 1);
        setMode(ModeDownloadBig);
        pageToRead = 0;
    } else {
        beginDownload(3 + 4 + ds1921LogPages() + 1 + 16);
        setMode(ModeAlarmPages);
        pageToRead = 17;
    }
    setInterval(true);
    onTick();
}

void ReaderEngine::readHistogram() {
    images.ds1921.histogram.fill(0);
    images.ds1921.histData.fill(0);
    setMode(ModeHistogram);
    pageToRead = 64;
}

void ReaderEngine::readLog() {
    images.ds1921.tempLog.fill(0);
    setMode(ModeLog);
    pageToRead = 128;
    onTick();
}

void ReaderEngine::downloadRam() {
    setMode(ModeUserMemory);
    pageToRead = 0;
    onTick();
}

void ReaderEngine::clear() {
    setMode(ModeClear);
    setInterval(true);
}

void ReaderEngine::clearVerify() {
    setMode(ModeClearVerify);
}

void ReaderEngine::stopCurrentMission() {
    setMode(ModeStopMission);
    onTick();
}

void ReaderEngine::setDeviceGone(bool gone) {
    if (gone == deviceGone) return;
    deviceGone = gone;
    if (!gone) return;
    if (downloading_) endDownload(DownloadEnd::DeviceGone);
    images.thermochronId.clear();
    setMode(ModeWaitForLogger);
    // Searching runs at the fast interval like every mode but presence polling, so a logger
    // put back at once is found again well within the window's one-second removal delay.
    setInterval(true);
    doThermochronDisconnected();
    setMode(ModeWaitForLogger);
}

// --- Event dispatchers --------------------------------------------------------------------

void ReaderEngine::doThermochronConnected() {
    if (onThermochronConnected)
        onThermochronConnected();
    else
        checkMission();
}

void ReaderEngine::doThermochronDisconnected() {
    if (onThermochronDisconnected) onThermochronDisconnected();
}

void ReaderEngine::doCheckMissionComplete() {
    if (onCheckMissionComplete)
        onCheckMissionComplete();
    else
        verify();
}

void ReaderEngine::doReadTimeComplete() {
    if (onReadTimeComplete)
        onReadTimeComplete();
    else
        verify();
}

void ReaderEngine::doReadError(int16_t error) {
    if (onReadError)
        onReadError(error);
    else
        verify();
}

void ReaderEngine::doReadAlarmComplete() {
    if (onReadAlarmComplete)
        onReadAlarmComplete();
    else
        readHistogram();
}

void ReaderEngine::doHistogramReadComplete() {
    if (onHistogramReadComplete)
        onHistogramReadComplete();
    else
        readLog();
}

void ReaderEngine::doLogReadComplete() {
    if (onLogReadComplete) onLogReadComplete();
}

void ReaderEngine::doReadBigComplete() {
    if (onReadBigComplete)
        onReadBigComplete();
    else
        verify();
}

void ReaderEngine::doClearMemoryComplete() {
    if (onClearMemoryComplete)
        onClearMemoryComplete();
    else
        clearVerify();
}

void ReaderEngine::doClearVerifyComplete() {
    if (onClearVerifyComplete) onClearVerifyComplete();
}

void ReaderEngine::doClearVerifyFail() {
    if (onClearVerifyFail)
        onClearVerifyFail();
    else
        clear();
}

void ReaderEngine::doStopMissionComplete() {
    if (onStopMissionComplete)
        onStopMissionComplete();
    else
        readTime();
}

void ReaderEngine::doWriteMissionComplete() {
    if (onWriteMissionComplete) onWriteMissionComplete();
    checkMission();
}

// --- The timer handler --------------------------------------------------------------------

void ReaderEngine::onTick() {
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
    closeSession();
    const int family =
        portType == onewire::PortTypeSerial ? FamilySerialAdapterId : FamilyUsbAdapterId;
    std::string rom;
    const int16_t status = findFirstFamily(family, rom);
    // An adapter without an identification chip that answers its set-up is a reader too
    // (the simulated network and many serial adapters have none).
    if (status == StatusSuccess || didSetup) {
        if (portType == onewire::PortTypeSerial)
            doCommsStatus("Serial Reader found.");
        else if (portType == onewire::PortTypeUsb)
            doCommsStatus("USB Reader found.");
        else
            doCommsStatus("Simulated Reader found.");
        setMode(ModeWaitForLogger);
        return;
    }
    closeSession();
    doCommsStatus("Reader not found.");
    running_ = false;
}

// Mode 1: wait for a logger.
void ReaderEngine::stepWaitForLogger() {
    doCommsStatus("Waiting for thermochron (temperature logger)");
    if (!onlyLogger.empty()) {
        waitForOneLogger();
        return;
    }
    for (const int family : {FamilyDS1921, FamilyDS1922}) {
        std::string rom;
        const int16_t status = findFirstThermochron(family, rom);
        if (status == StatusSuccess) {
            loggerFound(family, rom);
            return;
        }
        if (family == FamilyDS1922 && status == StatusNotFound) setDeviceGone(true);
    }
}

void ReaderEngine::waitForOneLogger() {
    std::string wanted = onlyLogger;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    const auto family = fw::familyFromRomString(wanted);
    const auto bytes = registrationBytes(wanted);
    if (!family || !bytes || (*family != FamilyDS1921 && *family != FamilyDS1922)) return;
    std::string rom;
    int16_t status = findFirstFamily(*family, rom);
    while (status == StatusSuccess && rom != wanted)
        status = findNextFamily(*family, rom);
    if (status != StatusSuccess) {
        setDeviceGone(true);
        return;
    }
    // The logger is the current device now; its ROM names it for the page reads.
    auto& words = *family == FamilyDS1922 ? images.ds1922.rom : images.ds1921.rom;
    for (int i = 0; i < 8; ++i)
        words[i] = (*bytes)[i];
    loggerFound(*family, rom);
}

void ReaderEngine::loggerFound(int family, const std::string& rom) {
    familyCode = family;
    images.familyCode = family;
    doCommsStatus("Thermochron found, " + rom);
    images.thermochronId = rom;
    deviceGone = false;
    doThermochronConnected();
    if (rom != justFoundRomStr) {
        // Another logger: nothing of the previous one may stay in the image but the ROM
        // just read, which names the logger for page reads and in the results file (a
        // DS1922/DS1923 page read does not read it again).
        if (family == FamilyDS1922) {
            const auto rom = images.ds1922.rom;
            images.ds1922 = Ds1922State{};
            images.ds1922.rom = rom;
        } else {
            const auto rom = images.ds1921.rom;
            images.ds1921 = Ds1921State{};
            images.ds1921.rom = rom;
        }
        justFound = true;
        justFoundRomStr = rom;
    }
}

// Modes 2 and 7: the registers, or the clock.
void ReaderEngine::stepReadRegisters(bool clockOnly) {
    doCommsStatus(clockOnly ? "Read time" : "Read Status page");
    int16_t status;
    if (isBig()) {
        status = readLoggerPage(RegisterPage, images.statusBuf);
        if (status == StatusSuccess) status = readLoggerPage(RegisterPage2, images.statusBuf2);
        if (status == StatusSuccess)
            status = readLoggerPage(
                CalibrationPage,
                std::span<uint8_t, 32>(images.ds1922.ramPages.data() + CalibrationPage * 32, 32));
    } else {
        status = readLoggerPage(RegisterPage, images.statusBuf);
    }
    if (status == StatusSuccess) {
        justFound = false;
        doCommsStatus("Read Status Page Complete");
        decodeRegisters(images);
        lastStatusTime = timers_->tickMs();
        if (clockOnly) {
            doCommsStatus("Read time: Success");
            std::string text;
            if (isBig())
                images.ds1922.currentDate =
                    bcdTimeToString(std::span<const uint8_t>(images.statusBuf).first(6), true,
                                    (images.statusBuf[4] & 0x80) != 0, text, 1);
            else
                images.ds1921.currentDate =
                    bcdTimeToString(std::span<const uint8_t>(images.statusBuf).first(7), true,
                                    (images.statusBuf[5] & 0x80) != 0, text, 0);
            doReadTimeComplete();
        } else {
            doCommsStatus("Read Status page: Success");
            doCheckMissionComplete();
        }
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, RegisterReadLimit);
    std::string text = "Error reading status (" + num(errorType) + ")";
    bool say = true;
    if (errorType == -7) {
        text += " Dead or low battery.";
    } else if (errorType == StatusCrcError) {
        if (justFound)
            text += " Battery or data corruption problem. Replace unit.";
        else
            say = false;
    }
    if (say) doCommsStatus(text);
    if (limit) {
        doReadError(errorType);
        setMode(ModeWaitForLogger);
    }
}

// Mode 3: DS1921 alarm time stamps, pages 17 to 19.
void ReaderEngine::stepAlarmPages() {
    if (cancelledHere()) return;
    const int page = pageToRead;
    if (page < 17 || page > 19) { // nobody moved the engine on after the alarm pages
        verify();
        return;
    }
    doCommsStatus("Read Alarm page: " + num(page));
    const int16_t status = readLoggerPage(
        page, std::span<uint8_t, 32>(images.ds1921.tempAlarms.data() + (page - 17) * 32, 32));
    if (status == StatusSuccess) {
        doCommsStatus("Read Alarm page: " + num(page) + " Success");
        pageDone();
        pageToRead = static_cast<int16_t>(page + 1);
        if (pageToRead > 19) doReadAlarmComplete();
        onTick();
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    doCommsStatus("Read Alarm page: " + num(page) + " Error " + num(errorType));
    if (limit) finalFailure("Error reading temperature alarm page (" + num(errorType) + ")!");
}

// Mode 4: DS1921 histogram, pages 64 to 67.
void ReaderEngine::stepHistogram() {
    if (cancelledHere()) return;
    const int page = pageToRead;
    if (page < 64 || page > 67) {
        verify();
        return;
    }
    doCommsStatus("Read Histogram page: " + num(page));
    std::array<uint8_t, 32> buf{};
    const int16_t status = readLoggerPage(page, buf);
    if (status != StatusSuccess) {
        setMode(ModeWaitForLogger);
        return;
    }
    auto& hist = images.ds1921.histogram;
    for (int i = 0; i < 16; ++i)
        hist[(page - 64) * 16 + i] = static_cast<uint16_t>(buf[2 * i] | (buf[2 * i + 1] << 8));
    doCommsStatus("Read Histogram page: " + num(page) + " Success");
    pageDone();
    pageToRead = static_cast<int16_t>(page + 1);
    if (pageToRead < 68)
        onTick();
    else
        doHistogramReadComplete();
}

// Mode 5: DS1921 log from page 128, as many pages as the mission needs.
void ReaderEngine::stepLog() {
    if (cancelledHere()) return;
    const int page = pageToRead;
    if (page < 128 || page > 191) {
        verify();
        return;
    }
    doCommsStatus("Read Log page: " + num(page));
    const int16_t status = readLoggerPage(
        page, std::span<uint8_t, 32>(images.ds1921.tempLog.data() + (page - 128) * 32, 32));
    if (status != StatusSuccess) {
        setMode(ModeWaitForLogger);
        return;
    }
    doCommsStatus("Read Log page: " + num(page) + " Success");
    pageDone();
    pageToRead = static_cast<int16_t>(page + 1);
    auto& s = images.ds1921;
    const int pagesRead = pageToRead - 128;
    if (pagesRead < ds1921LogPages()) {
        onTick();
        return;
    }

    // The log is read: take the mission count the log belongs to.
    s.lastMissionCount = s.missionCount;
    const int32_t before = s.missionCount;
    std::array<uint8_t, 32> regs{};
    const int16_t again = readLoggerPage(RegisterPage, regs);
    if (again == StatusSuccess) {
        pageDone();
        images.statusBuf = regs;
        decodeRegisters(images);
        doCommsStatus("Read Status page: Success");
        const int seconds = ((images.statusBuf[0] >> 4) & 0x7) * 10 + (images.statusBuf[0] & 0x0F);
        if (s.missionCount != before && seconds > 1) {
            doCommsStatus("Using new Mission Count");
            s.lastMissionCount = s.missionCount;
            // Samples taken since the registers were last read may lie beyond the pages
            // read so far: read those pages too before the log counts as complete.
            if (pagesRead < ds1921LogPages() && pageToRead <= 191) {
                pagesTotal_ += ds1921LogPages() - pagesRead + 1;
                onTick();
                return;
            }
        }
    } else {
        s.missionCount = before; // the image keeps the count the log was read for
    }
    downloadRam();
}

// Mode 17: DS1921 user memory, pages 0 to 15.
void ReaderEngine::stepUserMemory() {
    if (cancelledHere()) return;
    const int page = pageToRead;
    if (page < 0 || page > 15) { // after the log read complete nobody moved the engine on
        verify();
        return;
    }
    const int16_t status =
        readLoggerPage(page, std::span<uint8_t, 32>(images.ds1921.ramPages.data() + page * 32, 32));
    if (status != StatusSuccess) {
        setMode(ModeWaitForLogger);
        return;
    }
    doCommsStatus("Read RAM page: " + num(page) + " Success");
    pageDone();
    pageToRead = static_cast<int16_t>(page + 1);
    if (pageToRead < 16) {
        onTick();
        return;
    }
    downloading_ = false; // complete: the image stays as read
    snapshot_.reset();
    doLogReadComplete();
    if (onDownloadEnded) onDownloadEnded(DownloadEnd::Complete);
}

// Mode 18: DS1922/DS1923 download, pages 0-19 then 128-383.
void ReaderEngine::stepDownloadBig() {
    if (cancelledHere()) return;
    const int page = pageToRead;
    if (!((page >= 0 && page <= 19) || (page >= 128 && page <= 383))) {
        verify();
        return;
    }
    doCommsStatus("Read page: " + num(page));
    auto& big = images.ds1922;
    uint8_t* dest =
        page <= 19 ? big.ramPages.data() + page * 32 : big.tempLog.data() + (page - 128) * 32;
    const int16_t status = readLoggerPage(page, std::span<uint8_t, 32>(dest, 32));
    if (status == StatusSuccess) {
        errorCnt = 0;
        pageDone();
        if (page == 19) {
            pageToRead = 128;
        } else if (page == 383) {
            // Decode the registers this download read (the saved image holds these very
            // pages, so a reload shows the same mission), then read the clock page again.
            std::copy_n(big.ramPages.begin() + 0x200, 32, images.statusBuf.begin());
            std::copy_n(big.ramPages.begin() + 0x220, 32, images.statusBuf2.begin());
            decodeRegisters(images);
            big.lastMissionCount = big.missionCount;
            std::array<uint8_t, 32> regs{};
            if (readLoggerPage(RegisterPage, regs) == StatusSuccess) {
                pageDone();
                images.statusBuf = regs;
                decodeRegisters(images);
                big.lastMissionCount = big.missionCount;
                downloading_ = false;
                snapshot_.reset();
                doReadBigComplete();
                if (onDownloadEnded) onDownloadEnded(DownloadEnd::Complete);
                setMode(ModeWaitForLogger);
                return;
            }
            pageToRead = 382; // the last two pages and the register read once more
            pagesTotal_ += 3;
            return;
        } else {
            pageToRead = static_cast<int16_t>(page + 1);
        }
        if (pageToRead % 30 != 0) onTick(); // else let the user interface breathe
        return;
    }
    if (status == StatusNotFound) {
        ++errorCnt;
        if (errorCnt < GoneRetries)
            pause(50);
        else
            setDeviceGone(true);
        return;
    }
    if (status == StatusNoSession || status >= 0) return;
    const bool limit = countFailure(status, StepLimit);
    doCommsStatus("Read Alarm page: " + num(page) + " Error " + num(errorType));
    if (limit) finalFailure("Error reading temperature alarm page (" + num(errorType) + ")!");
}

// Mode 6: is the logger still there? The clock is read again about every 3 seconds.
void ReaderEngine::stepVerify() {
    doCommsStatus("Verify");
    const int16_t status = checkPresence();
    if (status == StatusSuccess) {
        setDeviceGone(false);
        doCommsStatus("Device Present");
    } else if (status == StatusNotFound) {
        setDeviceGone(true);
        doCommsStatus("Device NOT Present");
    }
    if (engineMode == ModeVerify) {
        const uint32_t now = timers_->tickMs();
        const uint32_t ahead = now + 2u * static_cast<uint32_t>(timer_->interval());
        if (ahead - lastStatusTime > 2999u) setMode(ModeReadTime);
    }
}

// Mode 8: clear the memory.
void ReaderEngine::stepClear() {
    doCommsStatus("Clear memory ");
    const int16_t status = clearMemory();
    if (status == StatusSuccess) {
        doCommsStatus("Clear memory: Success");
        doClearMemoryComplete();
        onTick();
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    doCommsStatus("Clear memory: Error " + num(errorType));
    if (limit) finalFailure("Error reading status page (" + num(errorType) + ")!");
}

// Mode 9: did the clear take?
void ReaderEngine::stepClearVerify() {
    doCommsStatus("Verify clear memory ");
    const int16_t status = readLoggerPage(RegisterPage, images.statusBuf);
    if (status == StatusSuccess) {
        const bool cleared = isBig() ? (images.statusBuf[0x15] & Ds1922MemoryCleared) != 0
                                     : (images.statusBuf[0x14] & Ds1921MemoryCleared) != 0;
        if (cleared) {
            doCommsStatus("Verify clear memory: Success");
            doClearVerifyComplete();
            setMode(ModeWriteMission);
            writeMissionMode = 0;
            onTick();
        } else {
            doCommsStatus("ERROR, memory is not clear!");
            doClearVerifyFail();
        }
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    doCommsStatus("Clear memory: Error " + num(errorType));
    if (limit) finalFailure("Error reading status page (" + num(errorType) + ")!");
}

// Mode 10: write the mission registers (three steps on a DS1921, one on a DS1922).
void ReaderEngine::stepWriteMission() {
    doCommsStatus("Write the mission");
    const int16_t step = writeMissionMode;
    buildRegisterImage();
    const int16_t status = writeRegisters();
    if (status == StatusSuccess) {
        if (!isBig() && step == 0) {
            doCommsStatus("Time, time alarm, thresholds set");
            writeMissionMode = 1;
            onTick();
        } else if (!isBig() && step == 1) {
            doCommsStatus("Control, start delay set");
            writeMissionMode = 2;
            onTick();
        } else {
            writeMissionMode = 2;
            doCommsStatus("Sample rate set");
            doWriteMissionComplete();
        }
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    doCommsStatus("Write mission: Error " + num(errorType));
    if (limit)
        finalFailure("Error writing status page (" + num(errorType) + "), on step (" + num(step) +
                     ")");
}

// Mode 11: stop the mission.
void ReaderEngine::stepStopMission() {
    doCommsStatus("Stop current mission ");
    const int16_t status = stopMissionDirect();
    if (status == StatusSuccess) {
        doCommsStatus("Stop current mission: Success ");
        doStopMissionComplete();
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    doCommsStatus("Stop mission: Error " + num(errorType));
    if (limit) finalFailure("Error stopping mission (" + num(errorType) + ")!");
}

} // namespace fw
