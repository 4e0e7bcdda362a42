// The DS2480B port driver against the emulated adapter on a pseudo-terminal, over a small
// scripted bus: the adapter protocol itself (calibration, bit rates, escaping, search
// accelerator, speed, time-outs). The end-to-end tests on the simulated network are in
// ds2480b_network_test.cpp.

#include "emulators/ds2480b_emulator.h"
#include "emulators/ds24xx_scripted_bus.h"
#include "emulators/pty_line.h"
#include "onewire/ds2480b_link.h"
#include "onewire/serial_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <set>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace fw::onewire {
namespace {

using test::Rom;
using test::ScriptedBus;

using test::ThreeRoms;

struct Rig {
    explicit Rig(std::vector<Rom> roms = ThreeRoms, Ds2480bEmulator::Options eo = {},
                 Ds2480bLink::Options lo = {})
        : bus(std::move(roms)), emu(bus, eo), link(lo) {
        EXPECT_TRUE(emu.start());
        link.port().setBreakObserver(emu.breakObserver());
    }
    ScriptedBus bus;
    Ds2480bEmulator emu;
    Ds2480bLink link;
};

// Full Search ROM through the accelerator, as the 1-Wire layer would run it.
std::set<Rom> searchAll(Ds2480bLink& link, std::vector<Speed>* speeds = nullptr) {
    std::set<Rom> found;
    Rom preferred{};
    int lastDiscrepancy = -1;
    for (int pass = 0; pass < 10; ++pass) {
        Rom rom{}, disc{};
        if (link.searchPass(preferred, rom, disc) != SerialLinkResult::Ok) break;
        if (speeds) speeds->push_back(link.speed());
        found.insert(rom);
        // Highest discrepancy where we went 0: take 1 there next time.
        int next = -1;
        for (int n = 63; n >= 0; --n)
            if (((disc[n / 8] >> (n % 8)) & 1) && !((rom[n / 8] >> (n % 8)) & 1)) {
                next = n;
                break;
            }
        if (next < 0) break;
        preferred = rom;
        preferred[next / 8] |= uint8_t(1 << (next % 8));
        for (int n = next + 1; n < 64; ++n)
            preferred[n / 8] &= uint8_t(~(1 << (n % 8)));
        lastDiscrepancy = next;
    }
    (void)lastDiscrepancy;
    return found;
}

// Overdrive skip ROM at standard speed, then overdrive.
void enterOverdrive(Ds2480bLink& link) {
    ASSERT_EQ(link.reset(), ResetResult::Presence);
    ASSERT_EQ(link.touchByte(0x3C), 0x3C);
    ASSERT_TRUE(link.setSpeed(Speed::Overdrive));
}

TEST(Ds2480bLink, LineRateIs9600AtStandardSpeedAnd115200OnlyInOverdrive) {
    Rig rig;
    ASSERT_EQ(rig.link.open(rig.emu.devicePath()), SerialLinkResult::Ok);
    auto rates = [&] {
        return std::array{rig.link.baud(), rig.emu.hostBaud(), rig.emu.adapterBaud()};
    };
    using R = std::array<int, 3>;
    EXPECT_EQ(rates(), (R{9600, 9600, 9600}));
    enterOverdrive(rig.link);
    EXPECT_EQ(rig.link.reset(), ResetResult::Presence);
    EXPECT_EQ(rates(), (R{115200, 115200, 115200}));
    ASSERT_TRUE(rig.link.setSpeed(Speed::Standard));
    EXPECT_EQ(rig.link.reset(), ResetResult::Presence);
    EXPECT_EQ(rates(), (R{9600, 9600, 9600}));

    // After a resynchronisation in overdrive the rate comes back with the speed.
    enterOverdrive(rig.link);
    rig.emu.setAnswering(false);
    EXPECT_EQ(rig.link.touchByte(0x55), -1);
    rig.emu.setAnswering(true);
    EXPECT_EQ(rig.link.touchByte(0x55), 0x55);
    EXPECT_EQ(rates(), (R{115200, 115200, 115200}));
    EXPECT_EQ(rig.bus.byteSpeeds.back(), Speed::Overdrive);

    // A line that does not carry 115,200 bit/s: overdrive stays at 9,600, and works.
    Rig slow(ThreeRoms, {.maxBaud = 57600});
    ASSERT_EQ(slow.link.open(slow.emu.devicePath()), SerialLinkResult::Ok);
    enterOverdrive(slow.link);
    std::vector<uint8_t> io(100, 0x5A);
    EXPECT_EQ(slow.link.block(io), 100);
    EXPECT_EQ(slow.link.baud(), 9600);
    EXPECT_EQ(slow.bus.byteSpeeds.back(), Speed::Overdrive);
    EXPECT_EQ(slow.emu.lostBytes(), 0);
}

// The adapter holds one byte while it carries out another. Blocks sent as one burst overrun
// it wherever a character is shorter than a 1-Wire byte; the line rates by speed, and the
// pacing where a rate is forced, never do.
TEST(Ds2480bLink, NeverSendsMoreThanTheAdapterCanHold) {
    struct Case {
        const char* policy;
        Ds2480bLink::Options options;
        bool overdrive;
        size_t length;
        bool holds;
    };
    const Ds2480bLink::Options burst115k{.standardBaud = 115200, .paceToAdapter = false};
    const Ds2480bLink::Options burst19k{.standardBaud = 19200, .paceToAdapter = false};
    const Ds2480bLink::Options paced115k{.standardBaud = 115200};
    const Case cases[] = {
        {"burst at 115200, standard", burst115k, false, 2, true},
        {"burst at 115200, standard", burst115k, false, 3, false},
        {"burst at 115200, standard", burst115k, false, 64, false},
        {"burst at 19200, standard", burst19k, false, 8, true},
        {"burst at 19200, standard", burst19k, false, 32, false},
        {"9600 at standard", {}, false, 3, true},
        {"9600 at standard", {}, false, 150, true},
        {"115200 in overdrive", {}, true, 64, true},
        {"115200 in overdrive", {}, true, 150, true},
        {"115200 forced at standard, paced", paced115k, false, 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.policy) + ", " + std::to_string(c.length) + " bytes");
        Rig rig(ThreeRoms, {.pace = false}, c.options);
        ASSERT_EQ(rig.link.open(rig.emu.devicePath()), SerialLinkResult::Ok);
        if (c.overdrive) enterOverdrive(rig.link);
        ASSERT_EQ(rig.link.reset(), ResetResult::Presence);
        std::vector<uint8_t> out(c.length);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint8_t>(i * 7 + 1);
        std::vector<uint8_t> io = out;
        const int n = rig.link.block(io);
        const bool held = n == int(c.length) && io == out && rig.emu.lostBytes() == 0;
        EXPECT_EQ(held, c.holds) << "lost " << rig.emu.lostBytes() << ", got " << n;
    }
}

