// The session layer against the simulated network: status codes, retries, sessions, ports.
#include "core/registration.h"
#include "emulators/device_bench.h"
#include "onewire/one_wire_session.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fw;
using namespace fw::onewire;

namespace {

// Fixture that builds the session on the bench's provider. Members are initialised in declaration
// order, so `bench` must stay above `reader`, which reads `bench.provider` while it is
// constructed.
struct ReaderTest : ::testing::Test {
    test::DeviceBench bench;
    OneWireSession reader{bench.provider};
    // Counts of the session's setup callbacks, which `SetUp` hooks up before anything runs.
    int setupOk = 0, setupFail = 0;

    void SetUp() override {
        // The callbacks are installed before `bench.connect`, so a setup that connecting causes is
        // counted too.
        reader.onSetupOk = [this] { ++setupOk; };
        reader.onSetupFail = [this] { ++setupFail; };
        bench.connect(reader);
    }
    // Gives the first eight words of a nine-word ROM array as the fixed-extent span `readPage`
    // takes. The ninth element stays outside the span.
    std::span<int16_t, 8> words(std::array<int16_t, 9>& rom) {
        return std::span<int16_t, 9>(rom).first<8>();
    }
    // Copies the logger's eight ROM bytes into words and leaves element 8 zero. `EXPECT_EQ(zero,
    // rom)` can then compare all nine elements.
    std::array<int16_t, 9> romOf(const sim::SimLogger& l) {
        std::array<int16_t, 9> r{};
        for (int i = 0; i < 8; ++i)
            r[i] = l.rom()[i];
        return r;
    }
};

} // namespace

// With no provider, binding still succeeds. Searches report NotFound, reads and writes that need a
// session report NoSession, overdrive cannot be switched on, and no session is ever opened.
TEST(ReaderNoAdapter, FindFailsAndReadsHaveNoSession) {
    OneWireSession reader; // no adapters at all
    EXPECT_TRUE(reader.bindDriver());
    std::string rom;
    EXPECT_EQ(reader.findFirstFamily(0x21, rom), DeviceStatus::NotFound);
    EXPECT_EQ(reader.findNextFamily(0x21, rom), DeviceStatus::NotFound);
    std::array<uint8_t, 32> page{};
    std::array<int16_t, 8> words{};
    EXPECT_EQ(reader.readPage(16, page, words), DeviceStatus::NoSession);
    // No search has run, so the family is set by hand to reach the `readPage2` path.
    reader.familyCode = 0x41;
    EXPECT_EQ(reader.readPage2(16, page), DeviceStatus::NotFound);
    const std::array<uint8_t, 1> b{0};
    EXPECT_EQ(reader.writePage(b, 1, 0), DeviceStatus::NoSession);
    reader.overDriveEnable = true;
    EXPECT_FALSE(reader.doOverdrive());
    EXPECT_EQ(reader.layer().openSessions(), 0);
}

// The driver reports a library it could not load. Binding fails, the error names that library, and
// the port fields keep their defaults of USB and 0.
TEST(ReaderBinding, UnavailableDriverMeansNotLoadedAndPortIsIgnored) {
    auto provider = std::make_shared<PortProvider>();
    provider->setDriver(PortTypeUsb, [](int16_t, const std::string&) {
        OpenedPort p;
        p.unavailableLibrary = "libusb-1.0";
        return p;
    });
    OneWireSession reader(provider);
    EXPECT_FALSE(reader.bindDriver());
    EXPECT_EQ(*reader.layer().bindingError(), "Could not load libusb-1.0");
    reader.setCommPort(3); // ignored while the layer is not usable
    EXPECT_EQ(reader.portType, PortTypeUsb);
    EXPECT_EQ(reader.portNum, 0);
}

// USB scanning with `setCommPort(0)`. With no adapter the number falls back to 1. With adapters 0
// and 2 it ends on 2, the last one that opens, and the probe sessions are closed again.
TEST(ReaderUsb, FindUsbPortTakesTheLastWorkingAdapter) {
    auto net = std::make_shared<sim::SimNetwork>(test::benchStart());
    auto provider = std::make_shared<PortProvider>();
    OneWireSession reader(provider);
    ASSERT_TRUE(reader.bindDriver());
    reader.setCommPort(0);
    EXPECT_EQ(reader.portNum, 1); // none: 1
    EXPECT_EQ(reader.portType, PortTypeUsb);

    // The factory captures the `shared_ptr`, so the network outlives this loop.
    for (int16_t n : {0, 2})
        provider->addPort(PortTypeUsb, n, [net] { return net->makeLink(); });
    reader.setCommPort(0);
    EXPECT_EQ(reader.portNum, 2);
    EXPECT_EQ(reader.layer().openSessions(), 0);
}

