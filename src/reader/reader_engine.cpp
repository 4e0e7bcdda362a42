#include "reader/reader_engine.h"

#include "core/log.h"
#include "core/registration.h"
#include "thermochron/device_clock.h"
#include "thermochron/ds1922_decoder.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace fw {

namespace {

constexpr int RegisterReadLimit = 5;
constexpr int StepLimit = 11;
constexpr int GoneRetries = 6;       // DS1922 download: -1 this often means the logger has gone
constexpr int OverdriveCrcLimit = 3; // CRC errors at overdrive before standard speed
// Devices a download at overdrive may share the network with: the loggers, and the adapter's
// own ID chip (a standard-speed device stays deselected after the overdrive Match ROM until
// the next standard reset, so the overdrive traffic passes it by).
constexpr int OverdriveFamilies[] = {FamilyDS1921, FamilyDS1922, FamilyUsbAdapterId,
                                     FamilySerialAdapterId};

std::string num(int v) {
    return std::to_string(v);
}

} // namespace

struct ReaderEngine::Snapshot {
    Ds1921State small;
    Ds1922State big;
    std::array<uint8_t, 32> registerPage1{};
    std::array<uint8_t, 32> registerPage2{};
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
    engineMode = EngineMode::Idle;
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
    if (events.beep) events.beep();
}

int ReaderEngine::getType() const {
    return fw::getType(images);
}

double ReaderEngine::busNow() const {
    if (events.busTimeSource) return events.busTimeSource();
    using namespace std::chrono;
    return double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) /
           1000.0;
}

void ReaderEngine::setMode(EngineMode mode) {
    if (downloading_ && !isDownloadMode(mode))
        endDownload(cancelRequested_ ? DownloadEnd::Cancelled : DownloadEnd::Failed);
    engineMode = mode;
}

bool ReaderEngine::isDownloadMode(EngineMode mode) const {
    return mode == EngineMode::Download;
}

bool ReaderEngine::ignoredOrGone(DeviceStatus status) {
    if (status == DeviceStatus::NotFound) {
        setDeviceGone(true);
        return true;
    }
    return status == DeviceStatus::NoSession || !isFailure(status);
}

bool ReaderEngine::countFailure(DeviceStatus status, int limit) {
    if (status == errorType) {
        ++errorCnt;
    } else {
        errorType = status;
        errorCnt = 0;
    }
    if (log::enabled(log::Tag::Reader, log::Level::Verbose)) {
        const std::string_view why = statusMessage(status);
        log::writef(log::Tag::Reader, log::Level::Verbose, "failure %d of %d in a row: %.*s",
                    errorCnt + 1, limit + 1, static_cast<int>(why.size()), why.data());
    }
    if (errorCnt < limit) return false;
    errorCnt = 0;
    failureBeep();
    return true;
}

void ReaderEngine::finalFailure(const std::string& message) {
    FW_LOG(log::Tag::Reader, log::Level::Warning, "gave up: " + message);
    doCommsStatus(message);
    setMode(EngineMode::WaitForLogger);
}

DeviceStatus ReaderEngine::readLoggerPage(int page, std::span<uint8_t, 32> into) {
    std::array<uint8_t, 32> scratch{};
    const bool timed = downloading_;
    const double t0 = timed ? busNow() : 0;
    const DeviceStatus status = family().readPage(*this, page, scratch);
    if (timed) busMicros_ += busNow() - t0;
    if (status == DeviceStatus::Success) std::copy(scratch.begin(), scratch.end(), into.begin());
    return status;
}

// --- Downloads ----------------------------------------------------------------------------

void ReaderEngine::beginDownload(int total) {
    if (!downloading_) {
        snapshot_ = std::make_unique<Snapshot>();
        snapshot_->small = images.ds1921;
        snapshot_->big = images.ds1922;
        snapshot_->registerPage1 = images.registerPage1;
        snapshot_->registerPage2 = images.registerPage2;
    }
    downloading_ = true;
    cancelRequested_ = false;
    pagesDone_ = 0;
    pagesTotal_ = total;
    busMicros_ = 0;
    if (events.onDownloadProgress) events.onDownloadProgress(pagesDone_, pagesTotal_);
}