TEST(Ds2480bLink, StartUpWaitsForPowerAndResetsWithoutABreak) {
    // A port-powered adapter that needs 350 ms after DTR/RTS rise: one immediate attempt
    // misses it, the wait and the further attempts find it.
    for (const bool sturdy : {false, true}) {
        SCOPED_TRACE(sturdy ? "wait and three attempts" : "one attempt at once");
        Rig rig(ThreeRoms, {.powerUpMs = 350},
                sturdy ? Ds2480bLink::Options{}
                       : Ds2480bLink::Options{.powerUpMs = 0, .attempts = 1});
        EXPECT_EQ(rig.link.open(rig.emu.devicePath()) == SerialLinkResult::Ok, sturdy);
    }

    // A USB-serial bridge whose break never reaches the adapter, which an earlier program
    // left in data mode: only the NULL byte at 4,800 bit/s brings it back.
    for (const bool sturdy : {false, true}) {
        SCOPED_TRACE(sturdy ? "NULL byte fallback" : "break only");
        Rig rig(ThreeRoms, {.hearsBreaks = false});
        {
            Ds2480bLink earlier;
            ASSERT_EQ(earlier.open(rig.emu.devicePath()), SerialLinkResult::Ok);
            ASSERT_EQ(earlier.touchByte(0x33), 0x33); // data mode, left so
        }
        Ds2480bLink link(sturdy ? Ds2480bLink::Options{} : Ds2480bLink::Options{.attempts = 1});
        link.port().setBreakObserver(rig.emu.breakObserver());
        ASSERT_EQ(link.open(rig.emu.devicePath()) == SerialLinkResult::Ok, sturdy);
        if (sturdy) {
            EXPECT_EQ(link.reset(), ResetResult::Presence);
            // A resynchronisation on that line (the adapter lost in data mode again) works
            // the same way.
            ASSERT_EQ(link.touchByte(0x33), 0x33);
            rig.emu.setAnswering(false);
            EXPECT_EQ(link.touchByte(0x55), -1);
            rig.emu.setAnswering(true);
            EXPECT_EQ(link.reset(), ResetResult::Presence);
        }
    }
}

