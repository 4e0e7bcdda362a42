// Device commands against virtual loggers of both families: a whole mission cycle, the
// failure paths of the mission write and the clock-safety rules of the DS1922 family.
#include "emulators/device_bench.h"
#include "reader/thermochron_device.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fw;
using namespace fw::onewire;

namespace {

// Assembles a three-byte little-endian counter from m, starting at index at. For example, the
// bytes 0x3C, 0x00, 0x00 give 60. The span must reach at least to at+2.
uint32_t counter3(std::span<const uint8_t> m, int at) {
    return m[at] | (m[at + 1] << 8) | (m[at + 2] << 16);
}

// Fixture that drives one ThermochronDevice against a bench of virtual loggers. It records the
// device's events for the checks: status strings in order, LED states, and a count of completed
// mission writes.
struct CommandTest : ::testing::Test {
    test::DeviceBench bench;
    // Declared after bench so that bench.provider exists when the device is built with it. Moving
    // this member above bench would hand the device a provider not yet constructed.
    ThermochronDevice dev{bench.provider};
    std::vector<std::string> statuses;
    std::vector<bool> leds;
    int completions = 0;
    Subscriptions handlers;

    void SetUp() override {
        // The device is connected before the handlers are added. Each handler then collects what
        // the tests compare.
        bench.connect(dev);
        handlers.on(dev.events.onCommsStatus,
                    [this](const std::string& s) { statuses.push_back(s); });
        handlers.on(dev.events.onLedState, [this](bool on) { leds.push_back(on); });
        handlers.on(dev.events.onWriteMissionComplete, [this] { ++completions; });
        // Every mission write that asks for a register image gets the one built by buildImage.
        // ClearDuringARunningDs1922MissionFailsAndChangesNothing and
        // FailedFirstRegisterWriteIsReportedAsMinus55OnStep0 wrap or divert this.
        handlers.on(dev.events.onBuildRegisterImage, [this] { buildImage(); });
    }

    // Puts a logger of the model on the bus and has the device find it. It checks that the text
    // returned and images.thermochronId are both the logger's registration text. Tests that build
    // a mission before the find call addLogger themselves instead.
    sim::SimLogger* add(sim::Model model) {
        auto* logger = bench.net->addLogger(model);
        std::string text;
        EXPECT_EQ(dev.findFirstThermochron(logger->family(), text), DeviceStatus::Success);
        EXPECT_EQ(text, logger->registrationText());
        EXPECT_EQ(dev.images.thermochronId, text);
        return logger;
    }

    // A one-minute mission starting now, clock set to the bench time (1 Dec 2026 08:00:00).
    void buildImage() {
        // Starts from an all-zero page, so every register not set below is written as 0.
        auto& b = dev.images.registerPage1ToWrite;
        b.fill(0);
        // Family code 0x21 takes a seven-byte clock with the rate at offset 0x0D. Every other
        // family takes a six-byte clock with the rate at offset 0x06.
        if (dev.familyCode == 0x21) {
            dev.images.mission.setTime = true;
            const uint8_t clock[7] = {0x00, 0x00, 0x08, 0x03, 0x01, 0x92, 0x26};
            std::copy(std::begin(clock), std::end(clock), b.begin());
            b[0x0B] = 0x20;
            b[0x0C] = 0xC0;
            b[0x0D] = 1;    // sample rate, minutes (written last: starts the mission)
            b[0x0E] = 0x00; // oscillator on, mission enabled, no rollover
        } else {
            const uint8_t clock[6] = {0x00, 0x00, 0x08, 0x01, 0x92, 0x26};
            std::copy(std::begin(clock), std::end(clock), b.begin());
            b[0x06] = 1; // one minute
            b[0x08] = 0x40;
            b[0x09] = 0xB0;
            b[0x12] = 0x00; // EOSC left 0 on purpose: the write must switch the clock on anyway
            b[0x13] = fw::ds1922::ETL;
        }
    }
};

} // namespace

