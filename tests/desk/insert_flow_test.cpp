// Insert automation without a window: loggers put on and taken off the reader, the one-second
// removal timer, the insert rule's automatic actions, read errors and the reader indicator,
// all on the simulated network in virtual time.
#include "desk/insert_flow.h"
#include "emulators/reader_test_rig.h"
#include "sim/sim_ds1921.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace fw;
using namespace fw::test;
using namespace fw::desk;

namespace {

// The window's answers.
struct Answers : InsertQuestions {
    bool detailsVisible = true, stop = false, bulk = false;
    std::function<bool()> confirm;
    bool detailsTabVisible() const override { return detailsVisible; }
    bool stopEnabled() const override { return stop; }
    bool bulkProgramming() const override { return bulk; }
    bool confirmStop() override { return confirm && confirm(); }
};

struct InsertTest : ::testing::Test, ReaderRig {
    ResultsSession session{engine.images};
    InsertFlow ctl{engine, session, *time};
    Answers answers;
    int saveChecks = 0, details = 0, decoded = 0, statusReads = 0;
    std::optional<ReadErrorDetails> readError;
    std::vector<std::string> pages;

    void SetUp() override {
        // The status line records what the window would show: the engine's texts and the
        // flow's own.
        handlers.clear();
        ctl.setQuestions(&answers);
        QObject::connect(&session, &ResultsSession::saveCheckRequested, [this] { ++saveChecks; });
        QObject::connect(&session, &ResultsSession::readingsDecoded,
                         [this](const ResultsRecord&) { ++decoded; });
        QObject::connect(&ctl, &InsertFlow::detailsRequested, [this] { ++details; });
        QObject::connect(&ctl, &InsertFlow::readFailed,
                         [this](const ReadErrorDetails& d) { readError = d; });
        QObject::connect(&ctl, &InsertFlow::readerPageChanged,
                         [this](const std::string& p) { pages.push_back(p); });
        QObject::connect(&ctl, &InsertFlow::statusChanged, [this](const std::string& s) {
            statuses.push_back(s);
            if (s == "Read Status page") ++statusReads;
        });
        ASSERT_TRUE(ctl.connectReader());
        time->advance(100);
    }

    sim::SimLogger* addStopped(int samples, sim::Model model = sim::Model::DS1921G) {
        auto* l = bench.net->addLogger(model);
        if (samples > 0) recordStopped(*l, samples);
        return l;
    }
    sim::SimLogger* addRunning(sim::Model model = sim::Model::DS1921G) {
        auto* l = bench.net->addLogger(model);
        sim::MissionSetup m;
        m.start = int64_t(benchStart()) - 6 * 3600;
        m.rateSeconds = 600;
        m.lowLimitC = 2;
        m.highLimitC = 8;
        for (int i = 0; i < 30; ++i)
            m.temperaturesC.push_back(4 + (i % 3));
        l->recordMission(m, int64_t(benchStart()));
        return l;
    }
    void settle(uint64_t ms = 3000) { time->advance(ms); }
};

} // namespace

TEST_F(InsertTest, InsertShowsTheLoggerAndRemovalResetsTheWindowASecondLater) {
    EXPECT_EQ(ctl.readerPage, "ReaderPresent");
    auto* l = addStopped(0);
    settle();
    EXPECT_EQ(ctl.deviceMode, 2);
    EXPECT_EQ(ctl.deviceCurrent, l->registrationText());
    EXPECT_FALSE(session.deviceInserted); // the rule acted once
    EXPECT_EQ(statusReads, 1);
    EXPECT_GE(details, 1);

    bench.net->setOnBus(l->registrationText(), false);
    ASSERT_TRUE(time->runUntil([&] { return ctl.timerTcDisconnected().enabled(); }, 5000));
    EXPECT_EQ(ctl.deviceMode, 2); // not yet
    time->advance(1000);
    EXPECT_EQ(ctl.deviceMode, 0);
    EXPECT_EQ(ctl.deviceCurrent, "");
    EXPECT_EQ(ctl.statusBarText.substr(0, 7), "Waiting");
    EXPECT_EQ(saveChecks, 1);
}