TEST(Ds2480bLink, ABrokenSearchPassIsRepeatedAndAnEmptyBusSaidSo) {
    Rig rig;
    ASSERT_EQ(rig.link.open(rig.emu.devicePath()), SerialLinkResult::Ok);
    Rom rom{}, disc{};
    rig.emu.breakSearchPasses(1);
    ASSERT_EQ(rig.link.searchPass(Rom{}, rom, disc), SerialLinkResult::Ok);
    EXPECT_EQ(rom, ThreeRoms[1]); // the 0 branch at every conflict
    EXPECT_EQ(rig.emu.searchPasses(), 2);

    rig.emu.breakSearchPasses(3);
    EXPECT_EQ(rig.link.searchPass(Rom{}, rom, disc), SerialLinkResult::SearchFailed);
    EXPECT_EQ(rig.emu.searchPasses(), 5);

    Rig empty(std::vector<Rom>{});
    ASSERT_EQ(empty.link.open(empty.emu.devicePath()), SerialLinkResult::Ok);
    EXPECT_EQ(empty.link.searchPass(Rom{}, rom, disc), SerialLinkResult::SearchEmpty);
}

TEST(Ds2480bLink, OpenFailsClearlyWithoutAnAdapter) {
    Ds2480bLink link;
    EXPECT_EQ(link.open("/dev/frostwick-no-such-tty"), SerialLinkResult::PortNoDevice);
    EXPECT_EQ(link.reset(), ResetResult::Failed);
    EXPECT_EQ(link.touchByte(0x33), -1);

    // A pty nobody answers on: the set-up gives up after its three attempts, within a
    // second.
    ScriptedBus bus(ThreeRoms);
    Ds2480bEmulator emu(bus);
    ASSERT_TRUE(emu.start());
    emu.setAnswering(false);
    EXPECT_EQ(link.open(emu.devicePath()), SerialLinkResult::NoAnswer);
    // The time-outs and pauses the driver sat through: what any machine waits at least.
    EXPECT_GT(link.port().waited(), std::chrono::milliseconds(0));
    EXPECT_LT(link.port().waited(), std::chrono::seconds(1));
}

TEST(Ds2480bLink, BytesAndBlocksCrossTheBusUnchangedIncludingTheEscapeCode) {
    Rig rig;
    ASSERT_EQ(rig.link.open(rig.emu.devicePath()), SerialLinkResult::Ok);
    EXPECT_EQ(rig.link.reset(), ResetResult::Presence);
    EXPECT_EQ(rig.link.touchByte(0xE3), 0xE3);
    rig.bus.script = {0xE3, 0x00, 0xE1};
    EXPECT_EQ(rig.link.touchByte(0xFF), 0xE3);

    // More than one chunk, with escape codes and mode codes among the data.
    std::vector<uint8_t> out(150);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(i * 37);
    out[0] = 0xE3;
    out[63] = 0xE3;
    out[64] = 0xE3;
    out[83] = 0x10; // keep the only 0xFF bytes where the script is read
    out[100] = 0xE1;
    out[149] = 0xE3;
    out[120] = 0xFF; // reads the scripted 0x00
    out[121] = 0xFF; // reads 0xE1
    rig.bus.written.clear();
    std::vector<uint8_t> io = out;
    ASSERT_EQ(rig.link.block(io), 150);
    EXPECT_EQ(rig.bus.written, out);
    std::vector<uint8_t> expected = out;
    expected[120] = 0x00;
    expected[121] = 0xE1;
    EXPECT_EQ(io, expected);

    // A bit in command mode after data mode.
    EXPECT_EQ(rig.link.touchBit(true), 1);
    EXPECT_EQ(rig.link.touchBit(false), 0);
    EXPECT_EQ(rig.link.touchByte(0x5A), 0x5A);
}

