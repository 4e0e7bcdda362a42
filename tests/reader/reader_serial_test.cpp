// The reader engine through the serial adapter driver, end to end: engine -> session layer ->
// DS2480B driver -> pseudo-terminal -> emulated DS2480B -> simulated network. Whole downloads
// of both families, CRC errors on the way, and a logger taken off in the middle.
#include "emulators/device_bench.h"
#include "emulators/ds2480b_emulator.h"
#include "onewire/ds2480b_link.h"
#include "reader/engine_timer.h"
#include "reader/mission_request.h"
#include "reader/mission_writer.h"
#include "reader/reader_engine.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"
#include "thermochron/thermochron_options.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fw;
using namespace fw::onewire;

namespace {

// Wires the engine to a DS2480B emulator over a pseudo-terminal. The emulator drives a simulated
// network, and the network's clock follows the engine's virtual time. Handlers count completions
// and keep statuses and download ends.
struct SerialEngineTest : ::testing::Test {
    std::shared_ptr<sim::SimNetwork> net = std::make_shared<sim::SimNetwork>(test::benchStart());
    std::unique_ptr<Link> busLink = net->makeLink();
    // Pacing is off and the emulator allows up to 115200 baud.
    Ds2480bEmulator emu{*busLink, {.maxBaud = 115200, .pace = false}};
    std::shared_ptr<PortProvider> provider = std::make_shared<PortProvider>();
    std::shared_ptr<VirtualTimers> time = std::make_shared<VirtualTimers>();
    ReaderEngine engine{provider, time};
    std::vector<std::string> statuses;
    int completions = 0;
    std::vector<DownloadEnd> ends;
    Subscriptions handlers;

    void SetUp() override {
        ASSERT_TRUE(emu.start());
        // The factory for serial port 1 opens a Ds2480bLink on the emulator's device path and
        // gives the port the emulator's break observer. It returns nullptr when the open fails.
        provider->addPort(PortTypeSerial, 1, [this]() -> std::unique_ptr<Link> {
            auto link = std::make_unique<Ds2480bLink>();
            link->port().setBreakObserver(emu.breakObserver());
            if (link->open(emu.devicePath()) != SerialLinkResult::Ok) return nullptr;
            return link;
        });
        // The lambda holds its own shared_ptr to the network, so the network lives as long as the
        // callback does.
        auto n = net;
        // Virtual milliseconds become network seconds: 1500 ms advances the loggers 1.5 s.
        time->onTimePassed = [n](uint64_t ms) { n->advance(double(ms) / 1000.0); };
        engine.bindDriver();
        engine.selectPort(PortTypeSerial, 1);
        handlers.on(engine.events.onCommsStatus,
                    [this](const std::string& s) { statuses.push_back(s); });
        handlers.on(engine.events.onLogReadComplete, [this] {
            ++completions;
            engine.verify();
        });
        handlers.on(engine.events.onReadBigComplete, [this] { ++completions; });
        handlers.on(engine.events.onDownloadEnded, [this](DownloadEnd e) { ends.push_back(e); });
        // startCommunicating comes after the handlers are on, so the "Serial Reader found." status
        // within 100 ms is captured.
        ASSERT_TRUE(engine.startCommunicating());
        time->advance(100);
        ASSERT_TRUE(std::count(statuses.begin(), statuses.end(), "Serial Reader found."));
    }
    // The engine stops before the emulator it talks to.
    void TearDown() override {
        engine.stopCommunicating(true);
        emu.stop();
    }
    // Records a stopped mission with one sample every 600 s, started 20 days earlier. Temperatures
    // cycle from 1.0 to 9.0 °C in 0.5 steps, since i % 17 runs 0-16. The logger is returned once
    // the engine reaches Verify, within 10000 ms.
    sim::SimLogger* insert(sim::Model model, int samples) {
        auto* l = net->addLogger(model);
        sim::MissionSetup m;
        m.start = int64_t(test::benchStart()) - 86400 * 20;
        m.rateSeconds = 600;
        m.running = false;
        m.samples = samples;
        for (int i = 0; i < samples; ++i)
            m.temperaturesC.push_back(1.0 + (i % 17) * 0.5);
        l->recordMission(m, int64_t(test::benchStart()));
        EXPECT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 10000));
        return l;
    }
};

} // namespace

TEST_F(SerialEngineTest, WholeDownloadsWithCrcErrorsOnTheWay) {
    for (auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* l = insert(model, 1000);
        // Two CRC errors in a row from read 25, retried through the whole serial path.
        l->faults().crcErrorOnRead = l->pageReads() + 25;
        l->faults().crcErrorRepeat = 2;
        const int before = completions;
        engine.download();
        ASSERT_TRUE(time->runUntil([&] { return !engine.downloadInProgress(); }, 60000));
        EXPECT_EQ(completions, before + 1);
        EXPECT_EQ(ends.back(), DownloadEnd::Complete);
        const auto mem = l->memory();
        // DS1921 samples take one byte each, so 1000 bytes cover the mission. The DS1922
        // comparison spans the full 8192-byte log.
        if (l->family() == 0x21) {
            const auto& log = engine.images.ds1921.tempLog;
            EXPECT_TRUE(std::equal(log.begin(), log.begin() + 1000, mem.begin() + 0x1000));
        } else {
            const auto& log = engine.images.ds1922.tempLog;
            EXPECT_TRUE(std::equal(log.begin(), log.begin() + 8192, mem.begin() + 0x1000));
        }
        net->removeLogger(l->registrationText());
        ASSERT_TRUE(time->runUntil([&] { return engine.deviceGone; }, 10000));
    }
}