TEST_F(InsertTest, LoggerPutBackWithinASecondKeepsTheDisplayAndIsNotReRead) {
    auto* l = addStopped(20);
    settle();
    const std::string id = l->registrationText();
    bench.net->setOnBus(id, false);
    ASSERT_TRUE(time->runUntil([&] { return ctl.timerTcDisconnected().enabled(); }, 5000));
    time->advance(300);
    bench.net->setOnBus(id, true);
    settle(5000);
    EXPECT_FALSE(ctl.timerTcDisconnected().enabled());
    EXPECT_EQ(ctl.deviceMode, 2);
    EXPECT_EQ(ctl.deviceCurrent, id);
    EXPECT_EQ(statusReads, 1);
    EXPECT_EQ(saveChecks, 0);
    EXPECT_NE(engine.engineMode, EngineMode::WaitForLogger); // polled, not searched for
}

TEST_F(InsertTest, SwappedLoggersGetTheSaveCheckAndAFreshRead) {
    for (int gapMs : {300, 3000}) {
        SCOPED_TRACE(gapMs);
        auto* a = addStopped(10);
        settle();
        const int checks = saveChecks, reads = statusReads;
        bench.net->removeLogger(a->registrationText());
        ASSERT_TRUE(time->runUntil([&] { return engine.deviceGone; }, 5000));
        time->advance(gapMs);
        auto* b = addStopped(5);
        settle();
        EXPECT_EQ(saveChecks, checks + 1);
        EXPECT_EQ(statusReads, reads + 1);
        EXPECT_EQ(ctl.deviceCurrent, b->registrationText());
        EXPECT_EQ(ctl.deviceMode, 2);
        bench.net->removeLogger(b->registrationText());
        settle();
    }
}

TEST_F(InsertTest, InsertRuleActions) {
    // autoDownload: a logger with samples is downloaded, one without is only polled.
    ctl.setAutoDownload(true);
    auto* withSamples = addStopped(120);
    settle();
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(session.results().readingCount, 120);
    bench.net->removeLogger(withSamples->registrationText());
    settle();
    auto* empty = addStopped(0);
    settle();
    EXPECT_EQ(decoded, 1);
    bench.net->removeLogger(empty->registrationText());
    settle();

    // autoStopLogging + autoDownload: a running logger is stopped, then downloaded.
    ctl.setAutoStopLogging(true);
    auto* running = addRunning();
    settle();
    EXPECT_FALSE(running->missionInProgress());
    EXPECT_EQ(decoded, 2);
    bench.net->removeLogger(running->registrationText());
    settle();

    // autoStart (unticks the others): an ended mission is restarted with its own settings and
    // then left alone.
    ctl.setAutoStart(true);
    EXPECT_FALSE(ctl.settings.autoDownload);
    EXPECT_FALSE(ctl.settings.autoStopLogging);
    auto* ended = addStopped(30);
    const auto before = ended->memory();
    const uint8_t low = before[fw::ds1921::RegLow], high = before[fw::ds1921::RegHigh];
    const uint8_t rate = before[fw::ds1921::RegRate];
    settle();
    EXPECT_TRUE(ended->missionInProgress());
    EXPECT_TRUE(ctl.justProgrammed);
    const auto after = ended->memory();
    EXPECT_EQ(after[fw::ds1921::RegLow], low);
    EXPECT_EQ(after[fw::ds1921::RegHigh], high);
    EXPECT_EQ(after[fw::ds1921::RegRate], rate);
    settle(10000);
    EXPECT_TRUE(ended->missionInProgress()); // not restarted over and over
    EXPECT_EQ(decoded, 2);
}

TEST_F(InsertTest, RemovedMidDownloadShowsNothingAsDownloaded) {
    ctl.setAutoDownload(true);
    auto* l = bench.net->addLogger(sim::Model::DS1922L);
    recordStopped(*l, 3000);
    l->faults().vanishAfterReads = 3 + 1 + 100; // status read, page 14, then part of the log
    settle(5000);
    EXPECT_EQ(decoded, 0);
    EXPECT_EQ(ctl.deviceMode, 0);
    EXPECT_EQ(engine.engineMode, EngineMode::WaitForLogger);
    EXPECT_FALSE(session.displayLog);
}