void ReaderEngine::pageDone() {
    ++pagesDone_;
    pagesTotal_ = std::max(pagesTotal_, pagesDone_);
    if (events.onDownloadProgress) events.onDownloadProgress(pagesDone_, pagesTotal_);
}

void ReaderEngine::endDownload(DownloadEnd how) {
    if (!downloading_) return;
    downloading_ = false;
    cancelRequested_ = false;
    if (how != DownloadEnd::Complete && snapshot_) {
        // Put the image back: a half-read mission must never be taken for a download.
        images.ds1921 = snapshot_->small;
        images.ds1922 = snapshot_->big;
        images.registerPage1 = snapshot_->registerPage1;
        images.registerPage2 = snapshot_->registerPage2;
    }
    completeDownload(); // the speed as before
    if (events.onDownloadEnded) events.onDownloadEnded(how);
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
    layer().forgetSilentPorts(); // an adapter that stopped answering is asked again
    doCommsStatus("Opening Port.");
    setMode(EngineMode::OpenPort);
    doOverdrive();
    setInterval(true);
    timer_->setEnabled(true);
    running_ = true;
    return true;
}

void ReaderEngine::stopCommunicating(bool suppressMessage) {
    timer_->setEnabled(false);
    setMode(EngineMode::Idle);
    if (!suppressMessage) doCommsStatus("Communication stopped.");
    running_ = false;
    closeSession(); // the port is free for others while the engine stands
    layer().releasePorts();
}

void ReaderEngine::pauseCommunicating() {
    timer_->setEnabled(false);
}

void ReaderEngine::resumeCommunicating() {
    setMode(EngineMode::WaitForLogger);
    setInterval(true);
    timer_->setEnabled(true);
}

void ReaderEngine::checkMission() {
    setMode(EngineMode::ReadRegisters);
    setInterval(true);
    timer_->setEnabled(true);
}

void ReaderEngine::verify() {
    setMode(EngineMode::Verify);
    setInterval(false);
}

void ReaderEngine::readTime() {
    setMode(EngineMode::ReadTime);
}

void ReaderEngine::download() {
    const bool big = familyCode == FamilyDS1922;
    toRead_ = family().pagePlan(images);
    read_ = PagePlan{};
    planSamples_ = big ? images.ds1922.missionCount : images.ds1921.missionCount;
    beginDownload(toRead_.pages() + (big ? 1 : 0)); // a DS1922/DS1923: the clock page again
    retries_ = 0;
    overdriveCrcErrors_ = 0;
    bool overdrive = downloadSpeed == DownloadSpeed::Overdrive;
    if (downloadSpeed == DownloadSpeed::Auto && overdriveAllowed()) {
        if (addressDirectly && !onlyLogger.empty()) {
            // Nothing searched: the logger alone decides. A device at standard speed stays
            // deselected through the overdrive traffic, and a logger that does not follow
            // the overdrive Match ROM is read at standard speed.
            overdrive = true;
        } else {
            if (!networkTakesOverdrive_)
                networkTakesOverdrive_ = everyDeviceIsOf(OverdriveFamilies);
            overdrive = *networkTakesOverdrive_;
        }
    }
    useOverdrive(overdrive);
    family().clearDownload(images); // pages the plan leaves out stay zero
    setMode(EngineMode::Download);
    setInterval(true);
    onTick();
}

void ReaderEngine::clear() {
    setMode(EngineMode::Clear);
    setInterval(true);
}

void ReaderEngine::clearVerify() {
    setMode(EngineMode::ClearVerify);
}

void ReaderEngine::stopCurrentMission() {
    setMode(EngineMode::StopMission);
    onTick();
}