// `didSetup` and the session survive `setCommPort` only when both the port type and the port
// number are unchanged.
TEST_F(ReaderTest, SetCommPortKeepsDidSetupOnlyOnTheSamePort) {
    auto net = bench.net;
    for (int16_t n : {3, 4})
        bench.provider->addPort(PortTypeSerial, n, [net] { return net->makeLink(); });
    bench.provider->addPort(PortTypeUsb, 0, [net] { return net->makeLink(); });
    std::string rom;

    reader.setCommPort(3);
    reader.findFirstFamily(0x21, rom);
    ASSERT_TRUE(reader.didSetup);
    reader.setCommPort(3);
    EXPECT_TRUE(reader.didSetup);
    EXPECT_GT(reader.sessionHandle, 0); // same port: the session stays
    // Same type but another number: the old port's session is closed and the handle goes back to
    // 0.
    reader.setCommPort(4);
    EXPECT_FALSE(reader.didSetup);
    EXPECT_EQ(reader.sessionHandle, 0); // a session on the old port is closed

    reader.findFirstFamily(0x21, rom);
    ASSERT_TRUE(reader.didSetup);
    // Port 0 given while on serial switches the session to USB port 0, the only USB adapter added
    // here.
    reader.setCommPort(0); // serial -> USB clears it
    EXPECT_FALSE(reader.didSetup);
    EXPECT_EQ(reader.portType, PortTypeUsb);
    EXPECT_EQ(reader.portNum, 0);
    reader.findFirstFamily(0x21, rom);
    ASSERT_TRUE(reader.didSetup);
    reader.setCommPort(0); // already USB: kept
    EXPECT_TRUE(reader.didSetup);
    EXPECT_EQ(setupFail, 0);
    // One setup per successful search, and none failed.
    EXPECT_GE(setupOk, 3);
}

