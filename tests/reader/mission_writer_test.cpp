// Mission programming: the register images of both families, the checks a request goes
// through, and whole missions programmed on virtual loggers, run in virtual time and
// downloaded again; restart, offset and calibration writes; what a failed write says.
#include "emulators/reader_test_rig.h"
#include "reader/mission_request.h"
#include "reader/mission_writer.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"
#include "thermochron/calibration_table.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"
#include "thermochron/offset_block.h"
#include "thermochron/status_decoding.h"
#include "thermochron/thermochron_options.h"

#include <gtest/gtest.h>

#include <map>

using namespace fw;
using namespace fw::test;

namespace {

// 1 December 2026 08:00:00 as a device date-time.
constexpr double Dec1 = 46357.0 + 8.0 / 24.0;

// Turns the simulated network's seconds into the day-count date the reader uses: whole days plus a
// fraction, so 86400 seconds add exactly 1.0 and 43200 seconds give 25569.5.
double deviceTime(double netSeconds) {
    return 25569.0 + netSeconds / 86400.0;
}

// Builds only the first register page that a mission write would send. The family's own builder
// fills it, with Dec1 as the clock value. The humidity flag is taken from the model rather than
// the family.
std::array<uint8_t, 32> image(int family, int model, const MissionSettings& s) {
    ThermochronImages images;
    images.familyCode = family;
    images.mission = s;
    loggerFamily(family).buildMissionImage(images, Dec1, isHumidityModel(model));
    return images.registerPage1ToWrite;
}

// Fixed thresholds (0x40 low, 0x90 high) and low resolution keep every image test on the same
// known bytes. Only the rate and rollover vary between tests. All other request fields keep their
// defaults.
MissionSettings settings(int rate, bool rollover = false) {
    MissionRequest r;
    r.sampleRate = rate;
    r.rollover = rollover;
    r.highResolution = false;
    r.lowCount = 0x40;
    r.highCount = 0x90;
    return missionSettings(r, Dec1);
}

} // namespace

// Checks the DS1921 page byte by byte. Bytes 0 to 6 hold the clock (00 s, 00 min, 08 h, day 03,
// date 01, month 0x92, year 26). Bytes 11 and 12 hold the thresholds, byte 13 the rate and byte 14
// the control byte. Bytes 18 and 19 hold the delay, low byte first.
TEST(MissionImage, Ds1921RegistersFollowTheMissionRecord) {
    MissionSettings s = settings(10, true);
    // Set after missionSettings so it overrides whatever delay the request produced; 0x1234 then
    // shows up as 0x34, 0x12.
    s.missionStartDelay = 0x1234;
    const auto b = image(FamilyDS1921, model::DS1921G, s);
    // Tuesday 1 December 2026 08:00:00, century bit in the month.
    const std::array<uint8_t, 21> want = {0x00, 0x00, 0x08, 0x03, 0x01, 0x92, 0x26,
                                          0x00, 0x00, 0x00, 0x01, 0x40, 0x90, 10,
                                          0x0E, 0,    0,    0,    0x34, 0x12, 0x00};
    // Only the first 21 bytes are compared; the rest of the 32-byte page is not checked.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), b.begin()));
    EXPECT_EQ(image(FamilyDS1921, model::DS1921G, settings(0))[13], 1) << "a rate of 0 is 1";
    // With rollover the control byte was 0x0E, so rollover is the 0x08 bit.
    EXPECT_EQ(image(FamilyDS1921, model::DS1921G, settings(0))[14], 0x06) << "no rollover";
}