void ReaderEngine::setDeviceGone(bool gone) {
    if (gone == deviceGone) return;
    deviceGone = gone;
    if (!gone) return;
    networkTakesOverdrive_.reset(); // the network may change while no logger is there
    unconfirmed_ = false;
    if (downloading_) endDownload(DownloadEnd::DeviceGone);
    images.thermochronId.clear();
    setMode(EngineMode::WaitForLogger);
    // Searching runs at the fast interval like every mode but presence polling, so a logger
    // put back at once is found again well within the window's one-second removal delay.
    setInterval(true);
    doThermochronDisconnected();
    setMode(EngineMode::WaitForLogger);
}

// --- Event dispatchers --------------------------------------------------------------------

void ReaderEngine::doThermochronConnected() {
    if (events.onThermochronConnected)
        events.onThermochronConnected();
    else
        checkMission();
}

void ReaderEngine::doThermochronDisconnected() {
    if (events.onThermochronDisconnected) events.onThermochronDisconnected();
}

void ReaderEngine::doCheckMissionComplete() {
    if (events.onCheckMissionComplete)
        events.onCheckMissionComplete();
    else
        verify();
}

void ReaderEngine::doReadTimeComplete() {
    if (events.onReadTimeComplete)
        events.onReadTimeComplete();
    else
        verify();
}

void ReaderEngine::doReadError(DeviceStatus error) {
    if (events.onReadError)
        events.onReadError(error);
    else
        verify();
}

void ReaderEngine::doLogReadComplete() {
    if (events.onLogReadComplete) events.onLogReadComplete();
}

void ReaderEngine::doReadBigComplete() {
    if (events.onReadBigComplete)
        events.onReadBigComplete();
    else
        verify();
}

void ReaderEngine::doClearMemoryComplete() {
    if (events.onClearMemoryComplete)
        events.onClearMemoryComplete();
    else
        clearVerify();
}

void ReaderEngine::doClearVerifyComplete() {
    if (events.onClearVerifyComplete) events.onClearVerifyComplete();
}

void ReaderEngine::doClearVerifyFail() {
    if (events.onClearVerifyFail)
        events.onClearVerifyFail();
    else
        clear();
}

void ReaderEngine::doStopMissionComplete() {
    if (events.onStopMissionComplete)
        events.onStopMissionComplete();
    else
        readTime();
}

void ReaderEngine::doWriteMissionComplete() {
    if (events.onWriteMissionComplete) events.onWriteMissionComplete();
    checkMission();
}

// --- The timer handler --------------------------------------------------------------------

void ReaderEngine::onTick() {
    timer_->setEnabled(false);
    if (!driverBound) return;
    if (engineMode == EngineMode::Idle) return;
    ++tickDepth_;
    switch (engineMode) {
    case EngineMode::OpenPort:
        stepOpenPort();
        break;
    case EngineMode::WaitForLogger:
        stepWaitForLogger();
        break;
    case EngineMode::ReadRegisters:
        stepReadRegisters(false);
        break;
    case EngineMode::ReadTime:
        stepReadRegisters(true);
        break;
    case EngineMode::Download:
        stepDownload();
        break;
    case EngineMode::Verify:
        stepVerify();
        break;
    case EngineMode::Clear:
        stepClear();
        break;
    case EngineMode::ClearVerify:
        stepClearVerify();
        break;
    case EngineMode::WriteMission:
        stepWriteMission();
        break;
    case EngineMode::StopMission:
        stepStopMission();
        break;
    default:
        break;
    }
    --tickDepth_;
    if (running_ && engineMode != EngineMode::Idle) timer_->setEnabled(true);
}