TEST(Ds2480bLink, ResetReportsAnEmptyBus) {
    Rig rig(std::vector<Rom>{});
    ASSERT_EQ(rig.link.open(rig.emu.devicePath()), SerialLinkResult::Ok);
    EXPECT_EQ(rig.link.reset(), ResetResult::NoPresence);
}

TEST(Ds2480bLink, SearchAcceleratorAndTripletsFindEveryDevice) {
    Rig rig;
    ASSERT_EQ(rig.link.open(rig.emu.devicePath()), SerialLinkResult::Ok);
    const std::set<Rom> expected(ThreeRoms.begin(), ThreeRoms.end());
    EXPECT_EQ(searchAll(rig.link), expected);
    EXPECT_EQ(rig.emu.searchPasses(), 3);

    // The same walk one triplet at a time.
    std::set<Rom> found;
    Rom preferred{};
    for (int pass = 0; pass < 5; ++pass) {
        ASSERT_EQ(rig.link.reset(), ResetResult::Presence);
        ASSERT_EQ(rig.link.touchByte(0xF0), 0xF0);
        Rom rom{};
        int lastZero = -1;
        for (int n = 0; n < 64; ++n) {
            const TripletResult t = rig.link.triplet((preferred[n / 8] >> (n % 8)) & 1);
            ASSERT_TRUE(t.ok);
            ASSERT_FALSE(t.idBit && t.cmpBit);
            if (!t.idBit && !t.cmpBit && !t.direction) lastZero = n;
            if (t.direction) rom[n / 8] |= uint8_t(1 << (n % 8));
        }
        found.insert(rom);
        if (lastZero < 0) break;
        preferred = rom;
        preferred[lastZero / 8] |= uint8_t(1 << (lastZero % 8));
        for (int n = lastZero + 1; n < 64; ++n)
            preferred[n / 8] &= uint8_t(~(1 << (n % 8)));
    }
    EXPECT_EQ(found, expected);
}

TEST(Ds2480bLink, OverdriveReachesTheBusWithTheNextOperation) {
    Rig rig;
    ASSERT_EQ(rig.link.open(rig.emu.devicePath()), SerialLinkResult::Ok);
    ASSERT_EQ(rig.link.reset(), ResetResult::Presence);
    ASSERT_EQ(rig.link.touchByte(0x3C), 0x3C); // overdrive skip ROM, at standard speed
    ASSERT_TRUE(rig.link.setSpeed(Speed::Overdrive));
    EXPECT_EQ(rig.link.speed(), Speed::Overdrive);
    EXPECT_EQ(rig.link.touchByte(0x44), 0x44); // data straight after the switch
    ASSERT_EQ(rig.link.reset(), ResetResult::Presence);
    ASSERT_TRUE(rig.link.setSpeed(Speed::Standard));
    ASSERT_EQ(rig.link.reset(), ResetResult::Presence);
    EXPECT_EQ(rig.bus.byteSpeeds.back(), Speed::Overdrive);
    EXPECT_EQ(rig.bus.byteSpeeds.front(), Speed::Standard);
    ASSERT_GE(rig.bus.resetSpeeds.size(), 3u);
    const auto n = rig.bus.resetSpeeds.size();
    EXPECT_EQ(rig.bus.resetSpeeds[n - 2], Speed::Overdrive);
    EXPECT_EQ(rig.bus.resetSpeeds[n - 1], Speed::Standard);
}