// For each model this writes a mission, lets time run, stops the mission and reads back whole page
// ranges byte by byte. Pages are 32 bytes, so for the DS1922L pages 128 to 383 cover 0x1000 to
// 0x2FFF. For the DS1921G, pages 128 to 191 cover 0x1000 to 0x17FF.
TEST_F(CommandTest, FullMissionCycleReadsBackEveryRegisterAndLogByte) {
    struct Case {
        sim::Model model;
        std::vector<std::pair<int, int>> pages; // ranges of pages to compare
        int missionCounter;
    };
    const Case cases[] = {
        {sim::Model::DS1921G, {{16, 19}, {64, 67}, {128, 191}}, fw::ds1921::RegMissionCount},
        {sim::Model::DS1922L, {{16, 18}, {128, 383}}, fw::ds1922::RegMissionCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sim::modelName(c.model)));
        auto* logger = add(c.model);
        // Counts, statuses and the device's status text are reset for each case. This way the
        // checks see only this case's mission write.
        completions = 0;
        statuses.clear();
        dev.commsStatusString.clear();
        ASSERT_EQ(dev.startWriteMission(), DeviceStatus::Success);
        EXPECT_EQ(completions, 1);
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Verify clear memory: Success"),
                  statuses.end());
        EXPECT_TRUE(logger->missionInProgress());
        EXPECT_TRUE(logger->oscillatorRunning());
        // The mission write leaves no session open behind it.
        EXPECT_EQ(dev.layer().openSessions(), 0);

        // 3630 seconds at a one-minute rate is sixty whole minutes and half of one more. That is
        // why the counter is allowed anywhere from 59 to 61.
        bench.net->advance(3600 + 30);
        ASSERT_EQ(dev.stopMissionDirect(), DeviceStatus::Success);
        EXPECT_FALSE(logger->missionInProgress());
        // The sample count is read from the logger's own memory, not through the device.
        const uint32_t samples = counter3(logger->memory(), c.missionCounter);
        EXPECT_GE(samples, 59u);
        EXPECT_LE(samples, 61u);

        std::array<uint8_t, 32> page{};
        for (auto [first, last] : c.pages)
            for (int p = first; p <= last; ++p) {
                ASSERT_EQ(
                    dev.readPage(p, page, std::span<int16_t, 9>(dev.images.ds1921.rom).first<8>()),
                    DeviceStatus::Success)
                    << p;
                for (int i = 0; i < 32; ++i) {
                    // Page p, byte i is address p*32+i. For example, page 16, byte 0 is 0x200, the
                    // register page address that StartAndStopDirect writes.
                    const int a = p * 32 + i;
                    uint8_t want = logger->memory()[a];
                    if (c.model == sim::Model::DS1922L) { // reserved bytes read 0xFF, passwords 0
                        if (a == 0x21F || (a >= 0x238 && a < 0x240)) want = 0xFF;
                        if (a >= 0x228 && a < 0x238) want = 0x00;
                    }
                    ASSERT_EQ(page[i], want) << "address " << a;
                }
            }
        // Removing the logger means the next case's find sees only the new logger.
        bench.net->removeLogger(logger->registrationText());
    }
}

TEST_F(CommandTest, ClearNotTakenReportsMemoryNotClear) {
    // A logger with an ended mission, whose clear command gets lost on the bus: the clear
    // transaction itself completes, but the flag says the memory still holds the mission.
    for (auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = bench.net->addLogger(model);
        sim::MissionSetup ended;
        ended.start = int64_t(test::benchStart()) - 3600;
        ended.rateSeconds = 600;
        ended.running = false;
        ended.temperaturesC = {4.0, 4.5, 5.0, 5.5, 5.0, 4.5};
        // The tests treat an empty string from recordMission as success.
        ASSERT_EQ(logger->recordMission(ended, int64_t(test::benchStart())), "");
        std::string text;
        ASSERT_EQ(dev.findFirstThermochron(logger->family(), text), DeviceStatus::Success);
        // Any ten-byte block starting with 0x96 has that first byte turned into 0xFF before it is
        // sent.
        bench.hooks->beforeBlock = [](std::span<uint8_t> d) {
            if (d.size() == 10 && d[0] == 0x96) d[0] = 0xFF;
        };
        // Byte 0x3C goes out as 0xFF, yet the device is shown 0x3C coming back. From the device's
        // side the exchange looks complete.
        bench.hooks->sendByte = [](uint8_t b) { return b == 0x3C ? uint8_t(0xFF) : b; };
        bench.hooks->gotByte = [](uint8_t sent, int got) { return sent == 0x3C ? 0x3C : got; };
        completions = 0;
        statuses.clear();
        dev.commsStatusString.clear();
        // The mode is set to Download first, so the check below shows the failure moving it to
        // WaitForLogger.
        dev.engineMode = EngineMode::Download;
        EXPECT_EQ(dev.startWriteMission(), DeviceStatus::NothingDone);
        EXPECT_EQ(statuses, std::vector<std::string>{"ERROR, memory is not clear!"});
        EXPECT_EQ(dev.engineMode, EngineMode::WaitForLogger);
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(logger->oscillatorRunning());
        *bench.hooks = {};
        bench.net->removeLogger(logger->registrationText());
    }
}