// Find the adapter.
void ReaderEngine::stepOpenPort() {
    if (!didSetup) closeSession(); // else the port opened by the overdrive set-up is kept
    const int family =
        portType == onewire::PortTypeSerial ? FamilySerialAdapterId : FamilyUsbAdapterId;
    std::string rom;
    // An adapter that answers its set-up needs no search for its identification chip.
    sessionHandle = openSession(portNum, portType, false);
    const DeviceStatus status =
        sessionHandle > 0 && didSetup ? DeviceStatus::Success : findFirstFamily(family, rom);
    // An adapter without an identification chip that answers its set-up is a reader too
    // (the simulated network and many serial adapters have none).
    if (status == DeviceStatus::Success || didSetup) {
        if (portType == onewire::PortTypeSerial)
            doCommsStatus("Serial Reader found.");
        else if (portType == onewire::PortTypeUsb)
            doCommsStatus("USB Reader found.");
        else
            doCommsStatus("Simulated Reader found.");
        setMode(EngineMode::WaitForLogger);
        return;
    }
    closeSession();
    doCommsStatus("Reader not found.");
    running_ = false;
}

// Wait for a logger.
void ReaderEngine::stepWaitForLogger() {
    doCommsStatus("Waiting for thermochron (temperature logger)");
    if (!onlyLogger.empty()) {
        waitForOneLogger();
        return;
    }
    if (overdriveAllowed() && downloadSpeed == DownloadSpeed::Auto) {
        // The download will ask whether every device takes overdrive: one search answers both.
        searchNetworkOnce();
        return;
    }
    for (const int family : {FamilyDS1921, FamilyDS1922}) {
        std::string rom;
        const DeviceStatus status = findFirstThermochron(family, rom);
        if (status == DeviceStatus::Success) {
            loggerFound(family, rom);
            return;
        }
        if (family == FamilyDS1922 && status == DeviceStatus::NotFound) setDeviceGone(true);
    }
}

void ReaderEngine::searchNetworkOnce() {
    const auto roms = searchAll();
    networkTakesOverdrive_ = everyDeviceIsOf(roms, OverdriveFamilies);
    for (const int family : {FamilyDS1921, FamilyDS1922}) {
        const auto it = std::find_if(roms.begin(), roms.end(),
                                     [family](const auto& rom) { return rom[0] == family; });
        if (it == roms.end()) continue;
        auto& words = loggerFamily(family).rom(images);
        std::copy(it->begin(), it->end(), words.begin());
        std::array<int16_t, 8> rom = *it;
        layer().rom(sessionHandle, rom); // the current device
        const std::string text = registrationText(words);
        loggerFound(family, text);
        return;
    }
    setDeviceGone(true);
}

void ReaderEngine::waitForOneLogger() {
    std::string wanted = onlyLogger;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    const auto family = fw::familyFromRomString(wanted);
    const auto bytes = registrationBytes(wanted);
    if (!family || !bytes || (*family != FamilyDS1921 && *family != FamilyDS1922)) return;
    if (addressDirectly) {
        sessionHandle = openSession(portNum, portType, false);
        if (sessionHandle <= 0) return;
        std::array<int16_t, 8> rom{};
        auto& words = loggerFamily(*family).rom(images);
        for (int i = 0; i < 8; ++i)
            words[i] = rom[i] = (*bytes)[i];
        layer().rom(sessionHandle, rom);
        networkTakesOverdrive_.reset();
        unconfirmed_ = true;
        loggerFound(*family, wanted);
        return;
    }
    std::string rom;
    DeviceStatus status = findFirstFamily(*family, rom);
    while (status == DeviceStatus::Success && rom != wanted)
        status = findNextFamily(*family, rom);
    if (status != DeviceStatus::Success) {
        setDeviceGone(true);
        return;
    }
    // The logger is the current device now; its ROM names it for the page reads.
    auto& words = loggerFamily(*family).rom(images);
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
    if (rom != justFoundRomStr) {
        // Another logger: nothing of the previous one may stay in the image but the ROM
        // just read, which names the logger for page reads and in the results file (a
        // DS1922/DS1923 page read does not read it again). Before the owner hears of it, as
        // it may start a download at once.
        loggerFamily(family).resetImage(images);
        justFound = true;
        justFoundRomStr = rom;
    }
    doThermochronConnected();
}

