// The 1-Wire layer against the simulated network: search, selection, page reads and their
// failure codes, sessions and driver binding.
#include "core/crc.h"
#include "core/registration.h"
#include "emulators/device_bench.h"
#include "onewire/one_wire_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace fw;
using namespace fw::onewire;

namespace {

// Fixture: the layer works through the bench's port provider, and `h` holds the session handle
// that `open()` sets; the helpers below all use it, so each test calls `open()` before them.
struct LayerTest : ::testing::Test {
    test::DeviceBench bench;
    OneWireLayer layer{bench.provider};
    int32_t h = 0;

    // Starts a session on simulated port 0 and requires a started result, a positive handle and a
    // ready setup; only then is `h` stored for the later calls.
    void open() {
        int32_t one = 1;
        const SessionStart started = layer.extendedStartSession(0, PortTypeSim, &one);
        ASSERT_EQ(started.result, StartResult::Started);
        h = started.handle;
        ASSERT_GT(h, 0);
        ASSERT_EQ(layer.setup(h), SetupResult::Ready);
    }
    // The layer hands the current ROM back as 16-bit words, one byte value each; they are narrowed
    // to bytes for CRC checks and comparisons.
    std::array<uint8_t, 8> currentRom() {
        std::array<int16_t, 8> w{};
        EXPECT_EQ(layer.rom(h, w), RomResult::Done);
        std::array<uint8_t, 8> r{};
        for (int i = 0; i < 8; ++i)
            r[i] = uint8_t(w[i]);
        return r;
    }
    // Widens the bytes to the layer's 16-bit words and passes them to `layer.rom`, which the tests
    // use to make that device the current one for access and page reads.
    void select(const std::array<uint8_t, 8>& rom) {
        std::array<int16_t, 8> w{};
        for (int i = 0; i < 8; ++i)
            w[i] = rom[i];
        ASSERT_EQ(layer.rom(h, w), RomResult::Done);
    }
};

} // namespace

TEST_F(LayerTest, SearchFindsEveryDeviceOnceAndFamilySearchStartsAtTheFamily) {
    std::set<std::string> expected;
    for (auto m : {sim::Model::DS1921G, sim::Model::DS1922L, sim::Model::DS1921H,
                   sim::Model::DS1923, sim::Model::DS1922T})
        expected.insert(bench.net->addLogger(m)->registrationText());
    open();

    std::set<std::string> found;
    // Walks the whole bus with first/next; a real ROM ends in its CRC byte, so the CRC-8 over all
    // eight bytes must come out zero.
    for (auto r = layer.first(h); r == SearchResult::Found; r = layer.next(h)) {
        auto rom = currentRom();
        EXPECT_EQ(crc8(rom), 0);
        std::array<int16_t, 9> w{};
        for (int i = 0; i < 8; ++i)
            w[i] = rom[i];
        // A ROM the network does not know is recorded as "?", so the final set would differ;
        // `insert().second` is false on a duplicate, so each device must be found only once.
        EXPECT_TRUE(found.insert(bench.net->logger(registrationText(w)) ? registrationText(w) : "?")
                        .second);
        // Five loggers are on the bus, so a search that keeps reporting Found stops the test here
        // instead of looping.
        ASSERT_LE(found.size(), 5u);
    }
    EXPECT_EQ(found, expected);

    // Family search: the first device found is of the family, and the family's devices follow
    // one another.
    ASSERT_EQ(layer.familySearchSetup(h, 0x41), CallResult::Done);
    // Three of the five loggers added are expected to carry family 0x41; counting stops at the
    // first ROM of another family or at the search's end.
    int of41 = 0;
    while (layer.next(h) == SearchResult::Found && currentRom()[0] == 0x41)
        ++of41;
    EXPECT_EQ(of41, 3);
}

// Starts with no device at all, then shows that both kinds of access report NotThere once the
// selected logger leaves the bus.
TEST_F(LayerTest, EmptyBusAndRemovedDevice) {
    open();
    EXPECT_EQ(layer.first(h), SearchResult::NoDevice);
    auto* logger = bench.net->addLogger(sim::Model::DS1921G);
    ASSERT_EQ(layer.first(h), SearchResult::Found);
    EXPECT_EQ(layer.strongAccess(h), AccessResult::Selected);
    EXPECT_EQ(layer.access(h), AccessResult::Selected);
    bench.net->setOnBus(logger->registrationText(), false);
    EXPECT_EQ(layer.strongAccess(h), AccessResult::NotThere);
    EXPECT_EQ(layer.access(h), AccessResult::NotThere);
}