// Byte 19 of the DS1922 page is the mission control byte. The cases give: DS1922L base 0xC1, and
// high resolution adds 0x04. DS1923 base 0xC3, and high resolution adds 0x0C. Rollover adds 0x10
// (0xD1 on the DS1922T) and start on alarm adds 0x20 (0xE1). All three on a DS1923 give 0xCF +
// 0x10 + 0x20 = 0xFF.
TEST(MissionImage, Ds1922MissionControlPerModelAndOption) {
    struct Case {
        int model;
        bool highRes, rollover, onAlarm;
        uint8_t control;
    };
    const Case cases[] = {
        {model::DS1922L, false, false, false, 0xC1}, {model::DS1922L, true, false, false, 0xC5},
        {model::DS1923, false, false, false, 0xC3},  {model::DS1923, true, false, false, 0xCF},
        {model::DS1923, true, true, true, 0xFF},     {model::DS1922T, false, true, false, 0xD1},
        {model::DS1922E, false, false, true, 0xE1},
    };
    for (const Case& c : cases) {
        MissionSettings s = settings(1, c.rollover);
        s.sample12Bit = c.highRes;
        s.startOnAlarm = c.onAlarm;
        EXPECT_EQ(image(FamilyDS1922, c.model, s)[19], c.control)
            << c.model << " " << c.highRes << c.rollover << c.onAlarm;
    }
    // The largest DS1922 rate, 16383 = 0x3FFF, appears at bytes 6 and 7 as 0xFF, 0x3F. The 24-bit
    // delay 0xABCDEF appears at bytes 22 to 24, low byte first. The clock here takes six bytes (no
    // day-of-week byte), unlike the DS1921's seven.
    MissionSettings s = settings(16383);
    s.timeUnitsSeconds = true;
    s.missionStartDelay = 0xABCDEF;
    const auto b = image(FamilyDS1922, model::DS1922L, s);
    const std::array<uint8_t, 25> want = {0x00, 0x00, 0x08, 0x01, 0x92, 0x26, 0xFF, 0x3F, 0x40,
                                          0x90, 0,    0,    0,    0,    0,    0,    0x03, 0xFC,
                                          0x03, 0xC1, 0,    0,    0xEF, 0xCD, 0xAB};
    EXPECT_TRUE(std::equal(want.begin(), want.end(), b.begin()));
}