// The registers, or the clock.
void ReaderEngine::stepReadRegisters(bool clockOnly) {
    doCommsStatus(clockOnly ? "Read time" : "Read Status page");
    const DeviceStatus status = family().readRegisters(
        [this](int page, std::span<uint8_t, 32> into) { return readLoggerPage(page, into); },
        images);
    if (status == DeviceStatus::Success) {
        justFound = false;
        unconfirmed_ = false;
        doCommsStatus("Read Status Page Complete");
        decodeRegisters(images);
        lastStatusTime = timers_->tickMs();
        if (clockOnly) {
            doCommsStatus("Read time: Success");
            family().decodeClock(images);
            doReadTimeComplete();
        } else {
            doCommsStatus("Read Status page: Success");
            doCheckMissionComplete();
        }
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, RegisterReadLimit);
    std::string text = "Error reading status (" + num(statusCode(errorType)) + ")";
    bool say = true;
    if (errorType == DeviceStatus::PageCrcError) {
        text += " Dead or low battery.";
    } else if (errorType == DeviceStatus::CrcError) {
        if (justFound)
            text += " Battery or data corruption problem. Replace unit.";
        else
            say = false;
    }
    if (say) doCommsStatus(text);
    if (limit) {
        doReadError(errorType);
        setMode(EngineMode::WaitForLogger);
    }
}

// The download: the stretches of the page plan, one streamed read each, with a yield to the
// timer between stretches. A page that fails inside a stretch is read again on its own.
void ReaderEngine::stepDownload() {
    if (!downloading_) { // nobody moved the engine on after a download
        verify();
        return;
    }
    if (cancelledHere()) return;
    if (toRead_.stretches().empty()) {
        finishPass();
        return;
    }
    const PageStretch stretch = toRead_.stretches().front();
    doCommsStatus("Read page: " + num(stretch.first));
    const double t0 = busNow();
    const auto r = readStretch(stretch.first, stretch.count, romWords(),
                               [this](int page, std::span<const uint8_t, 32> data) {
                                   family().storePage(images, page, data);
                                   read_.add(page, 1);
                                   doCommsStatus("Read page: " + num(page));
                                   pageDone();
                                   return !cancelRequested_;
                               });
    busMicros_ += busNow() - t0;
    if (unconfirmed_ && r.pages == 0 && r.status == DeviceStatus::NotFound) {
        // Addressed directly and silent from the first page: not on the network.
        doCommsStatus("Thermochron not found, " + onlyLogger);
        setDeviceGone(true);
        return;
    }
    if (r.pages > 0) unconfirmed_ = false;
    toRead_.dropFront(r.pages);
    if (r.pages > int(r.badPages.size())) errorCnt = 0;
    if (cancelledHere()) return;
    // Pages that came with a bad CRC, each on its own; one that fails again waits at the
    // front of the plan with those after it.
    PagePlan failed;
    DeviceStatus failure = DeviceStatus::Success;
    for (const int page : r.badPages) {
        crcErrorSeen();
        if (failed.pages() == 0) failure = readPageAlone(page);
        if (failure != DeviceStatus::Success) failed.add(page, 1);
    }
    if (failed.pages() > 0) {
        for (const PageStretch& st : toRead_.stretches())
            failed.add(st.first, st.count);
        toRead_ = failed;
        downloadFailure(toRead_.stretches().front().first, failure);
        return;
    }
    if (r.status != DeviceStatus::Success) {
        // The stream stopped at a page: that page on its own.
        const int page = stretch.first + r.pages;
        failure = readPageAlone(page);
        if (failure != DeviceStatus::Success) {
            downloadFailure(page, failure);
            return;
        }
        toRead_.dropFront(1);
    }
    if (toRead_.stretches().empty()) finishPass(); // else the next stretch at the next tick
}