TEST_F(LayerTest, StrongAccessTellsTheCurrentDeviceFromItsNeighbours) {
    auto* a = bench.net->addLogger(sim::Model::DS1921G);
    auto* b = bench.net->addLogger(sim::Model::DS1921G);
    open();
    select(b->rom());
    EXPECT_EQ(layer.strongAccess(h), AccessResult::Selected);
    bench.net->setOnBus(b->registrationText(), false);
    EXPECT_EQ(layer.strongAccess(h), AccessResult::NotThere); // a is still there, but it is not b
    // Selecting the remaining logger makes it current again, and strong access finds it.
    select(a->rom());
    EXPECT_EQ(layer.strongAccess(h), AccessResult::Selected);
}

TEST_F(LayerTest, ReadPageReturnsDeviceMemoryAndItsFailureCodes) {
    auto* logger = bench.net->addLogger(sim::Model::DS1921G);
    // Page 3 starts at byte 3 * 32 = 96, which is where the read result is compared below.
    for (int i = 0; i < 32; ++i)
        logger->memoryForTest()[3 * 32 + i] = uint8_t(i * 7 + 1);
    open();
    select(logger->rom());
    std::array<uint8_t, 32> page{};
    ASSERT_EQ(layer.extendedReadPage(h, 3, page, 0), DeviceStatus::Success);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), logger->memory().begin() + 96));

    // An all-0xFF page is data like any other.
    std::fill_n(logger->memoryForTest().begin() + 32, 32, 0xFF);
    ASSERT_EQ(layer.extendedReadPage(h, 1, page, 0), DeviceStatus::Success);
    EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0xFF; }));

    // Set to the next read's number, so exactly that read gets a bad CRC and the repeat of it
    // succeeds.
    logger->faults().crcErrorOnRead = logger->pageReads() + 1;
    EXPECT_EQ(layer.extendedReadPage(h, 3, page, 0), DeviceStatus::PageCrcError);
    EXPECT_EQ(layer.extendedReadPage(h, 3, page, 0), DeviceStatus::Success);

    // Pages -1 and 2048 are rejected as out of range, and a handle that was never issued reports
    // no session.
    EXPECT_EQ(layer.extendedReadPage(h, -1, page, 0), DeviceStatus::PageOutOfRange);
    EXPECT_EQ(layer.extendedReadPage(h, 2048, page, 0), DeviceStatus::PageOutOfRange);
    EXPECT_EQ(layer.extendedReadPage(h + 100, 3, page, 0), DeviceStatus::PageNoSession);

    // With every block cut short the read reports a short transfer; the fault is switched off
    // again so the reads after it are unaffected.
    bench.net->faults().shortBlockEvery = 1;
    EXPECT_EQ(layer.extendedReadPage(h, 3, page, 0), DeviceStatus::PageShortTransfer);
    bench.net->faults().shortBlockEvery = 0;

    // Vanishing halfway through a page: half a page of data, then silence, then no presence.
    logger->faults().vanishAfterReads = logger->pageReads() + 1;
    EXPECT_EQ(layer.extendedReadPage(h, 3, page, 0), DeviceStatus::Success);
    EXPECT_EQ(layer.extendedReadPage(h, 3, page, 0), DeviceStatus::PageCrcError);
    EXPECT_EQ(layer.extendedReadPage(h, 3, page, 0), DeviceStatus::PageNotSelected);
}

TEST_F(LayerTest, GarbageAnswersAreFailuresNotData) {
    auto* logger = bench.net->addLogger(sim::Model::DS1921G);
    open();
    select(logger->rom());
    std::array<uint8_t, 32> page{};
    // Filled with 0x5A so the test can see that failed reads leave the caller's buffer untouched.
    page.fill(0x5A);
    bench.hooks->afterBlock = [](std::span<uint8_t> d) {
        // The 37-byte block is the page read here; from index 3 on it is overwritten with 0xFF, as
        // an undriven bus reads.
        if (d.size() == 37) std::fill(d.begin() + 3, d.end(), 0xFF); // nobody drove the bus
    };
    EXPECT_EQ(layer.extendedReadPage(h, 16, page, 0), DeviceStatus::PageNotSelected);
    bench.hooks->afterBlock = [](std::span<uint8_t> d) {
        // Flipping one bit of byte 10 falls inside the returned data, so the page's CRC check
        // fails.
        if (d.size() == 37) d[10] ^= 0x10;
    };
    EXPECT_EQ(layer.extendedReadPage(h, 16, page, 0), DeviceStatus::PageCrcError);
    EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0x5A; }));
}