// checkMission returns an empty string to accept a request, or a refusal sentence. Each case
// expects either acceptance or a fragment of that sentence.
TEST(MissionRequestCheck, RefusesWhatTheModelCannotTake) {
    struct Case {
        int model;
        MissionRequest r;
        const char* refusal; // a part of the sentence; empty: accepted
    };
    // Starts from a default request and applies one change. Lambdas that use the comma operator
    // still perform both assignments.
    auto req = [](auto change) {
        MissionRequest r;
        change(r);
        return r;
    };
    // Dec1 + 46 is 46 days ahead, 46 × 1440 = 66240 minutes. That is beyond the DS1921's
    // 65535-minute delay, yet accepted by the DS1922L.
    const Case cases[] = {
        {model::DS1921G, req([](auto& r) { r.sampleRate = 255; }), ""},
        {model::DS1921G, req([](auto& r) { r.sampleRate = 256; }), "1 to 255 minutes"},
        {model::DS1922L, req([](auto& r) { r.sampleRate = 16383; }), ""},
        {model::DS1922L, req([](auto& r) { r.sampleRate = 16384; }), "1 to 16383"},
        {model::DS1921Z, req([](auto& r) { r.seconds = true; }), "minutes only"},
        {model::DS1923, req([](auto& r) { r.seconds = true, r.sampleRate = 30; }), ""},
        {model::DS1921H, req([](auto& r) { r.delayType = DelayType::OnAlarm; }),
         "Delay feature not supported by this model."},
        {model::DS1922E, req([](auto& r) { r.delayType = DelayType::OnAlarm; }), ""},
        {model::DS1921G,
         req([](auto& r) { r.delayType = DelayType::Duration, r.delayMinutes = 65536; }),
         "0 to 65535"},
        {model::DS1921G,
         req([](auto& r) { r.delayType = DelayType::FixedStart, r.startAt = Dec1 + 46; }),
         "at most 65535"},
        {model::DS1922L,
         req([](auto& r) { r.delayType = DelayType::FixedStart, r.startAt = Dec1 + 46; }), ""},
        {model::DS1922L, req([](auto& r) { r.lowCount = 100, r.highCount = 99; }), "low limit"},
    };
    for (const Case& c : cases) {
        const std::string why = checkMission(c.r, c.model, Dec1);
        // An empty refusal text marks a case that must be accepted.
        if (*c.refusal == 0)
            EXPECT_EQ(why, "") << c.model;
        else
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
}

// A fixed start is turned into whole minutes of delay, truncated: 90 minutes 59 seconds ahead
// gives 90, not 91.
TEST(MissionRequestCheck, StartDelaysByDelayType) {
    MissionRequest r;
    r.delayType = DelayType::FixedStart;
    r.startAt = Dec1 + (90.0 + 59.0 / 60) / 1440; // 90 minutes 59 seconds ahead
    EXPECT_EQ(missionSettings(r, Dec1).missionStartDelay, 90);
    // Half a day in the past must not become a negative delay.
    r.startAt = Dec1 - 0.5;
    EXPECT_EQ(missionSettings(r, Dec1).missionStartDelay, 0) << "a past start is immediate";
    // Start on alarm still writes the minute delay. It also sets the clock and makes both
    // thresholds trigger the start.
    r.delayType = DelayType::OnAlarm;
    r.delayMinutes = 15;
    const MissionSettings s = missionSettings(r, Dec1);
    EXPECT_TRUE(s.startOnAlarm);
    EXPECT_EQ(s.missionStartDelay, 15) << "the slider's delay is still written";
    EXPECT_TRUE(s.setTime && s.respondToHigh && s.respondToLow);
}

// Slot specs are separated by 0x1C, including an empty one. Only the six-byte S slot's text lands
// in the first ten bytes; the remaining four bytes are zero.
TEST(Descriptions, PackedBySlotsAndCutToTheirSize) {
    DescriptionSlots slots;
    ASSERT_TRUE(slots.stringToSlots("S:6:1:A\x1CI:0:1:B\x1C\x1CS:4:1:C"));
    const std::vector<std::string> texts = {"Fridge", "ignored", "", "toolong"};
    const auto b = MissionWriter::packDescriptions(slots, texts);
    const std::vector<uint8_t> want = {'F', 'r', 'i', 'd', 'g', 'e', 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 10), want);
    // Re-parsing replaces the layout; a two-character text then leaves the other four bytes of its
    // six-byte slot as 1.
    slots.stringToSlots("S:6:1:A");
    EXPECT_EQ(MissionWriter::packDescriptions(slots, std::vector<std::string>{"Ab"}),
              (std::vector<uint8_t>{'A', 'b', 1, 1, 1, 1}));
}

namespace {

// Joins the gtest fixture with the reader rig. The writer reads its clock from the simulated
// network, so programmed start times follow virtual time.
struct ProgramTest : ::testing::Test, ReaderRig {
    MissionWriter writer{engine, [this] { return deviceTime(bench.net->now()); }};

    ProgramTest() {
        auto net = bench.net;
        // The bus-time lambda captures the network handle itself, not the fixture.
        writer.busTime = [net] { return net->busTimeMicros(); };
    }

    // Adds a logger at a fixed base temperature and starts the rig. It then waits, up to 5000 of
    // the rig's time units, until the engine has read the logger and reached Verify. Programming
    // needs that state.
    sim::SimLogger* insert(sim::Model model, double celsius) {
        auto* logger = bench.net->addLogger(model);
        logger->profile().baseC = celsius;
        start();
        EXPECT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
        return logger;
    }

    // Downloads the logger and decodes its log.
    ResultsRecord download() {
        // The mission is checked and the engine back in Verify before a download is asked for. The
        // download gets a much longer limit (120000) because reading the log takes many blocks.
        engine.checkMission();
        EXPECT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
        engine.download();
        EXPECT_TRUE(time->runUntil([&] { return !engine.downloadInProgress(); }, 120000));
        ResultsRecord record;
        // Decodes with default options and the model the images report, so decoding needs no
        // knowledge of the case.
        decodeLog(engine.images, getType(engine.images), 0, ThermochronOptions{}, record);
        return record;
    }