DeviceStatus ReaderEngine::readPageAlone(int page) {
    std::array<uint8_t, 32> buf{};
    ++retries_;
    const DeviceStatus status = readLoggerPage(page, buf);
    if (status == DeviceStatus::CrcError) crcErrorSeen();
    if (status != DeviceStatus::Success) return status;
    family().storePage(images, page, buf);
    read_.add(page, 1);
    errorCnt = 0;
    pageDone();
    return status;
}

void ReaderEngine::useOverdrive(bool on) {
    sessionHandle = openSession(portNum, portType, false);
    if (sessionHandle > 0) layer().autoOverdrive(sessionHandle, on ? 1 : 0);
    overdrive_ = on && sessionHandle > 0;
}

void ReaderEngine::crcErrorSeen() {
    if (!overdrive_ || ++overdriveCrcErrors_ < OverdriveCrcLimit) return;
    useOverdrive(false);
    doCommsStatus("Repeated CRC errors in overdrive: standard speed");
}

void ReaderEngine::downloadFailure(int page, DeviceStatus status) {
    if (status == DeviceStatus::NotFound) {
        ++errorCnt;
        if (errorCnt < GoneRetries)
            pause(50);
        else
            setDeviceGone(true);
        return;
    }
    if (status == DeviceStatus::NoSession || !isFailure(status)) return;
    const bool limit = countFailure(status, StepLimit);
    doCommsStatus("Read Alarm page: " + num(page) + " Error " + num(statusCode(errorType)));
    if (limit)
        finalFailure("Error reading temperature alarm page (" + num(statusCode(errorType)) + ")!");
}

// Every page of the plan is read: decode the registers read, read the pages a running
// mission grew into since the plan was made, then complete.
void ReaderEngine::finishPass() {
    if (familyCode == FamilyDS1922) {
        finishLarge();
        return;
    }
    auto& s = images.ds1921;
    const int32_t before = planSamples_;
    s.lastMissionCount = before;
    decodeRegisters(images); // the register page was read after the log
    doCommsStatus("Read Status page: Success");
    const int seconds =
        ((images.registerPage1[0] >> 4) & 0x7) * 10 + (images.registerPage1[0] & 0x0F);
    if (s.missionCount != before && seconds > 1) {
        doCommsStatus("Using new Mission Count");
        s.lastMissionCount = s.missionCount;
        planSamples_ = s.missionCount;
        const PagePlan grown = family().pagePlan(images).without(read_);
        if (grown.pages() > 0) {
            // Samples taken since the registers were read lie beyond the pages read: read
            // them, then the registers once more.
            toRead_ = grown;
            toRead_.add(RegisterPage, 1);
            addToPlan(toRead_);
            return;
        }
    }
    completeDownload();
    doLogReadComplete();
    if (events.onDownloadEnded) events.onDownloadEnded(DownloadEnd::Complete);
    if (engineMode == EngineMode::Download) verify();
}

void ReaderEngine::finishLarge() {
    auto& big = images.ds1922;
    // Decode the registers this download read (the saved image holds these very pages, so a
    // reload shows the same mission).
    registerPagesFromMemoryDS1922(images);
    decodeRegisters(images);
    big.lastMissionCount = big.missionCount;
    const PagePlan grown = family().pagePlan(images).without(read_);
    if (grown.pages() > 0) { // the mission took samples since the plan was made
        toRead_ = grown;
        addToPlan(grown);
        return;
    }
    // The clock page once more.
    std::array<uint8_t, 32> regs{};
    const DeviceStatus status = readLoggerPage(RegisterPage, regs);
    if (status != DeviceStatus::Success) {
        downloadFailure(RegisterPage, status);
        return;
    }
    pageDone();
    images.registerPage1 = regs;
    decodeRegisters(images);
    big.lastMissionCount = big.missionCount;
    completeDownload();
    doReadBigComplete();
    if (events.onDownloadEnded) events.onDownloadEnded(DownloadEnd::Complete);
    setMode(EngineMode::WaitForLogger);
}

