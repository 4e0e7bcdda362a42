// The virtual DS1922/DS1923 driven byte by byte as a master would.

#include "emulators/sim_test_master.h"

#include "sim/sim_ds1922.h"

namespace fw::simtest {
namespace {

using namespace fw::ds1922;
using sim::Model;

struct Ds1922 : ::testing::Test {
    sim::SimNetwork net{testStart()};
    sim::SimLogger* lg = net.addLogger(Model::DS1922L);
    Master m{net};
    uint8_t mem(uint16_t a) const { return lg->memory()[a]; }
    uint32_t counter(uint16_t a) const { return mem(a) | mem(a + 1) << 8 | mem(a + 2) << 16; }
    // The program's clear sequence: 0 to the RTC control register, then clear memory.
    void clear() {
        ASSERT_EQ(m.writeThroughScratchpad(*lg, RegRtcControl, {0x00}), 0x55);
        m.passwordCommand(*lg, 0x96);
    }
    // A 32-byte register page write as the program sends it: clock, rate, thresholds, ...
    void writeMissionRegisters(uint8_t missionControl, uint8_t rateLo, uint8_t rtcControl,
                               uint8_t tempAlarmEnable = 0x02, uint8_t high = 98) {
        Bytes r(32, 0);
        r[0] = 0x00;
        r[1] = 0x00;
        r[2] = 0x08;
        r[3] = 0x01;
        r[4] = 0x12;
        r[5] = 0x26;
        r[6] = rateLo;
        r[8] = 82; // 0 degC
        r[9] = high;
        r[0x10] = tempAlarmEnable;
        r[0x12] = rtcControl;
        r[0x13] = missionControl;
        ASSERT_EQ(m.writeThroughScratchpad(*lg, 0x200, r), 0x55);
    }
};

TEST_F(Ds1922, ReadMemoryWithPasswordAndCrc) {
    bool ok = false;
    const Bytes p17 = m.readPage1922(*lg, 17, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p17[6], 0x40);    // device configuration: DS1922L
    EXPECT_EQ(p17[8], 0x00);    // passwords read 00h
    EXPECT_EQ(p17[0x18], 0xFF); // reserved reads FFh
    const Bytes p16 = m.readPage1922(*lg, 16, &ok);
    EXPECT_EQ(p16[0x15] & 0xC0, 0xC0); // general status bits 7 and 6 read 1
    // With passwords enabled a wrong password gets nothing but 1s.
    ASSERT_EQ(m.writeThroughScratchpad(*lg, RegPasswordControl,
                                       {0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9}),
              0x55);
    m.readPage1922(*lg, 0, &ok);
    EXPECT_FALSE(ok);
    m.select(*lg);
    Bytes b{0x69, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
    b.resize(b.size() + 34, 0xFF);
    b = m.xfer(b);
    Bytes crcIn{0x69, 0x00, 0x00};
    crcIn.insert(crcIn.end(), b.begin() + 11, b.end());
    EXPECT_EQ(crc16(crcIn), Crc16Residue) << "the read password opens it";
}

TEST_F(Ds1922, ClearIsRefusedDuringAMissionAndSetsMemclrOtherwise) {
    clear();
    EXPECT_TRUE(mem(RegGeneralStatus) & MEMCLR);
    EXPECT_FALSE(lg->oscillatorRunning()) << "the clear sequence stops the clock";
    writeMissionRegisters(ETL, 10, EOSC);
    EXPECT_TRUE(lg->oscillatorRunning());
    m.passwordCommand(*lg, 0xCC);
    ASSERT_TRUE(mem(RegGeneralStatus) & MIP);
    EXPECT_FALSE(mem(RegGeneralStatus) & MEMCLR);
    net.advance(3600);
    m.passwordCommand(*lg, 0x96);
    EXPECT_FALSE(mem(RegGeneralStatus) & MEMCLR);
    EXPECT_TRUE(mem(RegGeneralStatus) & MIP);
    EXPECT_GT(counter(RegMissionCount), 0u);
    // The register pages are write-protected during the mission: the copy fails.
    EXPECT_EQ(m.writeThroughScratchpad(*lg, RegTempHigh, {0x10}), 0xFF);
    EXPECT_EQ(m.writeThroughScratchpad(*lg, 0x40, {0x10}), 0x55) << "user memory stays writable";
}

TEST_F(Ds1922, PasswordCommandsActOnlyWithTheirDummyByte) {
    clear();
    writeMissionRegisters(ETL, 10, EOSC);
    m.passwordCommand(*lg, 0xCC, 9);
    EXPECT_FALSE(mem(RegGeneralStatus) & MIP) << "9-byte start is ignored";
    m.passwordCommand(*lg, 0xCC, 10);
    EXPECT_TRUE(mem(RegGeneralStatus) & MIP);
    m.passwordCommand(*lg, 0x33, 9);
    EXPECT_TRUE(mem(RegGeneralStatus) & MIP) << "9-byte stop is ignored";
    m.passwordCommand(*lg, 0x33, 10);
    EXPECT_FALSE(mem(RegGeneralStatus) & MIP);
    // A start needs a cleared memory.
    m.passwordCommand(*lg, 0xCC, 10);
    EXPECT_FALSE(mem(RegGeneralStatus) & MIP);
}

TEST_F(Ds1922, ForcedConversionIs55WithFF) {
    lg->profile().baseC = 25.0;
    const uint32_t before = counter(RegDeviceCount);
    m.select(*lg);
    EXPECT_EQ(m.link->touchByte(0x44), 0x44); // the DS1921's command: nothing happens
    EXPECT_EQ(counter(RegDeviceCount), before);
    m.select(*lg);
    m.xfer({0x55, 0xFF});
    EXPECT_EQ(counter(RegDeviceCount), before + 1);
    EXPECT_EQ(mem(RegLatestTemp + 1), 132); // (25 + 41) * 2
    EXPECT_EQ(mem(RegLatestTemp), 0x00);
    // With the oscillator stopped a conversion leaves the logger unusable.
    ASSERT_EQ(m.writeThroughScratchpad(*lg, RegRtcControl, {0x00}), 0x55);
    m.select(*lg);
    m.xfer({0x55, 0xFF});
    EXPECT_TRUE(lg->unusable());
    EXPECT_EQ(m.writeThroughScratchpad(*lg, RegRtcControl, {EOSC}), 0xFF);
}

TEST_F(Ds1922, MissionCycle16BitWithRolloverAndAlarm) {
    lg->profile().baseC = 4.0;
    lg->profile().origin = int64_t(testStart());
    lg->profile().excursions = {{1.0, 0.5, 50.5, std::nullopt}};
    clear();
    writeMissionRegisters(ETL | TLFS | RO, 10, EOSC); // 10 minutes, 16-bit samples
    m.passwordCommand(*lg, 0xCC);
    net.advance(2 * 3600 + 60); // samples at 08:00, 08:10, ..., 10:00
    EXPECT_EQ(counter(RegMissionCount), 13u);
    EXPECT_EQ(
        Bytes(lg->memory().begin() + RegMissionStamp, lg->memory().begin() + RegMissionStamp + 6),
        (Bytes{0x00, 0x00, 0x08, 0x01, 0x12, 0x26}));
    // 4 degC = 11-bit count 720: high byte 90, low byte 0; 50.5 degC = 1464: 183, 0x00.
    EXPECT_EQ(mem(Log), 90);
    EXPECT_EQ(mem(Log + 1), 0x00);
    EXPECT_EQ(mem(Log + 6 * 2), 183);
    EXPECT_TRUE(mem(RegAlarmStatus) & THF);
    EXPECT_FALSE(mem(RegAlarmStatus) & TLF) << "low alarm not enabled";
    // 4,096 two-byte samples fill the log; with rollover sample 4,100 lands in slot 3.
    net.advance(4090.0 * 600);
    EXPECT_EQ(counter(RegMissionCount), 4103u);
    m.passwordCommand(*lg, 0x33);
    EXPECT_FALSE(mem(RegGeneralStatus) & MIP);
}

TEST_F(Ds1922, StartOnTemperatureAlarm) {
    lg->profile().baseC = 20.0;
    lg->profile().origin = int64_t(testStart());
    lg->profile().excursions = {{1.0, 10, 35.0, std::nullopt}};
    clear();
    writeMissionRegisters(ETL | SUTA, 10, EOSC, 0x02, 2 * (30 + 41));
    m.passwordCommand(*lg, 0xCC);
    EXPECT_TRUE(mem(RegGeneralStatus) & WFTA);
    net.advance(3000);
    EXPECT_TRUE(mem(RegGeneralStatus) & WFTA);
    EXPECT_EQ(counter(RegMissionCount), 0u);
    net.advance(1200); // 09:00 alarm sample starts the log (not counted), 09:10 counted
    EXPECT_FALSE(mem(RegGeneralStatus) & WFTA);
    EXPECT_EQ(counter(RegMissionCount), 1u);
    EXPECT_EQ(mem(Log), 152);
    EXPECT_EQ(mem(Log + 1), 152);
    EXPECT_EQ(mem(RegMissionStamp + 2), 0x09);
}

TEST_F(Ds1922, Ds1923HumidityLayout) {
    sim::SimLogger* h = net.addLogger(Model::DS1923);
    auto* d = static_cast<sim::SimDs1922*>(h);
    const int64_t now = int64_t(testStart());
    sim::MissionSetup ms;
    ms.start = now - 3600;
    ms.rateSeconds = 600;
    ms.highResolution = true; // 2-byte temperature, 1-byte humidity: 2,560 each
    ms.temperaturesC = {20, 21};
    ms.humiditiesRh = {50, 75};
    ms.humidityHighRh = 70;
    ASSERT_EQ(h->recordMission(ms, now), "");
    EXPECT_EQ(d->capacity(), 2560);
    EXPECT_EQ(d->humidityOffset(), 5120);
    const auto mem = h->memory();
    EXPECT_EQ(mem[RegConfiguration], 0x20);
    EXPECT_EQ(mem[Log + 2], (21 + 41) * 2);
    const int h75 = d->humidityCount12For(75);
    EXPECT_EQ(mem[Log + 5120 + 1], h75 >> 4);
    EXPECT_TRUE(mem[RegAlarmStatus] & HHF);
    EXPECT_EQ(mem[RegMissionCount], 7); // 07:00 .. 08:00
    // The humidity formula the program uses gives back about 75 %RH.
    const double v = (h75 >> 4);
    EXPECT_NEAR(((v * 5.02 / 256) - 0.958) / 0.0307, 75, 0.7);
}

} // namespace
} // namespace fw::simtest
