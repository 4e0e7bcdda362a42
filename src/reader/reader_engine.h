#pragma once
// ReaderEngine: the reader engine. A small state machine driven by one timer: open the
// adapter, wait for a logger, read its registers, download the memory its results need, clear it,
// write a mission, stop a mission, and poll whether the logger is still there. It tells its
// owner what happens only through events; the owner decides what comes next by calling the
// operations, which mostly select the next mode.
//
// Modes: EngineMode (engine_mode.h). What a mode reads and writes on the logger comes from the
// family driver of the logger in use (logger_family.h).
//
// Failure bookkeeping: a failed outcome (isFailure) counts unless it is NotFound (the logger
// has gone) or NoSession (retried). A failure with the same outcome as the last one counts up;
// a different one starts a new count at 0, so a fresh outcome needs limit + 1 failures in a
// row to reach the limit (5 for the register read, 11 elsewhere).
//
// Downloads:
//  - a download (download()) reads only the pages its family's page plan names, a stretch
//    of consecutive pages with one streamed read, and yields to the timer between stretches;
//    it reports progress (pages done of the plan's pages), measures the bus time it took,
//    and can be cancelled (at the next page);
//  - a download that does not complete (failure limit, logger gone, cancelled, another mode
//    chosen) puts the memory image back as it was before the download started, so a
//    half-read image never reaches a save or a display;
//  - every page is copied to its place only when it arrived with a good CRC; a page that
//    fails inside a stretch is read again on its own.
//
// Everything runs on the caller's thread; the clock and timer come from EngineTimers.

#include "reader/engine_timer.h"
#include "reader/thermochron_device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fw {

// The bus speed of a download: Auto is overdrive when the overdrive option allows it and every
// device on the network takes it; a download at overdrive goes on at standard speed after
// repeated CRC errors.
enum class DownloadSpeed { Auto, Standard, Overdrive };

class ReaderEngine : public ThermochronDevice {
public:
    ReaderEngine(std::shared_ptr<onewire::PortProvider> provider,
                 std::shared_ptr<EngineTimers> timers);
    ~ReaderEngine() override;

    // --- Engine fields --------------------------------------------------------------------
    int16_t errorCnt = 0;
    DeviceStatus errorType = DeviceStatus::Success;
    bool fastScan = true;
    int32_t fastScanMs = 20;
    int32_t slowScanMs = 1000;
    uint32_t lastStatusTime = 0;
    bool justFound = false;
    std::string justFoundRomStr;
    // When set, mode 1 waits for this logger only (registration text) and ignores others on
    // the network; empty: the first logger found, DS1921 family first.
    std::string onlyLogger;
    // With onlyLogger: address that logger straight away with Match ROM, no search. It counts
    // as found at once; the first page read tells whether it is there (a download that gets
    // no answer for its first page takes it for gone: DownloadEnd::DeviceGone, no page read).
    bool addressDirectly = false;

    // Events: ReaderEvents (reader_events.h), in `events`.

    // --- Operations -----------------------------------------------------------------------
    bool startCommunicating();
    void stopCommunicating(bool suppressMessage = false);
    void pauseCommunicating();
    void resumeCommunicating();
    bool isCommunicating() const { return running_; }
    bool isRunning() const { return running_; }
    void checkMission();
    void verify();
    void readTime();
    // Downloads the logger: the pages of its family's page plan, stretch by stretch. Called
    // as soon as a DS1922/DS1923 is found (before its registers are read), the download
    // starts with pages 0-19, which hold the registers, and plans the log from them.
    void download();
    void clear();
    void clearVerify();
    void stopCurrentMission();
    void setFastScanRate(int32_t ms) { fastScanMs = ms; }
    void setSlowScanRate(int32_t ms) { slowScanMs = ms; }
    int32_t fastScanRate() const { return fastScanMs; }
    int32_t slowScanRate() const { return slowScanMs; }
    int getType() const;
    const std::string& thermochronId() const { return images.thermochronId; }

    // The timer handler; also called directly (and recursively) to run the next step.
    void onTick();

    void setDeviceGone(bool gone) override;