TEST(Ds2480bLink, AnAdapterThatStopsAnsweringFailsWithinASecondAndRecovers) {
    Rig rig;
    ASSERT_EQ(rig.link.open(rig.emu.devicePath()), SerialLinkResult::Ok);
    ASSERT_EQ(rig.link.reset(), ResetResult::Presence);
    rig.emu.setAnswering(false);

    // Within a second of time-outs and pauses (what any machine waits at least).
    auto within = [&rig](auto fn) {
        const auto waited = rig.link.port().waited();
        fn();
        return rig.link.port().waited() - waited < std::chrono::seconds(1);
    };
    std::vector<uint8_t> page(45, 0xFF);
    EXPECT_TRUE(within([&] { EXPECT_EQ(rig.link.block(page), 0); }));
    EXPECT_NE(rig.link.lastError(), SerialLinkResult::Ok);
    EXPECT_TRUE(within([&] { EXPECT_EQ(rig.link.reset(), ResetResult::Failed); }));
    EXPECT_TRUE(within([&] { EXPECT_EQ(rig.link.touchByte(0x55), -1); }));
    EXPECT_TRUE(within([&] { EXPECT_EQ(rig.link.touchBit(true), -1); }));

    // Plugged back in: the next call resynchronises (break, calibration, rate) and works.
    const long breaks = rig.emu.breaks();
    rig.emu.setAnswering(true);
    EXPECT_EQ(rig.link.reset(), ResetResult::Presence);
    EXPECT_GT(rig.emu.breaks(), breaks);
    EXPECT_EQ(rig.link.baud(), 9600);
    EXPECT_EQ(rig.link.lastError(), SerialLinkResult::Ok);
}

// A USB serial adapter pulled out: the kernel hangs its terminal up, after which a read
// gives nothing and poll says "readable" at once, for ever. That is a failed device, said at
// once, not a time-out waited out in a busy loop (and retried).
TEST(SerialPort, AHungUpPortFailsAtOnceInsteadOfWaitingOutTheTimeOut) {
    int master = -1, slave = -1;
    std::string path;
    ASSERT_TRUE(fw::test::openRawPty(master, slave, path));
    serial::SerialPort port;
    ASSERT_EQ(port.open(path), serial::SerialOk);
    if (ioctl(slave, TIOCVHANGUP) != 0) {
        const int error = errno;
        ::close(master);
        ::close(slave);
        if (error == EPERM) GTEST_SKIP() << "hanging up a terminal needs CAP_SYS_ADMIN";
        FAIL() << "TIOCVHANGUP: " << strerror(error);
    }
    std::array<uint8_t, 4> in{};
    EXPECT_EQ(port.read(in, 1000), serial::SerialIoError);
    EXPECT_EQ(port.waited().count(), 0);
    EXPECT_EQ(port.write(in), serial::SerialIoError);
    ::close(master);
    ::close(slave);
}

TEST(SerialDevicePath, NumbersMapToUsbSerialNodesThenOnboardPorts) {
    const auto onlyUsb0 = [](const std::string& p) { return p == "/dev/ttyUSB0"; };
    EXPECT_EQ(serial::serialDevicePath(1, {}, onlyUsb0), "/dev/ttyUSB0");
    EXPECT_EQ(serial::serialDevicePath(2, {}, onlyUsb0), "/dev/ttyS1");
    EXPECT_EQ(serial::serialDevicePath(0, {}, onlyUsb0), "");
    const auto map = serial::parseSerialPortMap(
        " 2=/dev/ttyACM0; 3 = x ;x=/dev/a,300=/dev/b,4=rel,5=/dev/ttyUSB7");
    EXPECT_EQ(map, (serial::SerialPortMap{{2, "/dev/ttyACM0"}, {5, "/dev/ttyUSB7"}}));
    EXPECT_EQ(serial::serialDevicePath(2, map, onlyUsb0), "/dev/ttyACM0");
    EXPECT_EQ(serial::serialDevicePath(1, map, onlyUsb0), "/dev/ttyUSB0");
}

} // namespace
} // namespace fw::onewire