    // The description slots live in user memory, whose image sits in a different place for each
    // family.
    std::span<const uint8_t> userMemory() {
        if (engine.familyCode == FamilyDS1922) return engine.images.ds1922.ramPages;
        return engine.images.ds1921.ramPages;
    }
};

} // namespace

// Expected sample counts follow from rate and run time. 61 min at 5 min gives 12. 30 min minus a
// 10-min delay at 1 min gives 20. 10 min at 30 s gives 20. 41 min at 2 min gives 20. The extra 5
// seconds and the tolerance of one cover a sample on the boundary.
TEST_F(ProgramTest, ProgrammedMissionsDownloadAsProgrammed) {
    struct Case {
        sim::Model model;
        MissionRequest r;
        int minutes; // virtual time to run
        int samples; // readings expected
    };
    auto req = [](int rate, bool seconds, bool highRes, int delay) {
        MissionRequest r;
        r.sampleRate = rate;
        r.seconds = seconds;
        r.highResolution = highRes;
        // A delay of 0 means no delay at all, not a zero-minute duration.
        r.delayType = delay ? DelayType::Duration : DelayType::None;
        r.delayMinutes = delay;
        r.rollover = false;
        return r;
    };
    const Case cases[] = {
        {sim::Model::DS1921G, req(5, false, false, 0), 61, 12},
        {sim::Model::DS1921Z, req(1, false, false, 10), 30, 20},
        {sim::Model::DS1922L, req(30, true, true, 0), 10, 20},
        {sim::Model::DS1923, req(2, false, false, 0), 41, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sim::modelName(c.model)));
        const double celsius = 6.0;
        auto* logger = insert(c.model, celsius);
        const int model = getType(engine.images);
        MissionRequest r = c.r;
        // Thresholds come from each model's own conversion, so 6 °C lies inside them on every
        // model.
        r.lowCount = tempCToCount(model, 2.0);
        r.highCount = tempCToCount(model, 8.0);
        ASSERT_EQ(checkMission(r, model, deviceTime(bench.net->now())), "");
        DescriptionSlots slots;
        // The default layout numbers slots from 1: text 0 goes to slot 1 and text 8 to slot 9.
        slots.loadDefault2();
        const std::vector<std::string> texts = {"Acme Foods", "1 Quay St", "",       "",    "",
                                                "",           "",          "Fridge", "F-17"};
        const WriteOutcome o = writer.program(missionSettings(r, deviceTime(bench.net->now())),
                                              MissionWriter::packDescriptions(slots, texts));
        ASSERT_TRUE(o.ok) << o.message;
        EXPECT_EQ(o.message, "Done");
        EXPECT_GT(o.busMicros, 0);
        EXPECT_TRUE(logger->missionInProgress());
        EXPECT_EQ(engine.engineMode, EngineMode::ReadRegisters) << "the new mission is read back";
        // Counting the write log entries now lets the check below show that nothing was rewritten
        // while the mission ran.
        const auto writes = countPrefix("Write the mission");

        // Milliseconds of virtual time: the case's minutes plus 5 seconds so the last expected
        // sample is taken.
        time->advance(uint64_t(c.minutes) * 60000 + 5000);
        EXPECT_EQ(countPrefix("Write the mission"), writes) << "nothing written meanwhile";
        const ResultsRecord record = download();
        const DecodedStatus st = summarizeStatus(engine.images);
        EXPECT_EQ(st.sampleRate, r.sampleRate);
        EXPECT_EQ(st.sampleRateSeconds, r.seconds);
        EXPECT_EQ(st.lowThreshold, r.lowCount);
        EXPECT_EQ(st.highThreshold, r.highCount);
        EXPECT_FALSE(st.rolloverEnabled);
        EXPECT_NEAR(record.entries, c.samples, 1);
        ASSERT_GT(record.entries, 0);
        for (const Reading& reading : record.rows())
            EXPECT_NEAR(reading.value, celsius, 0.5);
        // Reads the downloaded user memory back into the slots to prove the descriptions were
        // written where the layout says.
        slots.processAll(userMemory());
        EXPECT_EQ(slots.slot(1).currentValue, "Acme Foods");
        EXPECT_EQ(slots.slot(2).currentValue, "1 Quay St");
        EXPECT_EQ(slots.slot(9).currentValue, "F-17");
        // Removing the logger and stopping the engine leaves an empty network for the next case.
        bench.net->removeLogger(logger->registrationText());
        engine.stopCommunicating(true);
    }
}

