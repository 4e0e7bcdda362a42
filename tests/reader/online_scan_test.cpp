// The online scan over a simulated network of idle, running, alarmed and vanished loggers in
// virtual time, what the list keeps between scans (alarms, missing loggers, texts, the
// automatic download's due loggers), and the calibration table written and read back.
#include "emulators/reader_test_rig.h"
#include "reader/online_scanner.h"
#include "reader/online_watch.h"
#include "thermochron/calibration_table.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace fw;
using namespace fw::test;

namespace {

constexpr double Day = 86400.0;

struct OnlineScanTest : ::testing::Test, ReaderRig {
    OnlineScanner scanner{engine, [this](int ms) { time->sleep(ms); }};
    std::map<std::string, double> stored; // the last-download store
    OnlineWatch watch{{[this](const std::string& reg) -> std::optional<double> {
                           auto it = stored.find(reg);
                           if (it == stored.end()) return std::nullopt;
                           return it->second;
                       },
                       [this](const std::string& reg, double when) { stored[reg] = when; }}};

    sim::SimLogger* idle(sim::Model model, const std::string& description, double tempC) {
        return addWatchedLogger(*bench.net, model, description, tempC, false);
    }
    sim::SimLogger* running(sim::Model model, const std::string& description, double tempC) {
        return addWatchedLogger(*bench.net, model, description, tempC, true);
    }
    double today() const { return bench.net->now() / Day + 25569.0; }
    const OnlineReading& find(const std::vector<OnlineReading>& scan, const std::string& reg) {
        for (const OnlineReading& r : scan)
            if (r.registration == reg) return r;
        static OnlineReading none;
        ADD_FAILURE() << reg << " not in the scan";
        return none;
    }
    // Scans after `advanceSeconds`; the registrations newly seen logging.
    std::vector<std::string> scanAt(double advanceSeconds = 0) {
        time->sleep(int(advanceSeconds * 1000));
        return watch.update(scanner.scan(), today());
    }
    static std::vector<std::string> sortedLines(const std::string& text) {
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(OnlineScanTest, EachKindOfLoggerShowsWhatItDoes) {
    const double lastSample = today(); // the running missions' fourth sample is taken now
    auto* idle21 = idle(sim::Model::DS1921H, "Bench", 21.5);
    auto* run21 = running(sim::Model::DS1921G, "Fridge 1", 4.0);
    auto* high21 = running(sim::Model::DS1921G, "Freezer 1", 12.0);
    auto* atHigh21 = running(sim::Model::DS1921G, "Freezer 2", 8.0);
    auto* low21 = running(sim::Model::DS1921G, "Freezer 3", 1.5);
    auto* ok22 = running(sim::Model::DS1922L, "Fridge 2", 5.0);
    auto* high22 = running(sim::Model::DS1922L, "Fridge 3", 12.0);
    auto* atLow = running(sim::Model::DS1922L, "Fridge 4", 2.0);
    auto* low22 = running(sim::Model::DS1922L, "Fridge 5", 1.5);
    auto* stopped22 = idle(sim::Model::DS1923, "Shelf", 20.0);

    const auto scan = scanner.scan();
    watch.update(scan, today());
    ASSERT_EQ(scan.size(), 10u);
    // DS1921 family first.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(scan[i].family, FamilyDS1921);

    struct Case {
        sim::SimLogger* logger;
        std::string state, resolution, type;
        OnlineAlarm alarm;
    } cases[] = {
        {idle21, "21.5", "0.125", "H", OnlineAlarm::None},
        // A running DS1921: the latest sample in its log; the logger flags a sample at or
        // beyond a threshold, and so does the scan.
        {run21, "4", "", "", OnlineAlarm::None},
        {high21, "12", "", "", OnlineAlarm::High},
        {atHigh21, "8", "", "", OnlineAlarm::High},
        {low21, "1.5", "", "", OnlineAlarm::Low},
        {ok22, "5", "0.5", "DS1922L-F50", OnlineAlarm::None},
        {high22, "12", "0.5", "DS1922L-F50", OnlineAlarm::High},
        {atLow, "2", "0.5", "DS1922L-F50", OnlineAlarm::None}, // equal to the limit: in range
        {low22, "1.5", "0.5", "DS1922L-F50", OnlineAlarm::Low},
        {stopped22, "Stopped", "0.5", "DS1923", OnlineAlarm::None},
    };
    for (const Case& c : cases) {
        const OnlineReading& r = find(scan, c.logger->registrationText());
        SCOPED_TRACE(r.description);
        EXPECT_TRUE(r.read);
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.resolution, c.resolution);
        EXPECT_EQ(r.alarm, c.alarm);
        if (!c.type.empty()) {
            EXPECT_EQ(r.type.substr(0, c.type.size()), c.type);
        }
    }
    EXPECT_EQ(find(scan, idle21->registrationText()).description, "Bench");
    // A running mission's temperature is dated by its latest sample, on the logger's clock.
    for (const auto* l : {run21, ok22}) {
        const auto& when = find(scan, l->registrationText()).temperatureTime;
        ASSERT_TRUE(when);
        EXPECT_NEAR(*when, lastSample, 0.5 / Day);
    }
    EXPECT_FALSE(find(scan, stopped22->registrationText()).temperatureTime);

    EXPECT_EQ(sortedLines(watch.summaryText()),
              (std::vector<std::string>{"Freezer 1 12\xC2\xB0", "Freezer 2 8\xC2\xB0",
                                        "Freezer 3 1.5\xC2\xB0", "Fridge 1 4\xC2\xB0",
                                        "Fridge 2 5\xC2\xB0", "Fridge 3 12\xC2\xB0",
                                        "Fridge 4 2\xC2\xB0", "Fridge 5 1.5\xC2\xB0"}));
    EXPECT_EQ(sortedLines(watch.alarmText()),
              (std::vector<std::string>{"Freezer 1 High 12\xC2\xB0", "Freezer 2 High 8\xC2\xB0",
                                        "Freezer 3 Low 1.5\xC2\xB0", "Fridge 3 High 12\xC2\xB0",
                                        "Fridge 5 Low 1.5\xC2\xB0"}));
}

// A running DS1921 cannot take a forced conversion, and its temperature register holds the
// last forced one; its temperature is the latest sample its mission logged, dated by it.
TEST_F(OnlineScanTest, ARunningDs1921ShowsTheLatestSampleItsLogHolds) {
    auto* fridge = running(sim::Model::DS1921G, "Fridge 1", 4.0);
    // The register keeps a conversion forced before the mission (21.5 °C).
    fridge->memoryForTest()[0x211] = uint8_t((21.5 + 40) * 2);
    // A log that filled up without rollover: the mission goes on, the log keeps its first
    // 2048 samples.
    auto* full = bench.net->addLogger(sim::Model::DS1921G);
    sim::MissionSetup m;
    m.rateSeconds = 60;
    m.start = int64_t(bench.net->now()) - 60 * 2099;
    for (int i = 0; i < 2100; ++i)
        m.temperaturesC.push_back(i < 2048 ? 3.0 : 9.0);
    ASSERT_EQ(full->recordMission(m, int64_t(bench.net->now())), "");

    const auto scan = scanner.scan();
    const OnlineReading& f = find(scan, fridge->registrationText());
    EXPECT_EQ(f.state, "4");
    ASSERT_TRUE(f.temperatureTime);
    EXPECT_NEAR(*f.temperatureTime, today(), 0.5 / Day);
    const OnlineReading& l = find(scan, full->registrationText());
    EXPECT_TRUE(l.running);
    EXPECT_EQ(l.state, "3");
    ASSERT_TRUE(l.temperatureTime);
    EXPECT_NEAR(*l.temperatureTime, today() - 52.0 * 60 / Day, 0.5 / Day); // sample 2048 of 2100
}

TEST_F(OnlineScanTest, AlarmsLastWhileOutOfRangeAndAMissingLoggerIsAnAlarmAfterTwoScans) {
    auto* fridge = running(sim::Model::DS1922L, "Fridge", 12.0);
    auto* other = running(sim::Model::DS1921G, "Cold room", 4.0);
    scanAt();
    const double firstSeen = today();
    EXPECT_EQ(watch.entry(fridge->registrationText())->alarm, OnlineAlarm::High);

    // Still out of range at the next sample: the alarm stays.
    scanAt(700);
    EXPECT_EQ(watch.entry(fridge->registrationText())->alarm, OnlineAlarm::High);

    // The cold room leaves the network: one missed scan is no alarm yet, the second is.
    bench.net->setOnBus(other->registrationText(), false);
    scanAt(10);
    EXPECT_EQ(watch.entry(other->registrationText())->alarm, OnlineAlarm::None);
    EXPECT_EQ(watch.entry(other->registrationText())->reading.state, "??");
    scanAt(10);
    EXPECT_EQ(watch.entry(other->registrationText())->alarm, OnlineAlarm::Missing);
    EXPECT_NE(watch.alarmText().find("Cold room not seen since " +
                                     formatDateTime("dd/mm/yyyy hh:nn", firstSeen + 700 / Day)),
              std::string::npos)
        << watch.alarmText();

    // Back on the network and the fridge back in range: no alarm left.
    bench.net->setOnBus(other->registrationText(), true);
    fridge->profile().baseC = 5.0;
    scanAt(600);
    EXPECT_FALSE(watch.anyAlarm()) << watch.alarmText();
    EXPECT_EQ(watch.alarmText(), "");
}

TEST_F(OnlineScanTest, DelayRulesAlarmOnlyOnceARunLastsItsDelay) {
    // Above 8 °C for an hour, below 2 °C for a quarter of an hour; samples every 10 minutes.
    watch.setDelayRules(std::vector<OnlineDelayRule>{{true, 8.0, 3600}, {false, 2.0, 900}});
    auto* fridge = running(sim::Model::DS1922L, "Fridge", 12.0);
    auto* cold = running(sim::Model::DS1921G, "Cold room", 1.5);
    auto* atLimit = running(sim::Model::DS1921G, "At the limit", 8.0); // the logger flags it
    const auto alarmOf = [&](const sim::SimLogger* l) {
        return watch.entry(l->registrationText())->alarm;
    };
    struct Step {
        int advanceSeconds;
        OnlineAlarm fridge, cold;
    } steps[] = {
        {0, OnlineAlarm::None, OnlineAlarm::None},   // one reading beyond each: 10 minutes
        {300, OnlineAlarm::None, OnlineAlarm::None}, // the same sample again
        {300, OnlineAlarm::None, OnlineAlarm::Low},  // 20 minutes below 2 °C
        {1800, OnlineAlarm::None, OnlineAlarm::Low}, // 50 minutes above 8 °C
        {600, OnlineAlarm::High, OnlineAlarm::Low},  // 60 minutes: the delay reached
    };
    for (const Step& step : steps) {
        scanAt(step.advanceSeconds);
        SCOPED_TRACE(step.advanceSeconds);
        EXPECT_EQ(alarmOf(fridge), step.fridge);
        EXPECT_EQ(alarmOf(cold), step.cold);
        EXPECT_EQ(alarmOf(atLimit), OnlineAlarm::None) << "a reading at a threshold is in range";
    }
    EXPECT_NE(watch.alarmText().find("Fridge High 12\xC2\xB0"), std::string::npos);

    // A door opening: back in range ends the run, and the next one starts from nothing.
    fridge->profile().baseC = 5.0;
    scanAt(600);
    EXPECT_EQ(alarmOf(fridge), OnlineAlarm::None);
    fridge->profile().baseC = 12.0;
    for (int i = 0; i < 5; ++i) {
        scanAt(600);
        EXPECT_EQ(alarmOf(fridge), OnlineAlarm::None) << "after " << (i + 1) * 10 << " minutes";
    }
    scanAt(600);
    EXPECT_EQ(alarmOf(fridge), OnlineAlarm::High);

    // Without rules the loggers' own limits decide again, at the next scan.
    watch.setDelayRules(std::nullopt);
    scanAt(600);
    EXPECT_EQ(alarmOf(atLimit), OnlineAlarm::High);
    EXPECT_EQ(alarmOf(fridge), OnlineAlarm::High);
}

TEST_F(OnlineScanTest, ALoggerFoundTwiceInOneScanKeepsOneEntry) {
    auto* l = running(sim::Model::DS1922L, "Fridge", 5.0);
    auto one = scanner.readLogger(l->registrationText());
    watch.update({one, one}, today());
    EXPECT_EQ(watch.entries().size(), 1u);
}

TEST_F(OnlineScanTest, DueLoggersFollowTheDownloadPeriod) {
    auto* a = running(sim::Model::DS1922L, "A", 5.0);
    auto* b = running(sim::Model::DS1921G, "B", 5.0);
    idle(sim::Model::DS1921H, "Idle", 20.0);            // never due: not running
    stored[b->registrationText()] = today() - 0.5 / 24; // downloaded half an hour ago
    const auto newly = scanAt();
    EXPECT_EQ(newly.size(), 2u); // both newly seen logging (the list beeps)
    const double now = today();

    auto due = [&](double hours, bool on) {
        std::vector<std::string> regs;
        for (int i = watch.nextDue(-1, now, hours, on); i >= 0;
             i = watch.nextDue(i, now, hours, on))
            regs.push_back(watch.entries()[size_t(i)].reading.registration);
        return regs;
    };
    // Period 0: every running logger is due at every scan.
    EXPECT_EQ(due(0, true).size(), 2u);
    // One hour: only the one never downloaded.
    EXPECT_EQ(due(1, true), std::vector<std::string>{a->registrationText()});
    EXPECT_TRUE(due(0, false).empty());

    const int ia = watch.nextDue(-1, now, 1, true);
    watch.downloaded(ia, now);
    EXPECT_DOUBLE_EQ(stored[a->registrationText()], now);
    EXPECT_TRUE(due(1, true).empty());
    EXPECT_TRUE(scanAt(60).empty()); // known loggers are not new again
}

TEST_F(OnlineScanTest, CalibrationWritesOneSlotAndKeepsTheOthers) {
    auto* l = idle(sim::Model::DS1921H, "Probe", 20.0);
    const std::string reg = l->registrationText();
    // DS1921H: lowest 15 °C, 0.125 per step; 20 °C is count 40.
    ASSERT_EQ(scanner.calibrate(reg, 1, 20.0, -3), DeviceStatus::Success);
    ASSERT_EQ(scanner.calibrate(reg, 3, 25.0, 2), DeviceStatus::Success);

    const auto page = l->memory().subspan(14 * 32, 32);
    EXPECT_EQ(page[0], 0x22);
    EXPECT_EQ(page[1], 40);
    EXPECT_EQ(page[2], 124);
    EXPECT_EQ(page[5], 80);
    EXPECT_EQ(page[6], 129);
    const CalibrationTable table = readCalibrationTable(page, FamilyDS1921);
    ASSERT_TRUE(table.usable());
    ASSERT_EQ(table.used, 2);
    EXPECT_EQ(table.pairs[0].count, 40);
    EXPECT_EQ(table.pairs[0].offset, -3);
    EXPECT_EQ(table.pairs[1].count, 80);
    EXPECT_EQ(table.pairs[1].offset, 2);

    EXPECT_EQ(scanner.calibrate(reg, 8, 20.0, 0), DeviceStatus::BadArgument);
    auto* g = idle(sim::Model::DS1921G, "No constants", 20.0); // type 64: not in the table
    EXPECT_EQ(scanner.calibrate(g->registrationText(), 1, 20.0, 0), DeviceStatus::BadArgument);
    bench.net->setOnBus(reg, false);
    EXPECT_EQ(scanner.calibrate(reg, 1, 20.0, 0), DeviceStatus::NotFound);
}

TEST(OnlineCalibration, CountsRoundHalvesToEvenAndThePageStartsFreshWithoutATable) {
    const CalibrationModel l{-40.0, 0.5};
    EXPECT_EQ(calibrationCount(l, 2.0), 84);
    const CalibrationModel h{15.0, 0.125};
    EXPECT_EQ(calibrationCount(h, 15.0625), 0); // 0.5 steps: to the even neighbour
    EXPECT_EQ(calibrationCount(h, 15.1875), 2); // 1.5 steps

    std::array<uint8_t, 32> junk;
    junk.fill(0x5A);
    const auto page = calibrationPage(junk, 7, 10, 1);
    EXPECT_EQ(page[0], 0x22);
    for (int i = 1; i < 13; ++i)
        EXPECT_EQ(page[size_t(i)], 0) << i;
    EXPECT_EQ(page[13], 10);
    EXPECT_EQ(page[14], 128);
    EXPECT_EQ(page[15], uint8_t(0x22 + 10 + 128));
}

TEST(OnlineWatchTexts, DegreesAndNames) {
    EXPECT_EQ(OnlineWatch::degreesText(4.56), "4.6\xC2\xB0");
    EXPECT_EQ(OnlineWatch::degreesText(-0.04), "0\xC2\xB0");
    EXPECT_EQ(OnlineWatch::degreesText(12), "12\xC2\xB0");
    OnlineReading r;
    r.registration = "5800000403020141";
    EXPECT_EQ(OnlineWatch::displayName(r), r.registration);
    r.description = "Fridge";
    EXPECT_EQ(OnlineWatch::displayName(r), "Fridge");
}

} // namespace