TEST_F(InsertTest, DeadBatteryShowsTheReadErrorDetails) {
    bool readEnabled = true;
    QObject::connect(&ctl, &InsertFlow::readEnabledChanged, [&](bool on) { readEnabled = on; });
    auto* l = addStopped(0);
    l->faults().deadBattery = true;
    settle(10000);
    ASSERT_TRUE(readError.has_value());
    EXPECT_EQ(readError->heading, "Error reading logger");
    const std::string text = readError->text();
    EXPECT_NE(text.find("Error Number: -7"), std::string::npos);
    EXPECT_NE(text.find("Cause: Battery dead. Unit needs replacing"), std::string::npos);
    EXPECT_NE(text.find("Solution: Unit needs replacing."), std::string::npos);
    EXPECT_FALSE(readEnabled);
    EXPECT_TRUE(saw("Error reading status (-7) Dead or low battery."));
}

TEST_F(InsertTest, ReaderIndicatorFollowsTheStatusTexts) {
    struct Case {
        int port;
        std::string status;
        std::string page;
    };
    const Case cases[] = {
        {0, "Reader not found.", "ReaderAbsent"},   {0, "USB Reader found.", "ReaderPresent"},
        {0, "Reader not found.", "ReaderAbsent"},   {3, "Serial Reader found.", "ReaderPresent"},
        {-1, "Reader not found.", "ReaderPresent"}, {0, "Verify", "ReaderPresent"},
    };
    for (const auto& c : cases) {
        ctl.settings.thePort = c.port;
        ctl.thermochronReaderCommsStatus(c.status);
        EXPECT_EQ(ctl.readerPage, c.page) << c.status << " port " << c.port;
    }
}

TEST_F(InsertTest, ClockReadsEndInPresencePolling) {
    addStopped(20);
    settle(5000);
    statuses.clear();
    settle(6000);
    // Presence polls and clock reads take turns; left reading the clock, the engine would
    // read it at every tick and never poll again.
    EXPECT_GT(count("Verify"), 0);
    EXPECT_GT(count("Read time"), 0);
    EXPECT_LE(count("Read time"), 4);
    EXPECT_EQ(ctl.deviceMode, 2);
}

// A results file reloaded (its steps run through the session) is no logger: the insert rule
// leaves it alone and the engine keeps searching for the next logger.
TEST_F(InsertTest, AReloadedFileIsNeitherPolledNorActedOn) {
    ctl.setAutoDownload(true);
    auto* first = addStopped(30);
    settle();
    ASSERT_EQ(decoded, 1);
    bench.net->removeLogger(first->registrationText());
    settle();
    ASSERT_EQ(ctl.deviceMode, 0);
    ASSERT_EQ(engine.engineMode, EngineMode::WaitForLogger);

    ctl.setAutoStart(true);        // would restart the (stopped) mission of the image
    session.deviceInserted = true; // as if a logger had just been put on
    ctl.deviceMode = 1;            // the window shows a reloaded file
    EXPECT_TRUE(session.processLoadedFile(false));
    EXPECT_EQ(engine.engineMode, EngineMode::WaitForLogger);
    EXPECT_FALSE(ctl.justProgrammed);
    ctl.startDownload(); // no logger on the reader: nothing to download
    EXPECT_EQ(engine.engineMode, EngineMode::WaitForLogger);

    ctl.setAutoStart(false);
    auto* next = addStopped(5);
    settle();
    EXPECT_EQ(ctl.deviceMode, 2);
    EXPECT_EQ(ctl.deviceCurrent, next->registrationText());
}

