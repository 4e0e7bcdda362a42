// The virtual DS1921 driven byte by byte as a master would.

#include "emulators/sim_test_master.h"

#include "sim/sim_ds1921.h"

namespace fw::simtest {
namespace {

using namespace fw::ds1921;
using sim::Model;

struct Ds1921 : ::testing::Test {
    sim::SimNetwork net{testStart()};
    sim::SimLogger* lg = net.addLogger(Model::DS1921G);
    Master m{net};
    uint8_t mem(uint16_t a) const { return lg->memory()[a]; }
    uint32_t counter(uint16_t a) const { return mem(a) | mem(a + 1) << 8 | mem(a + 2) << 16; }
};

TEST_F(Ds1921, ReadMemoryWithCrcPerPageAndPlainRead) {
    lg->memoryForTest()[0x1000] = 0x42;
    bool ok = false;
    const Bytes page = m.readPage1921(*lg, 128, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(page[0], 0x42);
    // Reading on past the page: the second page's CRC covers its data only.
    m.select(*lg);
    m.xfer({0xA5, 0xF0, 0x0F}); // 0x0FF0: 16 bytes to the end of page 127, then page 128
    const Bytes first = m.reads(18);
    const Bytes second = m.reads(34);
    Bytes c1{0xA5, 0xF0, 0x0F};
    c1.insert(c1.end(), first.begin(), first.end());
    EXPECT_EQ(crc16(c1), Crc16Residue);
    EXPECT_EQ(crc16(second), Crc16Residue);
    EXPECT_EQ(second[0], 0x42);
    // Plain read memory: no CRC, data runs on across pages; reserved areas read 00h.
    m.select(*lg);
    m.xfer({0xF0, 0xFF, 0x0F});
    EXPECT_EQ(m.reads(2), (Bytes{0x00, 0x42}));
}

TEST_F(Ds1921, ScratchpadWriteReadCopyAndFlags) {
    m.select(*lg);
    m.xfer({0x0F, 0x25, 0x00, 'a', 'b', 'c'});
    m.select(*lg);
    // Read scratchpad: TA1, TA2, E/S, data from the target offset to the end, CRC.
    Bytes q(1 + 3 + 27 + 2, 0xFF);
    q[0] = 0xAA;
    const Bytes r = m.xfer(q);
    EXPECT_EQ(r[1], 0x25);
    EXPECT_EQ(r[2], 0x00);
    EXPECT_EQ(r[3], 0x07); // E/S: ending offset 7, AA and PF clear
    EXPECT_EQ(Bytes(r.begin() + 4, r.begin() + 7), (Bytes{'a', 'b', 'c'}));
    Bytes crcIn = r;
    crcIn[0] = 0xAA;
    EXPECT_EQ(crc16(crcIn), Crc16Residue);
    // A copy with the wrong E/S does nothing; the right one copies and answers 0xAA/0x55.
    m.select(*lg);
    EXPECT_EQ(m.xfer({0x55, 0x25, 0x00, 0x06, 0xFF}).back(), 0xFF);
    EXPECT_EQ(mem(0x25), 0);
    const uint8_t done = m.writeThroughScratchpad(*lg, 0x25, {'a', 'b', 'c'});
    EXPECT_TRUE(done == 0xAA || done == 0x55);
    EXPECT_EQ(mem(0x27), 'c');
    // AA set after the copy; a reset in the middle of a data byte sets PF.
    m.select(*lg);
    EXPECT_EQ(m.xfer({0xAA, 0xFF, 0xFF, 0xFF})[3], 0x87);
    m.select(*lg);
    m.xfer({0x0F, 0x40, 0x00, 0x11});
    m.link->touchBit(true);
    m.select(*lg);
    EXPECT_EQ(m.xfer({0xAA, 0xFF, 0xFF, 0xFF})[3], 0x20);
    // Writing a full scratchpad returns the CRC of command, address and data.
    m.select(*lg);
    Bytes w{0x0F, 0x00, 0x01};
    w.resize(3 + 32, 0x5A);
    m.xfer(w);
    Bytes withCrc = w;
    const Bytes crc = m.reads(2);
    withCrc.insert(withCrc.end(), crc.begin(), crc.end());
    EXPECT_EQ(crc16(withCrc), Crc16Residue);
}

TEST_F(Ds1921, ClearNeedsEmclrAndSetsMemclr) {
    lg->memoryForTest()[0x800] = 7; // histogram
    m.select(*lg);
    m.link->touchByte(0x3C);
    EXPECT_EQ(mem(0x800), 7) << "clear without EMCLR";
    EXPECT_EQ(m.writeThroughScratchpad(*lg, RegControl, {0x40}), 0xAA);
    m.select(*lg);
    EXPECT_EQ(m.link->touchByte(0x3C), 0x3C);
    EXPECT_EQ(mem(0x800), 0);
    EXPECT_TRUE(mem(RegStatus) & MEMCLR);
    EXPECT_FALSE(mem(RegControl) & EMCLR) << "EMCLR lasts one command";
}

// The whole mission cycle as the program writes it: clear, registers, rate, time passes.
TEST_F(Ds1921, MissionCycleInVirtualTime) {
    lg->profile().baseC = 5.0;
    lg->profile().excursions = {{0.5, 0.25, 9.0, std::nullopt}}; // 30..45 min: 9 degC
    lg->profile().origin = int64_t(testStart());
    ASSERT_EQ(m.writeThroughScratchpad(*lg, RegControl, {0x40}), 0xAA);
    m.select(*lg);
    m.link->touchByte(0x3C);
    // Clock 08:00:00 Tuesday 1 Dec 2026, no alarm, thresholds 2 and 8 degC.
    const Bytes regs{0x00, 0x00, 0x08, 0x03, 0x01, 0x12, 0x26, 0, 0, 0, 0x80, 84, 96};
    ASSERT_EQ(m.writeThroughScratchpad(*lg, 0x200, regs), 0xAA);
    ASSERT_EQ(m.writeThroughScratchpad(*lg, RegControl, {uint8_t(RO | THS), 0, 0, 0, 0, 0, 0}),
              0xAA);
    ASSERT_EQ(m.writeThroughScratchpad(*lg, RegRate, {5}), 0xAA); // 5 minutes: starts
    EXPECT_TRUE(mem(RegStatus) & MIP);
    EXPECT_FALSE(mem(RegStatus) & MEMCLR);

    net.advance(60 * 60 + 30); // 09:00:30 - samples at 08:01, 08:06, ..., 08:56
    EXPECT_EQ(counter(RegMissionCount), 12u);
    EXPECT_EQ(mem(RegMissionStamp), 0x01); // minute of the first sample
    EXPECT_EQ(mem(RegMissionStamp + 1), 0x08);
    EXPECT_EQ(mem(0x1000), 90);               // 5 degC
    EXPECT_EQ(mem(0x1000 + 6), 98);           // 08:31 in the excursion: 9 degC
    EXPECT_EQ(mem(0x800 + (90 >> 2) * 2), 9); // histogram bin of 5 degC
    EXPECT_EQ(mem(0x800 + (98 >> 2) * 2), 3);
    EXPECT_TRUE(mem(RegStatus) & THF);
    // High alarm stamp: began at sample 7, three samples long.
    EXPECT_EQ(Bytes(lg->memory().begin() + 0x250, lg->memory().begin() + 0x254),
              (Bytes{7, 0, 0, 3}));
    EXPECT_EQ(mem(0x200), 0x30); // the clock runs: 09:00:30
    EXPECT_EQ(mem(0x202), 0x09);
    // The temperature register holds the latest sample (08:56, 5 degC); a forced conversion
    // during the mission changes nothing.
    EXPECT_EQ(mem(RegTemperature), 90);
    lg->profile().baseC = 20.0;
    m.select(*lg);
    m.link->touchByte(0x44);
    EXPECT_EQ(mem(RegTemperature), 90);
    lg->profile().baseC = 5.0;

    // Clear during a mission does nothing without the control write (which would end it).
    m.select(*lg);
    m.link->touchByte(0x3C);
    EXPECT_TRUE(mem(RegStatus) & MIP);
    // Rollover: 2,100 samples later the log has wrapped.
    net.advance(2100.0 * 300);
    EXPECT_EQ(counter(RegMissionCount), 2112u);
    // Stop by writing MIP = 0 to the status register.
    EXPECT_EQ(m.writeThroughScratchpad(*lg, RegStatus, {0x00}), 0xAA);
    EXPECT_FALSE(mem(RegStatus) & MIP);
    net.advance(3600);
    EXPECT_EQ(counter(RegMissionCount), 2112u);
}

TEST_F(Ds1921, RegisterWriteDuringMissionEndsIt) {
    const int64_t now = int64_t(testStart());
    sim::MissionSetup ms;
    ms.start = now - 600;
    ms.rateSeconds = 60;
    ASSERT_EQ(lg->recordMission(ms, now), "");
    EXPECT_TRUE(lg->missionInProgress());
    EXPECT_EQ(counter(RegMissionCount), 11u);
    m.writeThroughScratchpad(*lg, RegLow, {10});
    EXPECT_FALSE(lg->missionInProgress());
    EXPECT_EQ(mem(RegLow), 10);
}

TEST_F(Ds1921, ConvertTemperatureAndCountsPerModel) {
    lg->profile().baseC = 21.5;
    const uint32_t before = counter(RegDeviceCount);
    m.select(*lg);
    EXPECT_EQ(m.link->touchByte(0x44), 0x44);
    EXPECT_EQ(mem(RegTemperature), 123);
    EXPECT_EQ(counter(RegDeviceCount), before + 1);

    struct Case {
        Model model;
        double c;
        int count;
    } cases[] = {{Model::DS1921G, -40, 0},      {Model::DS1921G, -55, 0},
                 {Model::DS1921G, 85, 0xFA},    {Model::DS1921G, 99, 0xFA},
                 {Model::DS1921G, 0.5, 81},     {Model::DS1921H, 14.5, 0},
                 {Model::DS1921H, 46.375, 255}, {Model::DS1921H, 37, 180},
                 {Model::DS1921Z, -5.5, 0},     {Model::DS1921Z, 4.0, 76}};
    for (const auto& c : cases) {
        sim::SimDs1921 d(c.model, sim::SimLogger::makeRom(c.model, 1));
        EXPECT_EQ(d.countFor(c.c), c.count) << sim::modelName(c.model) << " " << c.c;
    }
}

TEST_F(Ds1921, TwelveHourClockAndTimerAlarm) {
    // 11:59:50 PM in 12-hour mode, Sunday 6 Dec 2026; alarm when the seconds read 05.
    const Bytes regs{0x50, 0x59, 0x71, 0x01, 0x06, 0x12, 0x26, 0x05, 0x80, 0x80, 0x80};
    ASSERT_EQ(m.writeThroughScratchpad(*lg, 0x200, regs), 0xAA);
    EXPECT_FALSE(mem(RegStatus) & TAF);
    net.advance(12);
    EXPECT_EQ(mem(0x200), 0x02);
    EXPECT_EQ(mem(0x202), 0x52); // 12 AM, still in 12-hour mode
    EXPECT_EQ(mem(0x203), 0x02); // the day of week counts on
    EXPECT_EQ(mem(0x204), 0x07);
    EXPECT_FALSE(mem(RegStatus) & TAF);
    net.advance(5);
    EXPECT_TRUE(mem(RegStatus) & TAF);
}

} // namespace
} // namespace fw::simtest
