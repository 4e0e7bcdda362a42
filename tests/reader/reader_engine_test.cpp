// The reader engine against virtual loggers in virtual time: adapter search, insertion and
// removal, downloads of both families with their page counts and destinations, the failure
// bookkeeping, presence polling and the clock re-read, cancelling, and the rule that a
// download that did not complete leaves the image as it was.
#include "core/registration.h"
#include "emulators/reader_test_rig.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"

#include <gtest/gtest.h>

using namespace fw;
using namespace fw::test;

namespace {

// Checks the lengths first so that std::equal never reads past the end of b; two empty spans count
// as equal.
bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Counts each engine event and keeps every read error and download end in order, so tests compare
// counts taken before and after an action.
struct EngineTest : ::testing::Test, ReaderRig {
    int connected = 0, disconnected = 0, logComplete = 0, bigComplete = 0;
    std::vector<DeviceStatus> readErrors;
    std::vector<DownloadEnd> ends;

    // The handlers drive the engine on: a connected logger gets checkMission and a finished DS1921
    // log read gets verify. The tests that wait for EngineMode::Verify rely on this chain. A
    // DS1922 completion is only counted.
    void SetUp() override {
        handlers.on(engine.events.onThermochronConnected, [this] {
            ++connected;
            engine.checkMission();
        });
        handlers.on(engine.events.onThermochronDisconnected, [this] { ++disconnected; });
        handlers.on(engine.events.onLogReadComplete, [this] {
            ++logComplete;
            engine.verify();
        });
        handlers.on(engine.events.onReadBigComplete, [this] { ++bigComplete; });
        handlers.on(engine.events.onReadError, [this](DeviceStatus e) { readErrors.push_back(e); });
        handlers.on(engine.events.onDownloadEnded, [this](DownloadEnd e) { ends.push_back(e); });
    }

    // Inserts a logger and runs until its registers are read (engine polling presence).
    sim::SimLogger* insert(sim::Model model) {
        auto* logger = bench.net->addLogger(model);
        // EXPECT rather than ASSERT, so the logger comes back even when Verify is not reached
        // within 5000 ms of virtual time.
        EXPECT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
        return logger;
    }
    // Returns false when the download is still running after 60000 ms of virtual time.
    bool runDownload() {
        engine.download();
        return time->runUntil([&] { return !engine.downloadInProgress(); }, 60000);
    }
};

} // namespace

// The engine gets a fresh PortProvider with no ports, so the search fails: after 200 ms exactly
// two status texts were sent, and both the engine and its timer have stopped.
TEST_F(EngineTest, WithoutAdapterTheEngineStopsWithReaderNotFound) {
    DeviceBench empty; // a provider with no port at all
    ReaderEngine lonely{std::make_shared<onewire::PortProvider>(), time};
    std::vector<std::string> seen;
    handlers.on(lonely.events.onCommsStatus, [&](const std::string& s) { seen.push_back(s); });
    ASSERT_TRUE(lonely.startCommunicating());
    time->advance(200);
    EXPECT_EQ(seen, (std::vector<std::string>{"Opening Port.", "Reader not found."}));
    EXPECT_FALSE(lonely.isRunning());
    EXPECT_FALSE(lonely.timer().enabled());
    EXPECT_FALSE(lonely.startCommunicating() && lonely.startCommunicating()); // restartable once
}