// The mission's running flag is left at its default, and the checks below show the logger reports
// a mission in progress. A clear then fails without posting any status text.
TEST_F(CommandTest, ClearDuringARunningDs1922MissionFailsAndChangesNothing) {
    auto* logger = bench.net->addLogger(sim::Model::DS1922L);
    sim::MissionSetup running;
    running.start = int64_t(test::benchStart()) - 3600;
    running.rateSeconds = 600;
    running.temperaturesC = {4.0, 4.5, 5.0};
    ASSERT_EQ(logger->recordMission(running, int64_t(test::benchStart())), "");
    std::string text;
    ASSERT_EQ(dev.findFirstThermochron(0x41, text), DeviceStatus::Success);
    dev.engineMode = EngineMode::Download;
    // Any failure status is accepted. What counts is that nothing changed: no status text, the
    // mode still Download, the mission and the clock both still running.
    EXPECT_TRUE(isFailure(dev.startWriteMission()));
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(dev.engineMode, EngineMode::Download);
    EXPECT_TRUE(logger->missionInProgress());
    EXPECT_TRUE(logger->oscillatorRunning());
}

TEST_F(CommandTest, FailedFirstRegisterWriteIsReportedAsMinus55OnStep0) {
    for (auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = add(model);
        bool spoil = false;
        // The diverting handler builds the image and only then sets spoil. Blocks exchanged before
        // that point, such as the clear's, are left alone.
        const Subscription spoiling = dev.events.onBuildRegisterImage.divert([&] {
            buildImage();
            spoil = true;
        });
        // Once spoil is set, any block longer than four bytes that starts with 0xAA gets byte 4
        // inverted after the exchange.
        bench.hooks->afterBlock = [&](std::span<uint8_t> d) {
            if (spoil && d.size() > 4 && d[0] == 0xAA) d[4] ^= 0xFF;
        };
        statuses.clear();
        completions = 0;
        EXPECT_EQ(dev.startWriteMission(), DeviceStatus::FirstWriteStepFailed);
        // The clear is verified first, and only the register write that follows fails. Its -55 is
        // reported on step 0.
        EXPECT_EQ(statuses, (std::vector<std::string>{
                                "Verify clear memory: Success", "Write mission: Error -55",
                                "Error writing status page (-55), on step (0)"}));
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(dev.engineMode, EngineMode::WaitForLogger);
        EXPECT_FALSE(logger->missionInProgress());
        EXPECT_TRUE(logger->oscillatorRunning()); // the clear stopped it; it must run again
        // The hook and the status text are reset so the next model starts clean.
        bench.hooks->afterBlock = nullptr;
        dev.commsStatusString.clear();
        bench.net->removeLogger(logger->registrationText());
    }
}

TEST_F(CommandTest, LoggerGoneAfterTheClearIsDeviceGone) {
    auto* logger = add(sim::Model::DS1921G);
    // deviceGone is cleared first, so its being true afterwards comes from this call.
    dev.deviceGone = false;
    // Whenever the LED goes off, the logger leaves the bus. The step after that LED change finds
    // no device, which gives NotFound and deviceGone with no status text.
    handlers.on(dev.events.onLedState, [&](bool on) {
        if (!on) bench.net->setOnBus(logger->registrationText(), false);
    });
    EXPECT_EQ(dev.startWriteMission(), DeviceStatus::NotFound);
    EXPECT_TRUE(dev.deviceGone);
    EXPECT_EQ(dev.engineMode, EngineMode::WaitForLogger);
    EXPECT_TRUE(statuses.empty());
}