TEST_F(InsertTest, StopAsksFirstAndDisabledStartEndStopsNothing) {
    struct Case {
        bool autoStop, disableStart, answer, stopped;
        int asked;
    };
    const Case cases[] = {
        {false, false, false, false, 1}, // Stop, answered No
        {false, false, true, true, 1},   // Stop, answered Yes
        {false, true, true, false, 0},   // Stop with start/end disabled
        {true, false, false, true, 0},   // insert rule: stopped without a question
        {true, true, false, false, 0},   // insert rule with start/end disabled
    };
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoStop << c.disableStart << c.answer);
        asked = 0;
        answers.confirm = [&asked, answer = c.answer] {
            ++asked;
            return answer;
        };
        ctl.setAutoStopLogging(c.autoStop);
        ctl.settings.disableStart = c.disableStart;
        auto* l = addRunning();
        settle();
        ASSERT_EQ(ctl.deviceMode, 2);
        if (!c.autoStop) ctl.doEndNow(true);
        settle();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(l->missionInProgress(), !c.stopped);
        bench.net->removeLogger(l->registrationText());
        settle();
    }
    asked = 0;
    ctl.settings.disableStart = false;
    answers.confirm = [&asked] { return ++asked > 0; };
    ctl.doEndNow(true); // nothing on the reader: nothing asked, nothing stopped
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(engine.engineMode, EngineMode::WaitForLogger);
}

TEST_F(InsertTest, DeviceChangesBeepAndLeaveASimulatedOrDisabledReaderAlone) {
    int beeps = 0, searches = 0;
    QObject::connect(&ctl, &InsertFlow::beepRequested, [&] { ++beeps; });
    QObject::connect(&ctl, &InsertFlow::usbSearchStarting, [&] { ++searches; });
    engine.stopCommunicating(true);
    ctl.adaptersChanged(); // the simulated port is never plugged in
    ctl.settings.readerEnabled = false;
    ctl.adaptersChanged();
    EXPECT_FALSE(ctl.connectReader()); // disabled at start: off until the next start
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(searches, 0);
    EXPECT_FALSE(engine.isCommunicating());
    EXPECT_EQ(engine.commPortType(), onewire::PortTypeSim);
}

// A file reloaded over a logger on the reader: the engine, searching again, finds the logger
// and its read replaces the reloaded display; its removal must then reset the window, not be
// swallowed as the removal under a reloaded display.
TEST_F(InsertTest, LoggerReadAgainAfterAReloadIsResetWhenRemoved) {
    auto* l = addStopped(20);
    settle();
    ASSERT_EQ(ctl.deviceMode, 2);
    session.hasReloaded = true; // what the window's reload sets with a logger present
    ctl.deviceMode = 1;
    engine.resumeCommunicating();
    settle();
    EXPECT_EQ(statusReads, 2);
    EXPECT_EQ(ctl.deviceMode, 2);
    bench.net->removeLogger(l->registrationText());
    settle();
    EXPECT_EQ(ctl.deviceMode, 0);
    EXPECT_EQ(saveChecks, 1);
    EXPECT_FALSE(session.hasReloaded);
}

// Another owner listening to the engine beside the flow: both hear every event, and the flow
// keeps running the insert rule (before, the later owner's handler took the event away).
TEST_F(InsertTest, AnotherListenerOnTheEngineLeavesTheFlowItsEvents) {
    std::vector<std::string> engineTexts;
    int connected = 0;
    Subscriptions other;
    other.on(engine.events.onCommsStatus, [&](const std::string& s) { engineTexts.push_back(s); });
    other.on(engine.events.onThermochronConnected, [&] { ++connected; });
    auto* l = addStopped(0);
    settle();
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(ctl.deviceMode, 2);
    EXPECT_EQ(ctl.deviceCurrent, l->registrationText());
    EXPECT_EQ(statusReads, 1);
    EXPECT_EQ(std::count(engineTexts.begin(), engineTexts.end(), "Read Status page"), 1);
}

// Bulk programming: a logger put on asks for a start (the window's start then marks it
// programmed), and nothing else is done to it, not even the automatic download.
TEST_F(InsertTest, BulkProgrammingAsksTheLoggerPutOnForAStartInsteadOfTheAutomaticActions) {
    int starts = 0;
    QObject::connect(&ctl, &InsertFlow::startRequested, [&] {
        ++starts;
        answers.bulk = false;
    });
    answers.bulk = true;
    ctl.setAutoDownload(true);
    addStopped(20);
    settle();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(decoded, 0);
}