// logPages is the number of 32-byte log pages holding samples. 100 samples give ceil(100/32) = 4
// pages. A rolled-over log is read whole, 64 pages. The total adds 4 histogram pages and pages
// 0-19, so 100 samples read 4 + 4 + 20 = 28 pages.
TEST_F(EngineTest, Ds1921ReadsTheLogPagesThatHoldSamples) {
    struct Case {
        int samples;
        bool rollover;
        int logPages;
    };
    const Case cases[] = {{0, false, 0}, {100, false, 4}, {2048 + 300, true, 64}};
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        auto* logger = bench.net->addLogger(sim::Model::DS1921G);
        // With no samples no mission is recorded, so the logger keeps an empty log.
        if (c.samples > 0) recordStopped(*logger, c.samples, c.rollover);
        logger->writeDescription("Cold room 4");
        ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
        statuses.clear();
        logComplete = 0;
        // Page reads are counted from here, so the check below sees only this download's reads.
        // With no faults each planned page is read exactly once.
        const int readsBefore = logger->pageReads();
        ASSERT_TRUE(runDownload());
        EXPECT_EQ(logComplete, 1);
        EXPECT_EQ(ends.back(), DownloadEnd::Complete);
        EXPECT_EQ(engine.pagesDone(), engine.pagesTotal());
        EXPECT_EQ(engine.pagesTotal(), 4 + c.logPages + 20);
        EXPECT_EQ(logger->pageReads() - readsBefore, engine.pagesTotal());
        const auto mem = logger->memory();
        const auto& img = engine.images.ds1921;
        // The log image must match the logger's memory from 0x1000 up to the last page read.
        EXPECT_TRUE(sameBytes(std::span(img.tempLog).first(c.logPages * 32),
                              mem.subspan(0x1000, c.logPages * 32)));
        EXPECT_TRUE(std::all_of(img.tempLog.begin() + c.logPages * 32, img.tempLog.end(),
                                [](uint8_t b) { return b == 0; })); // not read: zero
        EXPECT_TRUE(sameBytes(std::span(img.tempAlarms).first(96), mem.subspan(0x220, 96)));
        EXPECT_TRUE(sameBytes(img.ramPages, mem.subspan(0, 512)));
        // Each histogram bin is a little-endian 16-bit count starting at 0x800; bytes 0x34 then
        // 0x12 give 0x1234.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(img.histogram[i], mem[0x800 + 2 * i] | (mem[0x801 + 2 * i] << 8));
        EXPECT_EQ(img.lastMissionCount, c.samples);
        EXPECT_GT(engine.downloadBusMicros(), 0.0);
        // Each case waits for WaitForLogger after removal, so the next logger is found afresh.
        bench.net->removeLogger(logger->registrationText());
        ASSERT_TRUE(
            time->runUntil([&] { return engine.engineMode == EngineMode::WaitForLogger; }, 5000));
    }
}