TEST_F(CommandTest, StartAndStopDirect) {
    auto* small = add(sim::Model::DS1921G);
    // Bus statistics are cleared so that zero resets shows the DS1921G call never touched the bus.
    bench.net->clearBusTime();
    EXPECT_EQ(dev.startMissionDirect(), DeviceStatus::NothingDone);
    EXPECT_EQ(bench.net->busStats().resets, 0);
    EXPECT_TRUE(leds.empty());
    bench.net->removeLogger(small->registrationText());

    auto* logger = add(sim::Model::DS1922L);
    ASSERT_EQ(dev.clearMemory(), DeviceStatus::Success);
    EXPECT_TRUE(logger->memory()[fw::ds1922::RegGeneralStatus] & fw::ds1922::MEMCLR);
    EXPECT_TRUE(logger->oscillatorRunning());
    buildImage();
    // EOSC is set by hand, because this image goes through a plain page write at 0x200, not
    // through the mission write.
    dev.images.registerPage1ToWrite[0x12] = fw::ds1922::EOSC;
    ASSERT_EQ(dev.writePage(dev.images.registerPage1ToWrite, 32, 0x200), DeviceStatus::Success);
    ASSERT_EQ(dev.startMissionDirect(), DeviceStatus::Success);
    EXPECT_TRUE(logger->missionInProgress());

    // A stop the logger does not take: still running -> -1.
    bench.hooks->beforeBlock = [](std::span<uint8_t> d) {
        if (d.size() == 10 && d[0] == 0x33) d[0] = 0xFF;
    };
    EXPECT_EQ(dev.stopMissionDirect(), DeviceStatus::NotFound);
    EXPECT_TRUE(logger->missionInProgress());
    bench.hooks->beforeBlock = nullptr;
    EXPECT_EQ(dev.stopMissionDirect(), DeviceStatus::Success);
    EXPECT_FALSE(logger->missionInProgress());
    // The device's own copy of the register page also shows MIP clear after the stop.
    EXPECT_FALSE(dev.images.registerPage1[0x15] & fw::ds1922::MIP);
}

TEST_F(CommandTest, ForcedConversionKeepsItsSessionAndNeverRunsWithTheClockStopped) {
    auto* old = add(sim::Model::DS1921G);
    leds.clear();
    EXPECT_EQ(dev.forceConversion(), DeviceStatus::Success);
    EXPECT_EQ(leds, (std::vector<bool>{true, false}));
    // Unlike the mission write, the conversion leaves its session open with a positive handle.
    EXPECT_GT(dev.sessionHandle, 0);
    EXPECT_EQ(dev.layer().openSessions(), 1);
    bench.net->removeLogger(old->registrationText());

    auto* logger = add(sim::Model::DS1922L);
    const std::array<uint8_t, 1> stop{0x00};
    // One zero byte at 0x212, offset 0x12 of the register page at 0x200, stops the oscillator, as
    // the assert confirms.
    ASSERT_EQ(dev.writePage(stop, 1, 0x212), DeviceStatus::Success);
    ASSERT_FALSE(logger->oscillatorRunning());
    // Ten seconds pass with the clock stopped before the conversion is asked for.
    bench.net->advance(10);
    EXPECT_EQ(dev.forceConversion(), DeviceStatus::Success);
    EXPECT_TRUE(logger->oscillatorRunning());
    EXPECT_FALSE(logger->unusable());
    EXPECT_GT(dev.sessionHandle, 0);
}

TEST_F(CommandTest, PresenceAndNoSession) {
    auto* logger = add(sim::Model::DS1922L);
    EXPECT_EQ(dev.checkPresence(), DeviceStatus::Success);
    bench.net->setOnBus(logger->registrationText(), false);
    EXPECT_EQ(dev.checkPresence(), DeviceStatus::NotFound);
    std::string text;
    EXPECT_EQ(dev.findFirstThermochron(0x41, text), DeviceStatus::NotFound);

    // With port 0 of the sim type removed and port 1 selected, no session can be opened. Each
    // command below then returns NoSession for both family codes.
    bench.provider->removePort(PortTypeSim, 0);
    dev.selectPort(PortTypeSim, 1);
    for (auto family : {0x21, 0x41}) {
        dev.familyCode = family;
        EXPECT_EQ(dev.clearMemory(), DeviceStatus::NoSession);
        EXPECT_EQ(dev.writeRegisters(), DeviceStatus::NoSession);
        EXPECT_EQ(dev.stopMissionDirect(), DeviceStatus::NoSession);
        EXPECT_EQ(dev.forceConversion(), DeviceStatus::NoSession);
        EXPECT_EQ(dev.checkPresence(), DeviceStatus::NoSession);
        EXPECT_EQ(dev.startWriteMission(), DeviceStatus::NoSession);
    }
    // This is checked after the loop, while familyCode is 0x41. With 0x21, startMissionDirect
    // returns NothingDone before any bus use, as StartAndStopDirect shows.
    EXPECT_EQ(dev.startMissionDirect(), DeviceStatus::NoSession);
}