void ReaderEngine::addToPlan(const PagePlan& more) {
    pagesTotal_ += more.pages();
    if (events.onDownloadProgress) events.onDownloadProgress(pagesDone_, pagesTotal_);
}

void ReaderEngine::completeDownload() {
    downloading_ = false; // complete: the image stays as read
    snapshot_.reset();
    if (overdrive_ != overDriveOn) { // back to the speed the option chose
        sessionHandle = openSession(portNum, portType, false);
        if (sessionHandle > 0) layer().autoOverdrive(sessionHandle, overDriveOn ? 1 : 0);
    }
}

// Is the logger still there? The clock is read again about every 3 seconds.
void ReaderEngine::stepVerify() {
    doCommsStatus("Verify");
    const DeviceStatus status = checkPresence();
    if (status == DeviceStatus::Success) {
        setDeviceGone(false);
        doCommsStatus("Device Present");
    } else if (status == DeviceStatus::NotFound) {
        setDeviceGone(true);
        doCommsStatus("Device NOT Present");
    }
    if (engineMode == EngineMode::Verify) {
        const uint32_t now = timers_->tickMs();
        const uint32_t ahead = now + 2u * static_cast<uint32_t>(timer_->interval());
        if (ahead - lastStatusTime > 2999u) setMode(EngineMode::ReadTime);
    }
}

// Clear the memory.
void ReaderEngine::stepClear() {
    doCommsStatus("Clear memory ");
    const DeviceStatus status = clearMemory();
    if (status == DeviceStatus::Success) {
        doCommsStatus("Clear memory: Success");
        doClearMemoryComplete();
        onTick();
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    doCommsStatus("Clear memory: Error " + num(statusCode(errorType)));
    if (limit) finalFailure("Error reading status page (" + num(statusCode(errorType)) + ")!");
}

// Did the clear take?
void ReaderEngine::stepClearVerify() {
    doCommsStatus("Verify clear memory ");
    const DeviceStatus status = readLoggerPage(RegisterPage, images.registerPage1);
    if (status == DeviceStatus::Success) {
        if (family().memoryCleared(images.registerPage1)) {
            doCommsStatus("Verify clear memory: Success");
            doClearVerifyComplete();
            setMode(EngineMode::WriteMission);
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
    doCommsStatus("Clear memory: Error " + num(statusCode(errorType)));
    if (limit) finalFailure("Error reading status page (" + num(statusCode(errorType)) + ")!");
}

// Write the mission registers (three steps on a DS1921, one on a DS1922).
void ReaderEngine::stepWriteMission() {
    doCommsStatus("Write the mission");
    const int16_t step = writeMissionMode;
    buildRegisterImage();
    const DeviceStatus status = writeRegisters();
    if (status == DeviceStatus::Success) {
        const bool more = step + 1 < family().missionWriteSteps();
        if (more && step == 0) {
            doCommsStatus("Time, time alarm, thresholds set");
            writeMissionMode = 1;
            onTick();
        } else if (more && step == 1) {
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
    doCommsStatus("Write mission: Error " + num(statusCode(errorType)));
    if (limit)
        finalFailure("Error writing status page (" + num(statusCode(errorType)) + "), on step (" +
                     num(step) + ")");
}

// Stop the mission.
void ReaderEngine::stepStopMission() {
    doCommsStatus("Stop current mission ");
    const DeviceStatus status = stopMissionDirect();
    if (status == DeviceStatus::Success) {
        doCommsStatus("Stop current mission: Success ");
        doStopMissionComplete();
        return;
    }
    if (ignoredOrGone(status)) return;
    const bool limit = countFailure(status, StepLimit);
    doCommsStatus("Stop mission: Error " + num(statusCode(errorType)));
    if (limit) finalFailure("Error stopping mission (" + num(statusCode(errorType)) + ")!");
}

} // namespace fw