// At 5 °C the logger stays between its 2 and 8 °C limits, so an alarm-started mission never
// begins. After 10 minutes it reports a delay of -1 and no samples, yet counts as in progress.
TEST_F(ProgramTest, StartOnAlarmWaitsForTheAlarm) {
    auto* logger = insert(sim::Model::DS1922L, 5.0);
    MissionRequest r;
    r.sampleRate = 1;
    r.delayType = DelayType::OnAlarm;
    r.lowCount = tempCToCount(model::DS1922L, 2.0);
    r.highCount = tempCToCount(model::DS1922L, 8.0);
    const WriteOutcome o = writer.program(missionSettings(r, deviceTime(bench.net->now())), {});
    ASSERT_TRUE(o.ok) << o.message;
    time->advance(10 * 60000);
    download();
    const DecodedStatus st = summarizeStatus(engine.images);
    EXPECT_EQ(st.missionDelay, -1) << "waiting for a temperature alarm";
    EXPECT_EQ(st.missionCount, 0);
    EXPECT_TRUE(logger->missionInProgress());
}

// Restart must reuse the stopped mission's rate and thresholds, not the writer's defaults. At the
// 10-minute rate, 25 minutes should give about two samples.
TEST_F(ProgramTest, RestartKeepsTheLoggersOwnMission) {
    for (auto model : {sim::Model::DS1921G, sim::Model::DS1922T}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = bench.net->addLogger(model);
        recordStopped(*logger, 40, true);
        start();
        ASSERT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
        const DecodedStatus before = summarizeStatus(engine.images);
        ASSERT_FALSE(before.missionRunning);
        const WriteOutcome o = writer.restart();
        ASSERT_TRUE(o.ok) << o.message;
        time->advance(25 * 60000);
        download();
        const DecodedStatus after = summarizeStatus(engine.images);
        EXPECT_TRUE(after.missionRunning);
        EXPECT_EQ(after.sampleRate, before.sampleRate);
        EXPECT_EQ(after.lowThreshold, before.lowThreshold);
        EXPECT_EQ(after.highThreshold, before.highThreshold);
        EXPECT_TRUE(after.rolloverEnabled);
        EXPECT_EQ(after.missionDelay, 0);
        EXPECT_NEAR(after.missionCount, 2, 1) << "a new mission, 10-minute rate";
        bench.net->removeLogger(logger->registrationText());
        engine.stopCommunicating(true);
    }
}

// Page 14 starts at 14 × 32 = 0x1C0. Calibration pairs and the offset block share it, so each
// write must remove the other.
TEST_F(ProgramTest, OffsetAndCalibrationReplaceEachOtherInPage14) {
    for (auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = insert(model, 5.0);
        const std::array<CalibrationPair, 2> pairs = {{{60, 2}, {120, -3}}};
        ASSERT_TRUE(writer.writeCalibration(pairs).ok);
        auto page14 = logger->memory().subspan(0x1C0, 32);
        const CalibrationTable table = readCalibrationTable(page14, logger->family());
        EXPECT_TRUE(table.usable());
        EXPECT_EQ(table.used, 2);

        // Bytes 3 and 4 hold 255 plus ten times the offset, high byte first. So 2.0 gives 275 =
        // 0x0113, -2.0 gives 235 = 0x00EB and 0.3 gives 258 = 0x0102.
        const std::map<double, std::array<uint8_t, 2>> codes = {
            {2.0, {0x01, 0x13}}, {-2.0, {0x00, 0xEB}}, {0.0, {0x00, 0xFF}}, {0.3, {0x01, 0x02}}};
        for (const auto& [offset, code] : codes) {
            const WriteOutcome o = writer.writeOffset(offset);
            ASSERT_TRUE(o.ok) << o.message;
            page14 = logger->memory().subspan(0x1C0, 32);
            EXPECT_EQ(page14[3], code[0]);
            EXPECT_EQ(page14[4], code[1]);
            // 99 stands for a missing block and can never match an expected offset.
            EXPECT_NEAR(readOffsetBlock(page14).value_or(99), offset, 1e-9);
            EXPECT_FALSE(readCalibrationTable(page14, logger->family()).present);
        }
        ASSERT_TRUE(writer.writeCalibration(pairs).ok) << "a table replaces the offset block";
        EXPECT_FALSE(readOffsetBlock(logger->memory().subspan(0x1C0, 32)));
        bench.net->removeLogger(logger->registrationText());
        engine.stopCommunicating(true);
    }
}