// 3000 one-byte samples fill ceil(3000/32) = 94 log pages. With pages 0-19 and one register page
// read after the log, that makes 115 pages.
TEST_F(EngineTest, Ds1922DownloadYieldsBetweenStretchesAndFillsTheImage) {
    start();
    auto* logger = bench.net->addLogger(sim::Model::DS1922L);
    sim::MissionSetup m;
    m.start = int64_t(benchStart()) - 3 * 86400;
    m.rateSeconds = 60;
    m.running = false;
    for (int i = 0; i < 3000; ++i)
        m.temperaturesC.push_back(-5.0 + (i % 40) * 0.25);
    ASSERT_EQ(logger->recordMission(m, int64_t(benchStart())), "");
    ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));

    int timerTicks = 0;
    const int readsBefore = logger->pageReads();
    // The first stretch, pages 0-19, is read inside download(); the rest waits for a timer event.
    engine.download();                 // runs the first stretch at once
    EXPECT_EQ(engine.pagesDone(), 20); // pages 0-19: the log waits for the timer
    EXPECT_EQ(engine.pagesTotal(), 20 + 94 + 1);
    // Fires timer events one at a time while the download runs. A single tick means the 94 log
    // pages and the final register page are all read in one tick.
    while (engine.downloadInProgress() && time->fireNext())
        ++timerTicks;
    EXPECT_EQ(bigComplete, 1);
    EXPECT_EQ(ends.back(), DownloadEnd::Complete);
    EXPECT_EQ(timerTicks, 1); // the log's stretch
    EXPECT_EQ(engine.engineMode, EngineMode::WaitForLogger);
    EXPECT_EQ(engine.pagesDone(), 115);
    EXPECT_EQ(logger->pageReads() - readsBefore, 115);
    const auto mem = logger->memory();
    const auto& big = engine.images.ds1922;
    EXPECT_TRUE(sameBytes(std::span(big.ramPages).first(512), mem.subspan(0, 512)));
    // These checks cover the ranges at 0x220 and 0x240 byte for byte, beyond the 512 bytes
    // compared above.
    EXPECT_TRUE(
        sameBytes(std::span(big.ramPages).subspan(0x220, 7), mem.subspan(0x220, 7))); // counters
    EXPECT_TRUE(sameBytes(std::span(big.ramPages).subspan(0x240, 0x14), mem.subspan(0x240, 0x14)));
    EXPECT_TRUE(sameBytes(std::span(big.tempLog).first(94 * 32), mem.subspan(0x1000, 94 * 32)));
    EXPECT_TRUE(std::all_of(big.tempLog.begin() + 94 * 32, big.tempLog.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(big.missionCount, 3000);
    // The image's ROM must give the logger's own registration text.
    EXPECT_EQ(registrationText(big.rom), logger->registrationText()); // names the results file
}

// 50 samples occupy log pages 128-129, so read 20 + 2 + 1 = 23 from here is the register page
// after the log. It fails 5 times in a row. The engine counts that page once (23 pages done) but
// makes 22 + 5 + 1 = 28 reads, the last one on its own.
TEST_F(EngineTest, Ds1922FailedFinalRegisterReadIsReadAgainAlone) {
    start();
    auto* logger = bench.net->addLogger(sim::Model::DS1922L);
    recordStopped(*logger, 50);
    ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
    // The register page read after the log (pages 0-19 and 128-129) fails on all of its
    // attempts once.
    logger->faults().crcErrorOnRead = logger->pageReads() + 22 + 1;
    logger->faults().crcErrorRepeat = 5;
    const int readsBefore = logger->pageReads();
    statuses.clear();
    ASSERT_TRUE(runDownload());
    EXPECT_EQ(bigComplete, 1);
    // The failure is reported once, although the read was tried five times.
    EXPECT_EQ(countPrefix("Read Alarm page: 16 Error"), 1);
    EXPECT_EQ(engine.pagesDone(), 23);
    EXPECT_EQ(logger->pageReads() - readsBefore, 22 + 5 + 1);
}

// The same fault pattern is run against one logger of each family with 700 samples.
TEST_F(EngineTest, CrcErrorsDuringADownloadAreRetriedAndTheImageIsExact) {
    start();
    for (auto model : {sim::Model::DS1921H, sim::Model::DS1922T}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = bench.net->addLogger(model);
        recordStopped(*logger, 700);
        ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
        // Three page reads in a row go wrong in the middle of the log.
        logger->faults().crcErrorOnRead = logger->pageReads() + 30;
        logger->faults().crcErrorRepeat = 3;
        const int before = logComplete + bigComplete;
        ASSERT_TRUE(runDownload());
        EXPECT_EQ(logComplete + bigComplete, before + 1);
        EXPECT_EQ(ends.back(), DownloadEnd::Complete);
        const auto mem = logger->memory();
        // Family code 0x21 selects the DS1921 image. The DS1922 comparison spans the full
        // 8192-byte log area, so bytes past the samples must match as well.
        if (logger->family() == 0x21)
            EXPECT_TRUE(sameBytes(std::span(engine.images.ds1921.tempLog).first(23 * 32),
                                  mem.subspan(0x1000, 23 * 32)));
        else
            EXPECT_TRUE(sameBytes(std::span(engine.images.ds1922.tempLog).first(8192),
                                  mem.subspan(0x1000, 8192)));
        bench.net->removeLogger(logger->registrationText());
        // Each model waits for deviceGone before the next one is inserted.
        ASSERT_TRUE(time->runUntil([&] { return engine.deviceGone; }, 5000));
    }
}

// 1500 samples make 47 log pages. That gives 4 + 47 + 20 = 71 pages on the DS1921G and 20 + 47 + 1
// = 68 pages on the DS1922L, so vanishing after 40 reads falls within the download.
TEST_F(EngineTest, LoggerRemovedMidDownloadLeavesTheImageAsItWas) {
    start();
    for (auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = bench.net->addLogger(model);
        recordStopped(*logger, 1500);
        ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
        // A copy of both images, compared with == after the failed download.
        const ThermochronImages before = engine.images;
        logger->faults().vanishAfterReads = logger->pageReads() + 40;
        const int completes = logComplete + bigComplete;
        const int gone = disconnected;
        engine.download();
        // The test waits for the disconnect event itself, not for the download to end.
        ASSERT_TRUE(time->runUntil([&] { return disconnected > gone; }, 10000));
        EXPECT_FALSE(engine.downloadInProgress());
        EXPECT_NE(ends.back(), DownloadEnd::Complete);
        EXPECT_EQ(logComplete + bigComplete, completes);
        EXPECT_TRUE(engine.images.ds1921 == before.ds1921);
        EXPECT_TRUE(engine.images.ds1922 == before.ds1922);
        EXPECT_EQ(engine.engineMode, EngineMode::WaitForLogger);
        EXPECT_TRUE(engine.thermochronId().empty());
        // Disconnected fires once; further searching fires nothing.
        time->advance(5000);
        EXPECT_EQ(disconnected, gone + 1);
        // Takes the vanished logger off the network, so the next model's logger is the only one on
        // it.
        bench.net->removeLogger(logger->registrationText());
    }
}

// A dead battery makes each status read fail. One read error (PageCrcError) is reported after six
// attempts, and the engine goes back to waiting for a logger.
TEST_F(EngineTest, DeadBatteryFailsTheRegisterReadAtTheSixthFailure) {
    start();
    auto* logger = bench.net->addLogger(sim::Model::DS1921G);
    logger->faults().deadBattery = true;
    ASSERT_TRUE(time->runUntil([&] { return !readErrors.empty(); }, 20000));
    EXPECT_EQ(readErrors, std::vector<DeviceStatus>{DeviceStatus::PageCrcError});
    EXPECT_TRUE(saw("Error reading status (-7) Dead or low battery."));
    EXPECT_EQ(count("Read Status page"), 6);
    EXPECT_EQ(engine.engineMode, EngineMode::WaitForLogger);
}

// Failures that alternate between two codes must not be reported as a read error, even after more
// than 20 register reads.
TEST_F(EngineTest, AlternatingFailureCodesNeverReachTheLimit) {
    start();
    auto* logger = bench.net->addLogger(sim::Model::DS1921G);
    (void)logger;
    // Every register read fails, alternately with a CRC error (-7) and an empty answer (-3).
    bool crcPhase = false;
    // Each "Read Status page" status flips the phase, so consecutive register reads fail in
    // different ways.
    handlers.on(engine.events.onCommsStatus, [&](const std::string& s) {
        if (s == "Read Status page") crcPhase = !crcPhase;
    });
    // Only blocks of at least 30 bytes read in ReadRegisters are altered. Flipping the last byte
    // gives the CRC error; all 0xFF gives the empty answer.
    bench.hooks->afterBlock = [&](std::span<uint8_t> data) {
        if (engine.engineMode != EngineMode::ReadRegisters || data.size() < 30) return;
        if (crcPhase)
            data[data.size() - 1] ^= 0x5A;
        else
            std::fill(data.begin(), data.end(), 0xFF);
    };
    // While this diversion lives, the fixture's connected handler is not called. checkMission is
    // then started only from WaitForLogger.
    const Subscription onlyWhenWaiting = engine.events.onThermochronConnected.divert([&] {
        ++connected;
        if (engine.engineMode == EngineMode::WaitForLogger) engine.checkMission();
    });
    time->advance(10000);
    EXPECT_TRUE(readErrors.empty());
    EXPECT_GT(count("Read Status page"), 20);
    EXPECT_TRUE(saw("Error reading status (-7) Dead or low battery."));
    EXPECT_TRUE(saw("Error reading status (-3)"));
    // The engine is still reading registers after 10 s, not back to waiting.
    EXPECT_EQ(engine.engineMode, EngineMode::ReadRegisters);
}

// Thirty 1000 ms ticks: a clock read on every third tick gives 10 reads, on every second tick 15.
// The bounds accept either, and no disconnect may happen meanwhile.
TEST_F(EngineTest, PresencePollingReadsTheClockAboutEveryThreeSeconds) {
    start();
    insert(sim::Model::DS1922E);
    statuses.clear();
    time->advance(30000);
    const int reads = count("Read time: Success");
    EXPECT_GE(reads, 9);  // the clock is read when the next tick would find the last read
    EXPECT_LE(reads, 15); // older than about three seconds: every other slow tick
    EXPECT_EQ(engine.timer().interval(), 1000);
    EXPECT_EQ(disconnected, 0);
}

// The same logger put back keeps its downloaded image. A different logger gets a reset image.
TEST_F(EngineTest, ReinsertingTheSameLoggerKeepsItsImageAnotherResetsIt) {
    start();
    auto* a = insert(sim::Model::DS1921G);
    recordStopped(*a, 40);
    ASSERT_TRUE(runDownload());
    const std::string idA = a->registrationText();
    const auto logA = engine.images.ds1921.tempLog;

    bench.net->setOnBus(idA, false);
    ASSERT_TRUE(time->runUntil([&] { return disconnected == 1; }, 5000));
    bench.net->setOnBus(idA, true);
    ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
    // justFound stays false for a logger seen before.
    EXPECT_FALSE(engine.justFound);
    EXPECT_EQ(engine.images.ds1921.tempLog, logA);

    bench.net->setOnBus(idA, false);
    ASSERT_TRUE(time->runUntil([&] { return disconnected == 2; }, 5000));
    auto* b = bench.net->addLogger(sim::Model::DS1921G);
    bool sawJustFound = false;
    // A second logger needs onCheckMissionComplete to lead to verify. The diversion keeps the
    // fixture's counting connected handler out while it lives.
    handlers.on(engine.events.onCheckMissionComplete, [&] { engine.verify(); });
    const Subscription uncounted =
        engine.events.onThermochronConnected.divert([&] { engine.checkMission(); });
    ASSERT_TRUE(time->runUntil(
        [&] {
            // justFound is checked on every poll, since it may be set only for a while before
            // Verify.
            if (engine.justFound) sawJustFound = true;
            return engine.engineMode == EngineMode::Verify;
        },
        5000));
    EXPECT_TRUE(sawJustFound);
    EXPECT_EQ(engine.thermochronId(), b->registrationText());
    // Zero bytes where logger A's samples were show that the DS1921 log image no longer holds A's
    // readings.
    EXPECT_EQ(
        std::count(engine.images.ds1921.tempLog.begin(), engine.images.ds1921.tempLog.end(), 0),
        2050); // the other logger's log is gone
}

// A DS1922 download pauses for the timer after pages 0-19. Cancelling there ends it at once, puts
// back the image and returns to Verify.
TEST_F(EngineTest, CancelledDownloadRestoresTheImageAndPollsPresence) {
    start();
    auto* logger = insert(sim::Model::DS1922L);
    recordStopped(*logger, 400);
    const ThermochronImages before = engine.images;
    engine.download();
    ASSERT_TRUE(engine.downloadInProgress()); // waiting for the timer after pages 0-19
    engine.cancelDownload();
    EXPECT_FALSE(engine.downloadInProgress());
    EXPECT_EQ(ends.back(), DownloadEnd::Cancelled);
    EXPECT_EQ(engine.engineMode, EngineMode::Verify);
    EXPECT_TRUE(engine.images.ds1922 == before.ds1922);

    // Cancelled from the progress signal, in the middle of a DS1921 stretch.
    bench.net->removeLogger(logger->registrationText());
    ASSERT_TRUE(time->runUntil([&] { return engine.deviceGone; }, 5000));
    auto* small = insert(sim::Model::DS1921G);
    recordStopped(*small, 900);
    const ThermochronImages before2 = engine.images;
    // This handler stays subscribed for the rest of the test. It cancels from inside the progress
    // signal after page 2 of the DS1921's first stretch, so download() returns with exactly 2
    // pages done.
    handlers.on(engine.events.onDownloadProgress, [&](int done, int) {
        if (done == 2) engine.cancelDownload();
    });
    engine.download();
    EXPECT_FALSE(engine.downloadInProgress());
    EXPECT_EQ(engine.pagesDone(), 2);
    EXPECT_EQ(ends.back(), DownloadEnd::Cancelled);
    EXPECT_TRUE(engine.images.ds1921 == before2.ds1921);
    EXPECT_EQ(logComplete, 0);
}

// The mission holds 100 one-minute samples and is recorded at benchStart + 20 s, so the status
// read counts at most 101.
TEST_F(EngineTest, Ds1921LogReadFollowsSamplesTakenSinceTheStatusRead) {
    start();
    auto* logger = bench.net->addLogger(sim::Model::DS1921G);
    sim::MissionSetup m;
    m.start = int64_t(benchStart()) - 100 * 60;
    m.rateSeconds = 60;
    for (int i = 0; i < 100; ++i)
        m.temperaturesC.push_back(3.0 + (i % 9) * 0.5);
    ASSERT_EQ(logger->recordMission(m, int64_t(benchStart()) + 20), "");
    ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
    const int32_t counted = engine.images.ds1921.missionCount;
    ASSERT_LE(counted, 101);

    // The Read comes two hours after the status read: 120 samples more than it counted.
    engine.pauseCommunicating();
    bench.net->advance(2 * 3600);
    ASSERT_TRUE(runDownload());
    EXPECT_EQ(logComplete, 1);
    const auto& img = engine.images.ds1921;
    // At least counted + 119, which allows one sample less than the 120 expected.
    EXPECT_GE(img.lastMissionCount, counted + 119);
    EXPECT_TRUE(saw("Using new Mission Count"));
    // Every sample the log is decoded with was read from the logger.
    const auto mem = logger->memory();
    // DS1921 samples take one byte each, so every sample decoded lies within the bytes read from
    // the logger.
    EXPECT_TRUE(sameBytes(std::span(img.tempLog).first(img.lastMissionCount),
                          mem.subspan(0x1000, img.lastMissionCount)));
}