TEST_F(LayerTest, OverdriveReadsTheSameDataInLessBusTime) {
    auto* logger = bench.net->addLogger(sim::Model::DS1922L);
    // The DS1922L is only a second device on the bus; the reads go to the DS1921G, whose page 0
    // gets a known pattern.
    auto* other = bench.net->addLogger(sim::Model::DS1921G);
    for (int i = 0; i < 32; ++i)
        other->memoryForTest()[i] = uint8_t(0xC0 + i);
    open();
    (void)logger;
    select(other->rom());
    std::array<uint8_t, 32> standard{}, fast{};
    bench.net->clearBusTime();
    ASSERT_EQ(layer.extendedReadPage(h, 0, standard, 0), DeviceStatus::Success);
    const double standardUs = bench.net->busTimeMicros();

    ASSERT_EQ(layer.autoOverdrive(h, 1), CallResult::Done);
    ASSERT_EQ(layer.extendedReadPage(h, 0, fast, 0),
              DeviceStatus::Success); // switches the device over
    EXPECT_TRUE(other->overdrive());
    bench.net->clearBusTime();
    ASSERT_EQ(layer.extendedReadPage(h, 0, fast, 0), DeviceStatus::Success);
    EXPECT_EQ(fast, standard);
    // Overdrive must cut the bus time to less than a quarter of the standard-speed read of the
    // same page.
    EXPECT_LT(bench.net->busTimeMicros() * 4, standardUs);

    // A search resets the bus at standard speed; access finds its way back to overdrive.
    ASSERT_EQ(layer.first(h), SearchResult::Found);
    select(other->rom());
    ASSERT_EQ(layer.extendedReadPage(h, 0, fast, 0), DeviceStatus::Success);
    EXPECT_EQ(fast, standard);
}

TEST_F(LayerTest, SessionsPortsAndBinding) {
    int32_t one = 1;
    const int32_t a = layer.extendedStartSession(0, PortTypeSim, &one).handle;
    ASSERT_GT(a, 0);
    // A start that does not succeed must always leave the handle at 0, whatever the reason.
    const auto startOn = [&](int16_t type, int16_t number) {
        const SessionStart s = layer.extendedStartSession(number, type, &one);
        EXPECT_EQ(s.handle, 0);
        return s.result;
    };
    EXPECT_EQ(startOn(PortTypeSim, 0), StartResult::NoAdapter);    // in use
    EXPECT_EQ(startOn(PortTypeSim, 1), StartResult::NoAdapter);    // nothing there
    EXPECT_EQ(startOn(PortTypeSerial, 1), StartResult::NoAdapter); // no serial driver yet
    EXPECT_EQ(startOn(PortTypeUsb, 0), StartResult::NoAdapter);
    EXPECT_EQ(startOn(42, 0), StartResult::UnknownPortType);
    EXPECT_FALSE(layer.bindingError());
    EXPECT_EQ(layer.endSession(a), CallResult::Done);
    // Ending a session twice reports NoSession, and every later call with that ended handle fails
    // the same way.
    EXPECT_EQ(layer.endSession(a), CallResult::NoSession);
    EXPECT_EQ(layer.setup(a), SetupResult::NoSession);
    std::array<uint8_t, 4> d{};
    EXPECT_EQ(layer.blockStream(a, d).result, TransferResult::NoSession);
    EXPECT_EQ(layer.touchByte(a, 0xCC).result, TransferResult::NoSession);

    // A driver that reports a library it could not load makes the start fail as DriverNotLoaded
    // and leaves that library's name in the binding error; no session is left open, since `a` was
    // ended above.
    bench.provider->setDriver(PortTypeUsb, [](int16_t, const std::string&) {
        OpenedPort p;
        p.unavailableLibrary = "libusb-1.0";
        return p;
    });
    EXPECT_EQ(startOn(PortTypeUsb, 0), StartResult::DriverNotLoaded);
    ASSERT_TRUE(layer.bindingError());
    EXPECT_EQ(*layer.bindingError(), "Could not load libusb-1.0");
    EXPECT_EQ(layer.openSessions(), 0);
}
