// The simulated bus at the ROM level: presence, search, match/skip, overdrive, timing.

#include "emulators/sim_test_master.h"

#include "sim/sim_ds1921.h"

#include <algorithm>
#include <set>

namespace fw::simtest {
namespace {

using sim::Model;

TEST(SimBus, SearchFindsEveryLoggerAndOnlyThoseOnTheBus) {
    sim::SimNetwork net(testStart());
    std::set<Rom> expected;
    for (Model m : {Model::DS1921G, Model::DS1921H, Model::DS1922L, Model::DS1923, Model::DS1922E,
                    Model::DS1921Z, Model::DS1922T})
        expected.insert(net.addLogger(m)->rom());
    Master master{net};
    const auto found = master.search();
    EXPECT_EQ(std::set<Rom>(found.begin(), found.end()), expected);
    for (const Rom& r : found) {
        EXPECT_EQ(crc8(r), 0) << "registration CRC";
        EXPECT_TRUE(r[0] == 0x21 || r[0] == 0x41);
    }

    // Taken off the reader: no longer found; the last one gone: no presence.
    const std::string gone = net.loggerAt(2).registrationText();
    net.setOnBus(gone, false);
    EXPECT_EQ(master.search().size(), expected.size() - 1);
    for (const auto& r : net.registrations())
        net.setOnBus(r, false);
    EXPECT_FALSE(master.reset());
    EXPECT_TRUE(master.search().empty());
}

TEST(SimBus, MatchRomSelectsOneLoggerSkipRomAll) {
    sim::SimNetwork net(testStart());
    auto* a = net.addLogger(Model::DS1921G);
    auto* b = net.addLogger(Model::DS1921G);
    a->writeDescription("first");
    b->writeDescription("second");
    Master m{net};
    EXPECT_EQ(m.readPage1921(*a, 0)[0], 'f');
    EXPECT_EQ(m.readPage1921(*b, 0)[0], 's');

    // A ROM that is on nobody's bus selects nobody: the line stays high.
    Rom other = a->rom();
    other[3] ^= 0x40;
    m.reset();
    Bytes sel{0x55};
    sel.insert(sel.end(), other.begin(), other.end());
    m.xfer(sel);
    EXPECT_EQ(m.xfer({0xF0, 0x00, 0x00, 0xFF, 0xFF}), (Bytes{0xF0, 0x00, 0x00, 0xFF, 0xFF}));

    // Read ROM with one logger on the bus.
    net.setOnBus(b->registrationText(), false);
    m.reset();
    m.link->touchByte(0x33);
    const Bytes rom = m.reads(8);
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), a->rom().begin()));
    // Skip ROM reaches it too (memory reads are plain ANDs of all talkers).
    m.skip();
    m.xfer({0xF0, 0x00, 0x00});
    EXPECT_EQ(m.reads(1)[0], 'f');
}

TEST(SimBus, OverdriveSkipAndMatchAndTheWayBack) {
    sim::SimNetwork net(testStart());
    auto* a = net.addLogger(Model::DS1922L);
    a->writeDescription("od");
    Master m{net};

    // Overdrive skip: the logger talks at overdrive from the next slot on.
    m.reset();
    m.link->touchByte(0x3C);
    EXPECT_TRUE(a->overdrive());
    m.link->setSpeed(onewire::Speed::Overdrive);
    EXPECT_EQ(m.readPage1922(*a, 0)[1], 'd'); // overdrive reset + match at overdrive
    // A standard-speed master no longer reaches it until a standard reset.
    m.link->setSpeed(onewire::Speed::Standard);
    EXPECT_TRUE(m.reset());
    EXPECT_FALSE(a->overdrive());

    // Overdrive match: command at standard speed, ROM and the rest at overdrive.
    m.reset();
    m.link->touchByte(0x69);
    m.link->setSpeed(onewire::Speed::Overdrive);
    m.xfer(Bytes(a->rom().begin(), a->rom().end()));
    Bytes rd{0x69, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(m.xfer(rd)[12], 'd');
    // A standard-speed logger does not answer an overdrive reset.
    auto* b = net.addLogger(Model::DS1921G);
    m.link->setSpeed(onewire::Speed::Overdrive);
    net.setOnBus(a->registrationText(), false);
    EXPECT_FALSE(m.reset());
    (void)b;
}

TEST(SimBus, ConditionalSearchFindsOnlyAlarmedLoggers) {
    sim::SimNetwork net(testStart());
    auto* quiet = net.addLogger(Model::DS1922L);
    auto* hot = net.addLogger(Model::DS1922L);
    auto* hot1921 = net.addLogger(Model::DS1921G);
    const int64_t now = int64_t(testStart());
    sim::MissionSetup m;
    m.start = now - 3600;
    m.rateSeconds = 600;
    m.highLimitC = 8;
    m.temperaturesC = {4, 4, 4, 4, 4, 4, 4};
    quiet->recordMission(m, now);
    m.temperaturesC = {4, 9, 4, 4, 4, 4, 4};
    hot->recordMission(m, now);
    hot1921->recordMission(m, now);
    Master master{net};
    const auto found = master.search(0xEC);
    EXPECT_EQ(std::set<Rom>(found.begin(), found.end()),
              (std::set<Rom>{hot->rom(), hot1921->rom()}));
}

TEST(SimBus, BusTimeOfAKnownTransactionAtBothSpeeds) {
    sim::SimNetwork net(testStart());
    auto* lg = net.addLogger(Model::DS1922L);
    Master m{net};
    // Reset + match ROM (9 bytes) + 0x69 page read (45 bytes): 54 bytes = 432 slots.
    net.clearBusTime();
    m.readPage1922(*lg, 16);
    EXPECT_EQ(net.busStats().resets, 1);
    EXPECT_EQ(net.busStats().timeSlots, 54 * 8);
    EXPECT_DOUBLE_EQ(net.busTimeMicros(), 960 + 54 * 8 * 70.0);

    // At overdrive every slot depends on the bit: count the zeros written.
    m.reset();
    m.link->touchByte(0x3C);
    m.link->setSpeed(onewire::Speed::Overdrive);
    net.clearBusTime();
    m.reset();
    m.link->touchByte(0xCC); // 0b11001100: four ones, four zeros
    EXPECT_DOUBLE_EQ(net.busTimeMicros(), 121 + 4 * 9.0 + 4 * 10.0);
}

TEST(SimBus, ShortBlockAndVanishingLogger) {
    sim::SimNetwork net(testStart());
    auto* lg = net.addLogger(Model::DS1921G);
    Master m{net};
    net.faults().shortBlockEvery = 2;
    Bytes b(10, 0xFF);
    EXPECT_EQ(m.link->block(b), 10);
    EXPECT_EQ(m.link->block(b), 5);
    net.faults().shortBlockEvery = 0;

    // Gone halfway through the third page read, and no presence afterwards.
    lg->faults().vanishAfterReads = 2;
    bool ok = false;
    m.readPage1921(*lg, 0, &ok);
    EXPECT_TRUE(ok);
    m.readPage1921(*lg, 1, &ok);
    EXPECT_TRUE(ok);
    const Bytes third = m.readPage1921(*lg, 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(third[15], 0x00);
    EXPECT_EQ(third[16], 0xFF);
    EXPECT_FALSE(m.reset());
    lg->revive();
    EXPECT_TRUE(m.reset());
}

} // namespace
} // namespace fw::simtest