// Of the three loggers only DS1922L and DS1923 carry family 0x41, so the DS1921G must never show
// up. Both lists are sorted because the search order follows the ROM bits, not the order the
// loggers were added.
TEST_F(ReaderTest, FindFirstAndNextWalkOneFamily) {
    auto* a = bench.net->addLogger(sim::Model::DS1922L);
    auto* b = bench.net->addLogger(sim::Model::DS1923);
    bench.net->addLogger(sim::Model::DS1921G);
    std::string rom;
    ASSERT_EQ(reader.findFirstFamily(0x41, rom), DeviceStatus::Success);
    EXPECT_EQ(reader.familyCode, 0x41);
    std::vector<std::string> seen{rom};
    while (reader.findNextFamily(0x41, rom) == DeviceStatus::Success)
        seen.push_back(rom);
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> want{a->registrationText(), b->registrationText()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(seen, want);
    // The searches reuse one session and leave it open.
    EXPECT_EQ(reader.layer().openSessions(), 1); // searches keep their session

    // `gotoDevice` sets `familyCode` from the registration. It reports NotFound for a device taken
    // off the bus and for text that is not a registration. A family no device has also reports
    // NotFound.
    ASSERT_EQ(reader.gotoDevice(b->registrationText()), DeviceStatus::Success);
    EXPECT_EQ(reader.familyCode, 0x41);
    bench.net->setOnBus(b->registrationText(), false);
    EXPECT_EQ(reader.gotoDevice(b->registrationText()), DeviceStatus::NotFound);
    EXPECT_EQ(reader.gotoDevice("not a registration"), DeviceStatus::NotFound);
    EXPECT_EQ(reader.findFirstFamily(0x09, rom), DeviceStatus::NotFound);
}

// A DS1921 page read is tried at most four times. Three bad CRCs followed by a good read succeed
// in four reads. Four or nine bad CRCs both stop after four reads with PageCrcError.
TEST_F(ReaderTest, Ds1921ReadPageRetriesFourTimesThenAsksWhetherTheDeviceIsThere) {
    auto* logger = bench.net->addLogger(sim::Model::DS1921G);
    auto rom = romOf(*logger);
    std::array<uint8_t, 32> page{};
    ASSERT_EQ(reader.readPage(16, page, words(rom)), DeviceStatus::Success);
    // Page 16 of 32 bytes starts at memory offset 16 × 32 = 0x200.
    EXPECT_TRUE(std::equal(page.begin(), page.end(), logger->memory().begin() + 0x200));
    const int32_t session = reader.sessionHandle;

    struct Case {
        int badReads;
        DeviceStatus result;
        int reads;
    };
    for (const Case c : {Case{3, DeviceStatus::Success, 4}, Case{4, DeviceStatus::PageCrcError, 4},
                         Case{9, DeviceStatus::PageCrcError, 4}}) {
        SCOPED_TRACE(c.badReads);
        // The fault starts at the next page read and repeats for `badReads` reads.
        logger->faults().crcErrorOnRead = logger->pageReads() + 1;
        logger->faults().crcErrorRepeat = c.badReads;
        const int before = logger->pageReads();
        EXPECT_EQ(reader.readPage(16, page, words(rom)), c.result);
        EXPECT_EQ(logger->pageReads() - before, c.reads);
    }
    logger->faults() = {};
    // Retries and failures reuse the same session rather than opening new ones.
    EXPECT_EQ(reader.sessionHandle, session); // one session all along
    EXPECT_EQ(reader.layer().openSessions(), 1);

    // Word 0 zero: the current device is read and its ROM copied out.
    std::array<int16_t, 9> zero{};
    // A zero first word reads the current device and fills the array with its ROM, so the result
    // must equal `rom` in all nine words.
    ASSERT_EQ(reader.readPage(0, page, words(zero)), DeviceStatus::Success);
    EXPECT_EQ(zero, rom);

    bench.net->setOnBus(logger->registrationText(), false);
    EXPECT_EQ(reader.readPage(16, page, words(rom)), DeviceStatus::NotFound);
    // A negative page is rejected before the bus is used.
    EXPECT_EQ(reader.readPage(-1, page, words(rom)), DeviceStatus::BadArgument);
}

// The DS1922 path allows five reads. One bad CRC needs two reads and four bad CRCs need five, both
// succeeding. Five or twenty bad CRCs stop at five reads with CrcError.
TEST_F(ReaderTest, Ds1922ReadPageRetriesFiveTimesOnBadCrc) {
    auto* logger = bench.net->addLogger(sim::Model::DS1922L);
    std::string text;
    ASSERT_EQ(reader.findFirstFamily(0x41, text), DeviceStatus::Success);
    std::array<uint8_t, 32> page{};
    ASSERT_EQ(reader.readPage2(0, page), DeviceStatus::Success);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), logger->memory().begin()));

    struct Case {
        int badReads;
        DeviceStatus result;
        int reads;
    };
    for (const Case c : {Case{1, DeviceStatus::Success, 2}, Case{4, DeviceStatus::Success, 5},
                         Case{5, DeviceStatus::CrcError, 5}, Case{20, DeviceStatus::CrcError, 5}}) {
        SCOPED_TRACE(c.badReads);
        logger->faults().crcErrorOnRead = logger->pageReads() + 1;
        logger->faults().crcErrorRepeat = c.badReads;
        const int before = logger->pageReads();
        std::array<int16_t, 8> unused{};
        // The word array is not used here, because for family 0x41 `readPage` goes through
        // `readPage2`.
        EXPECT_EQ(reader.readPage(16, page, unused), c.result); // family 0x41: readPage2
        EXPECT_EQ(logger->pageReads() - before, c.reads);
    }
    logger->faults() = {};
    // A dead battery also shows up as CrcError.
    logger->faults().deadBattery = true;
    EXPECT_EQ(reader.readPage2(16, page), DeviceStatus::CrcError);
    logger->faults() = {};
    bench.net->setOnBus(logger->registrationText(), false);
    EXPECT_EQ(reader.readPage2(16, page), DeviceStatus::NotFound);
}