TEST_F(SerialEngineTest, LoggerTakenOffMidDownloadCompletesNothing) {
    // 2000 one-byte samples make 63 log pages, so the download needs 20 + 63 + 1 = 84 reads. The
    // logger vanishes after 60 of them.
    auto* l = insert(sim::Model::DS1922L, 2000);
    const auto before = engine.images.ds1922;
    l->faults().vanishAfterReads = l->pageReads() + 60;
    engine.download();
    ASSERT_TRUE(time->runUntil([&] { return engine.deviceGone; }, 20000));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(ends.back(), DownloadEnd::DeviceGone);
    EXPECT_TRUE(engine.images.ds1922 == before);
    EXPECT_EQ(engine.engineMode, EngineMode::WaitForLogger);
}

// A running six-sample mission, started an hour earlier, is stopped through the adapter. The
// status read afterwards must show it ended.
TEST_F(SerialEngineTest, StopMissionThenReadTheStatusBack) {
    auto* l = net->addLogger(sim::Model::DS1922L);
    sim::MissionSetup m;
    m.start = int64_t(test::benchStart()) - 3600;
    m.rateSeconds = 600;
    m.temperaturesC = {4.0, 4.5, 5.0, 5.5, 6.0, 6.5};
    ASSERT_EQ(l->recordMission(m, int64_t(test::benchStart())), "");
    ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 10000));
    EXPECT_TRUE(engine.images.ds1922.ongoingMission);
    bool stopped = false;
    handlers.on(engine.events.onStopMissionComplete, [&] {
        stopped = true;
        engine.checkMission();
    });
    engine.stopCurrentMission();
    // Asserted right after stopCurrentMission, so the stop must complete within that call.
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 10000));
    EXPECT_FALSE(l->missionInProgress());
    EXPECT_FALSE(engine.images.ds1922.ongoingMission);
}

// A mission programmed through the adapter, run for an hour and downloaded through it again:
// the readings, limits and description are what was programmed.
TEST_F(SerialEngineTest, ProgramRunAndDownloadAgain) {
    for (auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* l = insert(model, 50);
        l->profile().baseC = 4.0;
        // The model's type code is used to convert the 2.0 and 8.0 °C limits into counts.
        const int code = getType(engine.images);
        MissionRequest r;
        r.sampleRate = 5;
        r.highResolution = false;
        r.lowCount = tempCToCount(code, 2.0);
        r.highCount = tempCToCount(code, 8.0);
        // The writer's clock is network seconds turned into days (seconds / 86400) plus 25569.
        MissionWriter writer(engine, [this] { return 25569.0 + net->now() / 86400.0; });
        const std::vector<std::string> texts = {"Cold room B"};
        const WriteOutcome o = writer.program(
            missionSettings(r, 0), MissionWriter::packDescriptions(DescriptionSlots(), texts));
        ASSERT_TRUE(o.ok) << o.message;
        // 12 ± 1 readings over 3605 s is about one per 300 s. The logger's profile base of 4.0 °C
        // bounds each value within 0.5.
        net->advance(3605); // the hour passes for the logger only: no presence polls meanwhile
        engine.checkMission();
        ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 10000));
        engine.download();
        ASSERT_TRUE(time->runUntil([&] { return !engine.downloadInProgress(); }, 60000));
        ASSERT_EQ(ends.back(), DownloadEnd::Complete);
        ResultsRecord record;
        decodeLog(engine.images, code, 0, ThermochronOptions{}, record);
        EXPECT_NEAR(record.entries, 12, 1);
        for (const Reading& reading : record.rows())
            EXPECT_NEAR(reading.value, 4.0, 0.5);
        const DecodedStatus st = summarizeStatus(engine.images);
        // The programmed limit counts must read back unchanged from the status.
        EXPECT_EQ(st.lowThreshold, r.lowCount);
        EXPECT_EQ(st.highThreshold, r.highCount);
        DescriptionSlots slots;
        // The description is parsed from the RAM pages of the image that matches the model.
        slots.processAll(model == sim::Model::DS1921G
                             ? std::span<const uint8_t>(engine.images.ds1921.ramPages)
                             : std::span<const uint8_t>(engine.images.ds1922.ramPages));
        EXPECT_EQ(slots.slot(1).currentValue, "Cold room B");
        // Each model waits for deviceGone before the next one is inserted.
        net->removeLogger(l->registrationText());
        ASSERT_TRUE(time->runUntil([&] { return engine.deviceGone; }, 10000));
    }
}