    // --- Downloads ------------------------------------------------------------------------
    bool downloadInProgress() const { return downloading_; }
    // Stops a download at the next page: the image goes back to what it was, the engine
    // polls the logger's presence (Verify) and events.onDownloadEnded(Cancelled) follows.
    void cancelDownload();
    int pagesDone() const { return pagesDone_; }
    int pagesTotal() const { return pagesTotal_; }
    // Bus time of the last download (complete or not), microseconds.
    double downloadBusMicros() const { return busMicros_; }
    DownloadSpeed downloadSpeed = DownloadSpeed::Auto;
    // The last download ran (or ended) at overdrive.
    bool downloadOverdrive() const { return overdrive_; }
    // Pages the last download read again on their own.
    int downloadRetries() const { return retries_; }

    EngineTimer& timer() { return *timer_; }
    EngineTimers& timers() { return *timers_; }

protected:
    // Event dispatchers (overridable).
    virtual void doThermochronConnected();
    virtual void doThermochronDisconnected();
    virtual void doCheckMissionComplete();
    virtual void doReadTimeComplete();
    virtual void doReadError(DeviceStatus error);
    virtual void doLogReadComplete();
    virtual void doReadBigComplete();
    virtual void doClearMemoryComplete();
    virtual void doClearVerifyComplete();
    virtual void doClearVerifyFail();
    virtual void doStopMissionComplete();
    void doWriteMissionComplete() override;
    // Every mode change goes through here: leaving the download modes ends a download.
    void setMode(EngineMode mode) override;

private:
    void setInterval(bool fast);
    void failureBeep();
    // Failure bookkeeping: true when the limit has been reached (the count is then reset).
    bool countFailure(DeviceStatus status, int limit);
    // Returns true when the code was handled as "ignore" or "gone" (no failure counted).
    bool ignoredOrGone(DeviceStatus status);
    void finalFailure(const std::string& message);

    void stepOpenPort();
    void stepWaitForLogger();
    void waitForOneLogger();
    // One search of the whole network: the first DS1921, else the first DS1922/DS1923, and
    // whether every device takes overdrive.
    void searchNetworkOnce();
    void loggerFound(int family, const std::string& rom);
    void stepReadRegisters(bool clockOnly);
    void stepDownload();
    // A page that failed on its own: the logger gone after a few tries, else the failure
    // bookkeeping.
    void downloadFailure(int page, DeviceStatus status);
    // Reads one page of the plan on its own (a retry) into its place.
    DeviceStatus readPageAlone(int page);
    void finishPass();
    void finishLarge();
    // Pages added to the plan: the progress total grows.
    void addToPlan(const PagePlan& more);
    void completeDownload();
    // Overdrive on or off in the 1-Wire layer for the download (overdrive_ follows).
    void useOverdrive(bool on);
    // A page that came with a bad CRC: repeated at overdrive, the download goes on at
    // standard speed.
    void crcErrorSeen();
    void stepVerify();
    void stepClear();
    void stepClearVerify();
    void stepWriteMission();
    void stepStopMission();

    // Reads a page of the logger in use into `into` (DS1921: readPage with the image's ROM
    // words; DS1922: readPage2), timing it when a download runs.
    DeviceStatus readLoggerPage(int page, std::span<uint8_t, 32> into);
    void pageDone();
    bool isDownloadMode(EngineMode mode) const;
    void beginDownload(int total);
    void endDownload(DownloadEnd how);
    bool cancelledHere();
    double busNow() const;

    bool running_ = false; // communicating: the timer drives the modes
    std::shared_ptr<EngineTimers> timers_;
    std::unique_ptr<EngineTimer> timer_;

    // Download bookkeeping.
    bool downloading_ = false;
    bool cancelRequested_ = false;
    int pagesDone_ = 0;
    int pagesTotal_ = 0;
    double busMicros_ = 0;
    int tickDepth_ = 0;
    PagePlan toRead_;         // pages still to read, in reading order
    PagePlan read_;           // pages read so far
    int32_t planSamples_ = 0; // the sample count the plan was made for
    bool overdrive_ = false;
    // Whether every device on the network takes overdrive, as the last search of the whole
    // network found (none since the logger was found: unknown).
    std::optional<bool> networkTakesOverdrive_;
    bool unconfirmed_ = false; // addressed directly, not heard from yet
    int retries_ = 0;
    int overdriveCrcErrors_ = 0;
    struct Snapshot;
    std::unique_ptr<Snapshot> snapshot_;
};

} // namespace fw
