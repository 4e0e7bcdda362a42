// The DS2490 port driver against the emulated adapter behind the USB transport interface:
// command encoding, reset, bytes and blocks, search, overdrive, short reads, stalls and an
// adapter that stops answering.

#include "emulators/ds2490_emulator.h"
#include "emulators/ds24xx_scripted_bus.h"
#include "onewire/ds2490_link.h"
#include "onewire/ds2490_protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace fw::onewire {
namespace {

using test::Rom;
using test::ScriptedBus;
using test::ThreeRoms;
using Call = Ds2490Emulator::ControlCall;

// The emulator is owned by the link (through the transport pointer); the test keeps a view.
struct Rig {
    explicit Rig(std::vector<Rom> roms = ThreeRoms) : bus(std::move(roms)) {
        auto e = std::make_unique<Ds2490Emulator>(bus);
        emu = e.get();
        link = std::make_unique<Ds2490Link>(std::move(e));
    }
    ScriptedBus bus;
    Ds2490Emulator* emu = nullptr;
    std::unique_ptr<Ds2490Link> link;
};

TEST(Ds2490Link, EncodesEachOperationAsTheAdapterExpects) {
    Rig rig;
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    ASSERT_FALSE(rig.emu->calls().empty());
    EXPECT_EQ(rig.emu->calls().front(), (Call{0x00, 0x0000, 0})); // reset device
    EXPECT_EQ(rig.emu->calls().back(), (Call{0x02, 0x0002, 1}));  // flexible speed
    EXPECT_EQ(rig.emu->speedCode(), 1);

    struct Case {
        const char* what;
        std::function<void(Ds2490Link&)> op;
        Call expected;
    };
    std::vector<uint8_t> ten(10, 0xFF);
    const Case cases[] = {
        {"reset", [](Ds2490Link& l) { l.reset(); }, {0x01, 0x084B, 1}},
        {"byte", [](Ds2490Link& l) { l.touchByte(0xA5); }, {0x01, 0x0053, 0xA5}},
        {"bit 1", [](Ds2490Link& l) { l.touchBit(true); }, {0x01, 0x0029, 0}},
        {"bit 0", [](Ds2490Link& l) { l.touchBit(false); }, {0x01, 0x0021, 0}},
        {"block", [&](Ds2490Link& l) { l.block(ten); }, {0x01, 0x0875, 10}},
        {"overdrive", [](Ds2490Link& l) { l.setSpeed(Speed::Overdrive); }, {0x02, 0x0002, 2}},
        {"standard", [](Ds2490Link& l) { l.setSpeed(Speed::Standard); }, {0x02, 0x0002, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.emu->clearCalls();
        c.op(*rig.link);
        ASSERT_EQ(rig.emu->calls().size(), 1u);
        EXPECT_EQ(rig.emu->calls()[0], c.expected);
    }
}

TEST(Ds2490Link, ResetBytesAndBlocksWithShortBulkReads) {
    for (const int packet : {0, 1, 7}) {
        SCOPED_TRACE(packet);
        Rig rig;
        rig.emu->faults().maxBulkInPacket = packet;
        ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
        EXPECT_EQ(rig.link->reset(), ResetResult::Presence);
        EXPECT_EQ(rig.link->touchByte(0x3C), 0x3C);
        EXPECT_EQ(rig.link->touchBit(true), 1);

        std::vector<uint8_t> out(150);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint8_t>(i * 5 + 1);
        out[70] = 0xFF;
        rig.bus.script = {0x42};
        rig.bus.written.clear();
        std::vector<uint8_t> io = out;
        ASSERT_EQ(rig.link->block(io), 150);
        EXPECT_EQ(rig.bus.written, out);
        auto expected = out;
        expected[70] = 0x42;
        EXPECT_EQ(io, expected);
        EXPECT_EQ(rig.emu->pendingIn(), 0u);
    }
    Rig empty(std::vector<Rom>{});
    ASSERT_EQ(empty.link->open(), UsbLinkResult::Ok);
    EXPECT_EQ(empty.link->reset(), ResetResult::NoPresence);
    EXPECT_EQ(empty.link->reset(), ResetResult::NoPresence); // no result left over
}

TEST(Ds2490Link, SearchFindsEveryDeviceByCommandAndByTriplets) {
    Rig rig;
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    const std::set<Rom> expected(ThreeRoms.begin(), ThreeRoms.end());

    std::set<Rom> found;
    Rom preferred{};
    for (int pass = 0; pass < 5; ++pass) {
        Rom rom{}, disc{};
        ASSERT_EQ(rig.link->searchRom(preferred, rom, disc), UsbLinkResult::Ok);
        found.insert(rom);
        int next = -1;
        for (int n = 63; n >= 0 && next < 0; --n)
            if (((disc[n / 8] >> (n % 8)) & 1) && !((rom[n / 8] >> (n % 8)) & 1)) next = n;
        if (next < 0) break;
        preferred = rom;
        preferred[next / 8] |= uint8_t(1 << (next % 8));
        for (int n = next + 1; n < 64; ++n)
            preferred[n / 8] &= uint8_t(~(1 << (n % 8)));
    }
    EXPECT_EQ(found, expected);

    // Bit by bit through the generic triplet (bit I/O commands), always taking the 0 branch.
    ASSERT_EQ(rig.link->reset(), ResetResult::Presence);
    ASSERT_EQ(rig.link->touchByte(0xF0), 0xF0);
    Rom rom{};
    for (int n = 0; n < 64; ++n) {
        const TripletResult t = rig.link->triplet(false);
        ASSERT_TRUE(t.ok);
        if (t.direction) rom[n / 8] |= uint8_t(1 << (n % 8));
    }
    EXPECT_EQ(rom, ThreeRoms[1]);

    Rig empty(std::vector<Rom>{});
    ASSERT_EQ(empty.link->open(), UsbLinkResult::Ok);
    Rom r{}, d{};
    EXPECT_EQ(empty.link->searchRom(Rom{}, r, d), UsbLinkResult::NoDevice);
}

TEST(Ds2490Link, OverdriveAppliesToTheFollowingBusTraffic) {
    Rig rig;
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    ASSERT_EQ(rig.link->reset(), ResetResult::Presence);
    ASSERT_EQ(rig.link->touchByte(0x3C), 0x3C);
    ASSERT_TRUE(rig.link->setSpeed(Speed::Overdrive));
    ASSERT_EQ(rig.link->reset(), ResetResult::Presence);
    ASSERT_EQ(rig.link->touchByte(0x55), 0x55);
    EXPECT_EQ(rig.bus.byteSpeeds.front(), Speed::Standard);
    EXPECT_EQ(rig.bus.byteSpeeds.back(), Speed::Overdrive);
    EXPECT_EQ(rig.bus.resetSpeeds.back(), Speed::Overdrive);
    EXPECT_EQ(rig.link->speed(), Speed::Overdrive);
}

TEST(Ds2490Link, AStallFailsTheOperationAndLeavesNoStaleBytes) {
    Rig rig;
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    // Second bulk read stalls: the block's answer is lost halfway.
    rig.emu->faults().maxBulkInPacket = 20;
    rig.emu->faults().stallBulkInAt = 2;
    std::vector<uint8_t> io(40, 0x11);
    EXPECT_EQ(rig.link->block(io), 0);
    EXPECT_NE(rig.link->lastError(), UsbLinkResult::Ok);
    EXPECT_EQ(rig.emu->pendingIn(), 0u); // the adapter was reset, its FIFO emptied
    // The next operations read their own answers, not the leftovers of the failed block.
    EXPECT_EQ(rig.link->touchByte(0x99), 0x99);
    std::vector<uint8_t> again(40, 0x22);
    EXPECT_EQ(rig.link->block(again), 40);
    EXPECT_EQ(again, std::vector<uint8_t>(40, 0x22));
    EXPECT_EQ(rig.link->lastError(), UsbLinkResult::Ok);
    EXPECT_EQ(rig.link->speed(), Speed::Standard);
    EXPECT_EQ(rig.emu->speedCode(), 1); // modes written again after the reset
}

TEST(Ds2490Link, OpenSelectsTheFastSettingAndClearsStaleHalts) {
    Rig rig;
    rig.emu->haltEndpoints(); // left so by an earlier program
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    EXPECT_EQ(rig.emu->altSetting(), 3);
    EXPECT_EQ(rig.link->reset(), ResetResult::Presence);
    EXPECT_EQ(rig.link->touchByte(0x5A), 0x5A);

    Rig refused;
    refused.emu->faults().refuseAltSetting = true;
    EXPECT_EQ(refused.link->open(), UsbLinkResult::AltSettingRefused);
}

TEST(Ds2490Link, SearchResetsTheBusAndTakesEightBytesForTheLastDevice) {
    // One logger on the reader, the usual case: the adapter returns its ROM alone.
    Rig rig(std::vector<Rom>{ThreeRoms[0]});
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    rig.emu->clearCalls();
    Rom rom{}, disc{};
    disc.fill(0xEE);
    ASSERT_EQ(rig.link->searchRom(Rom{}, rom, disc), UsbLinkResult::Ok);
    EXPECT_EQ(rom, ThreeRoms[0]);
    EXPECT_EQ(disc, Rom{});
    EXPECT_EQ(rig.emu->pendingIn(), 0u);
    ASSERT_FALSE(rig.emu->calls().empty());
    EXPECT_TRUE(rig.emu->calls().back().value & 0x0100) << "no 1-Wire reset before the search";

    // The same search right after other bus traffic finds the device again.
    EXPECT_EQ(rig.link->touchByte(0x33), 0x33);
    ASSERT_EQ(rig.link->searchRom(Rom{}, rom, disc), UsbLinkResult::Ok);
    EXPECT_EQ(rom, ThreeRoms[0]);
}

TEST(Ds2490Link, ADiscardedCommandIsSentAgainOnceAfterADeviceReset) {
    Rig rig;
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    const int resets = rig.emu->deviceResets();
    rig.emu->faults().discardCommands = 1;
    EXPECT_EQ(rig.link->touchByte(0xA5), 0xA5);
    EXPECT_EQ(rig.emu->deviceResets(), resets + 1);

    // A block's data goes out again with the repeated command.
    rig.emu->faults().discardCommands = 1;
    std::vector<uint8_t> out(40);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(i + 1);
    rig.bus.written.clear();
    std::vector<uint8_t> io = out;
    ASSERT_EQ(rig.link->block(io), 40);
    EXPECT_EQ(io, out);
    EXPECT_EQ(rig.bus.written, out);

    // Dropped twice: a failure, never an answer that was not read.
    rig.emu->faults().discardCommands = 2;
    EXPECT_EQ(rig.link->touchByte(0x11), -1);
    EXPECT_NE(rig.link->lastError(), UsbLinkResult::Ok);
    EXPECT_EQ(rig.link->touchByte(0x22), 0x22);
}

TEST(Ds2490Link, AShortedBusIsReportedAsShort) {
    Rig rig;
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    rig.emu->faults().shortedBus = true;
    EXPECT_EQ(rig.link->reset(), ResetResult::Short);
    EXPECT_EQ(rig.link->touchByte(0x33), -1);
    EXPECT_EQ(rig.link->lastError(), UsbLinkResult::BusShorted);
    std::vector<uint8_t> io(8, 0xFF);
    EXPECT_EQ(rig.link->block(io), 0);
    EXPECT_EQ(rig.link->lastError(), UsbLinkResult::BusShorted);

    rig.emu->faults().shortedBus = false; // the short is cleared
    EXPECT_EQ(rig.link->reset(), ResetResult::Presence);
    EXPECT_EQ(rig.link->touchByte(0x33), 0x33);
}

// Counted in the emulated adapter's own time (its polling interval and time-outs), which is
// what a real adapter would make the driver wait.
TEST(Ds2490Link, AnAdapterThatStopsAnsweringFailsWithinTwoSeconds) {
    for (const bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "unplugged" : "never idle");
        Rig rig;
        ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
        if (unplug)
            rig.emu->faults().unplugged = true;
        else
            rig.emu->faults().neverIdle = true;
        const auto t0 = rig.emu->elapsed();
        EXPECT_EQ(rig.link->reset(), ResetResult::Failed);
        EXPECT_EQ(rig.link->touchByte(0x33), -1);
        std::vector<uint8_t> io(8, 0xFF);
        EXPECT_EQ(rig.link->block(io), 0);
        EXPECT_LT(rig.emu->elapsed() - t0, std::chrono::seconds(2));
        EXPECT_NE(rig.link->lastError(), UsbLinkResult::Ok);
        if (!unplug) {
            EXPECT_GT(rig.emu->elapsed() - t0, std::chrono::milliseconds(0));
        }
    }
}

// A command the adapter takes long over: while it answers its status reads it is waited for,
// well past half a second, and the answers are the bus's own.
TEST(Ds2490Link, ABusyAdapterThatKeepsAnsweringIsWaitedFor) {
    for (const int busyMs : {700, 1400}) {
        SCOPED_TRACE(busyMs);
        Rig rig;
        ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
        rig.emu->faults().busyMs = busyMs;
        const auto t0 = rig.emu->elapsed();
        EXPECT_EQ(rig.link->reset(), ResetResult::Presence);
        EXPECT_EQ(rig.link->touchByte(0x5A), 0x5A);
        std::vector<uint8_t> io = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(rig.link->block(io), 8);
        EXPECT_EQ(io, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(rig.link->lastError(), UsbLinkResult::Ok);
        EXPECT_GE(rig.emu->elapsed() - t0, std::chrono::milliseconds(3 * busyMs));
        EXPECT_EQ(rig.emu->deviceResets(), 1); // the one at open: no recovery was needed
    }
}

// A status read that times out ends the wait at once, in open and in a command, instead of
// polling on to the busy limit; once the adapter answers again it is used again.
TEST(Ds2490Link, AStatusReadThatTimesOutFailsAtOnce) {
    {
        Rig rig;
        rig.emu->faults().statusTimesOut = true;
        EXPECT_EQ(rig.link->open(), UsbLinkResult::NoAnswer);
        EXPECT_LE(rig.emu->elapsed(), std::chrono::milliseconds(600));
    }
    Rig rig;
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    rig.emu->faults().statusTimesOut = true;
    auto t0 = rig.emu->elapsed();
    EXPECT_EQ(rig.link->touchByte(0x33), -1);
    EXPECT_EQ(rig.link->lastError(), UsbLinkResult::NoAnswer);
    EXPECT_LE(rig.emu->elapsed() - t0, std::chrono::milliseconds(600));
    t0 = rig.emu->elapsed();
    std::vector<uint8_t> io(8, 0xFF);
    EXPECT_EQ(rig.link->block(io), 0);
    EXPECT_LE(rig.emu->elapsed() - t0, std::chrono::milliseconds(600));

    rig.emu->faults().statusTimesOut = false;
    EXPECT_EQ(rig.link->touchByte(0x33), 0x33);
    EXPECT_EQ(rig.link->lastError(), UsbLinkResult::Ok);
}

// Still busy past the limit and again after a device reset: the adapter is hung, the
// operation fails after the limit and nothing more is asked of it.
TEST(Ds2490Link, AnAdapterStillBusyAfterAResetIsNotAskedAgain) {
    Rig rig;
    ASSERT_EQ(rig.link->open(), UsbLinkResult::Ok);
    rig.emu->faults().neverIdle = true;
    const auto t0 = rig.emu->elapsed();
    EXPECT_EQ(rig.link->touchByte(0x33), -1);
    EXPECT_GE(rig.emu->elapsed() - t0, std::chrono::milliseconds(1000));
    EXPECT_TRUE(rig.link->stoppedAnswering());
    const long transfers = rig.emu->transfers();
    EXPECT_EQ(rig.link->reset(), ResetResult::Failed);
    EXPECT_EQ(rig.emu->transfers(), transfers);
    EXPECT_EQ(rig.link->lastError(), UsbLinkResult::NoAnswer);
}

} // namespace
} // namespace fw::onewire