// Both families: writing 5 bytes at 0x1C0 + 27 fills offsets 27–31 of a 32-byte page, since 0x1C0
// = 14 × 32. The write is verified and copied, and the session it opened is closed again.
TEST_F(ReaderTest, WritePageVerifiesAndCopiesThenClosesItsSession) {
    for (auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(int(model));
        auto* logger = bench.net->addLogger(model);
        std::string text;
        ASSERT_EQ(reader.findFirstFamily(logger->family(), text), DeviceStatus::Success);
        const std::array<uint8_t, 5> data{1, 2, 3, 4, 5};
        EXPECT_EQ(reader.writePage(data, 5, 0x1C0 + 27), DeviceStatus::Success);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), logger->memory().begin() + 0x1C0 + 27));
        EXPECT_EQ(reader.sessionHandle, 0);
        EXPECT_EQ(reader.layer().openSessions(), 0);

        // What reads back from the scratchpad differs: -301, nothing copied.
        bench.hooks->afterBlock = [](std::span<uint8_t> d) {
            if (d.size() >= 4 && d[0] == 0xAA) d.back() ^= 0x01;
        };
        const std::array<uint8_t, 5> other{9, 9, 9, 9, 9};
        EXPECT_EQ(reader.writePage(other, 5, 0x1C0 + 27), DeviceStatus::VerifyFailed);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), logger->memory().begin() + 0x1C0 + 27));
        bench.hooks->afterBlock = nullptr;

        // Bad arguments send nothing.
        bench.net->clearBusTime();
        // At offset 28, five bytes would reach offset 32, the start of the next page.
        EXPECT_EQ(reader.writePage(other, 5, 0x1C0 + 28),
                  DeviceStatus::BadArgument); // crosses the page
        EXPECT_EQ(reader.writePage(other, 0, 0x1C0), DeviceStatus::BadArgument);
        EXPECT_EQ(reader.writePage(other, 6, 0x1C0),
                  DeviceStatus::BadArgument); // more than the buffer
        EXPECT_EQ(bench.net->busStats().resets, 0);

        bench.net->setOnBus(logger->registrationText(), false);
        EXPECT_EQ(reader.writePage(data, 5, 0x1C0), DeviceStatus::NotFound);
        // Removing the logger leaves the next model alone on the network.
        bench.net->removeLogger(logger->registrationText());
    }
}

// `setOverdriveAllowed` sets `overDriveOn`. A read in overdrive must give the same page as a
// standard read, and the logger's own overdrive state follows the switch both ways.
TEST_F(ReaderTest, OverdriveDownloadMatchesStandardAndCanBeSwitchedOff) {
    auto* logger = bench.net->addLogger(sim::Model::DS1921G);
    auto rom = romOf(*logger);
    std::array<uint8_t, 32> standard{}, fast{};
    ASSERT_EQ(reader.readPage(16, standard, words(rom)), DeviceStatus::Success);
    reader.setOverdriveAllowed(true);
    EXPECT_TRUE(reader.overDriveOn);
    ASSERT_EQ(reader.readPage(16, fast, words(rom)), DeviceStatus::Success);
    EXPECT_TRUE(logger->overdrive());
    EXPECT_EQ(fast, standard);
    reader.setOverdriveAllowed(false);
    EXPECT_FALSE(reader.overDriveOn);
    ASSERT_EQ(reader.readPage(16, fast, words(rom)), DeviceStatus::Success);
    EXPECT_FALSE(logger->overdrive());
}

// Without any device the answer is false. With a DS1922L and a DS1921G the list {0x21, 0x41}
// holds, while {0x41} alone fails on the DS1921G. The whole-network search must not move the
// session off the device found before.
TEST_F(ReaderTest, EveryDeviceIsOfSearchesTheWholeNetworkAndKeepsTheCurrentDevice) {
    const int loggers[] = {0x21, 0x41};
    const int big[] = {0x41};
    EXPECT_FALSE(reader.everyDeviceIsOf(loggers)); // no device at all
    auto* a = bench.net->addLogger(sim::Model::DS1922L);
    bench.net->addLogger(sim::Model::DS1921G);
    std::string rom;
    ASSERT_EQ(reader.findFirstFamily(0x41, rom), DeviceStatus::Success);
    EXPECT_TRUE(reader.everyDeviceIsOf(loggers));
    EXPECT_FALSE(reader.everyDeviceIsOf(big));
    // The logger found before is still the one a page read reaches.
    std::array<uint8_t, 32> page{};
    std::array<int16_t, 8> current{};
    EXPECT_EQ(reader.readPage2(16, page), DeviceStatus::Success);
    // `rom` fills eight words. They are copied into a nine-word array because that is what
    // `registrationText` takes.
    ASSERT_EQ(reader.layer().rom(reader.sessionHandle, current), onewire::RomResult::Done);
    std::array<int16_t, 9> words{};
    std::copy(current.begin(), current.end(), words.begin());
    EXPECT_EQ(registrationText(words), a->registrationText());
}