TEST_F(ProgramTest, AStartTheLoggerIgnoresEndsWithClearedButNotStarted) {
    // The sample-rate write (the DS1921 start) never arrives: the logger is cleared only.
    auto* logger = insert(sim::Model::DS1921G, 5.0);
    // Catches the four-byte block addressed to 0x020D and zeroes its data byte. The logger is
    // cleared but its rate write carries 0, so no mission starts.
    bench.hooks->beforeBlock = [](std::span<uint8_t> d) {
        if (d.size() == 4 && d[0] == 0x0F && d[1] == 0x0D && d[2] == 0x02) d[3] = 0;
    };
    const WriteOutcome o = writer.program(settings(10), {});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "The logger was cleared but did not start: put it back on the reader "
                         "and press Start again");
    EXPECT_FALSE(logger->missionInProgress());
}

// The first hook flips bit 0 of register 0x209 in the 35-byte block written at 0x0200; the data
// starts after three header bytes. The second flips the same bit back in the 36-byte read of the
// scratchpad, whose data starts one byte later. The scratchpad check passes, and only the
// read-back of the registers shows the difference.
TEST_F(ProgramTest, ARegisterThatReadsBackOtherwiseIsReported) {
    // The logger keeps a different high threshold than the one written.
    auto* logger = insert(sim::Model::DS1922L, 5.0);
    bench.hooks->beforeBlock = [](std::span<uint8_t> d) {
        if (d.size() == 35 && d[0] == 0x0F && d[1] == 0x00 && d[2] == 0x02) d[3 + 9] ^= 0x01;
    };
    bench.hooks->afterBlock = [](std::span<uint8_t> d) { // the scratchpad read hides it
        if (d.size() == 36 && d[0] == 0xAA && d[1] == 0x00 && d[2] == 0x02) d[4 + 9] ^= 0x01;
    };
    const WriteOutcome o = writer.program(settings(10), {});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.status, DeviceStatus::VerifyFailed);
    EXPECT_NE(o.message.find("0x209 (high threshold)"), std::string::npos) << o.message;
    // The mission still runs, because only the stored threshold is wrong.
    EXPECT_TRUE(logger->missionInProgress());
}

// Setting EOSC stops the DS1921H clock. The clear restarts it, and the writer must let at least
// one second of network time pass before the start write.
TEST_F(ProgramTest, Ds1921HStartsOnlyAfterItsClockRanASecond) {
    auto* logger = insert(sim::Model::DS1921H, 37.0);
    // The oscillator stopped (EOSC set): the clear starts it, and the start must wait.
    const std::array<uint8_t, 1> stopped{fw::ds1921::EOSC};
    ASSERT_EQ(engine.writePage(stopped, 1, fw::ds1921::RegControl), DeviceStatus::Success);
    ASSERT_FALSE(logger->oscillatorRunning());
    const double before = bench.net->now();
    const WriteOutcome o = writer.program(settings(1), {});
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_TRUE(logger->missionInProgress());
    EXPECT_GE(bench.net->now() - before, 1.0);
}
