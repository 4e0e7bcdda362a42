// End to end through a pseudo-terminal: the session layer and the device commands drive the
// real DS2480B port driver, which talks to the emulated adapter, which drives the simulated
// network of virtual loggers.

#include "emulators/device_bench.h"
#include "emulators/ds2480b_emulator.h"
#include "emulators/stretch_check.h"
#include "onewire/ds2480b_link.h"
#include "reader/thermochron_device.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace fw {
namespace {

using namespace fw::onewire;

uint32_t counter3(std::span<const uint8_t> m, int at) {
    return m[at] | (m[at + 1] << 8) | (m[at + 2] << 16);
}

// Serial port 1 is a DS2480B on a pty in front of the simulated network. The adapter
// answers at once here (its pacing is for the download benchmark).
struct SerialRig {
    explicit SerialRig(int lineMaxBaud = 115200)
        : busLink(net->makeLink()), emu(*busLink, {.maxBaud = lineMaxBaud, .pace = false}) {
        EXPECT_TRUE(emu.start());
        provider->addPort(PortTypeSerial, 1, [this]() -> std::unique_ptr<Link> {
            auto link = std::make_unique<Ds2480bLink>();
            link->port().setBreakObserver(emu.breakObserver());
            if (link->open(emu.devicePath()) != SerialLinkResult::Ok) return nullptr;
            lastLink = link.get();
            return link;
        });
        dev.bindDriver();
        dev.selectPort(PortTypeSerial, 1);
        auto network = net;
        dev.sleep = [network](int ms) { network->advance(ms / 1000.0); };
        handlers.on(dev.events.onBuildRegisterImage, [this] { buildImage(); });
        provider->addPort(PortTypeSim, 0, [this] { return net->makeLink(); });
        reference.bindDriver();
        reference.selectPort(PortTypeSim, 0);
    }

    // The page as a reader straight on the simulated network sees it (reserved bytes of
    // the register pages read differently from the raw memory).
    std::vector<uint8_t> referencePage(int p) {
        std::string text;
        std::array<uint8_t, 32> page{};
        if (reference.findFirstThermochron(dev.familyCode, text) != DeviceStatus::Success)
            return {};
        if (reference.readPage(p, page,
                               std::span<int16_t, 9>(reference.images.ds1921.rom).first<8>()) !=
            DeviceStatus::Success)
            return {};
        return {page.begin(), page.end()};
    }

    // A one-minute mission starting now, the clock set to the bench time.
    void buildImage() {
        auto& b = dev.images.registerPage1ToWrite;
        b.fill(0);
        if (dev.familyCode == 0x21) {
            dev.images.mission.setTime = true;
            const uint8_t clock[7] = {0x00, 0x00, 0x08, 0x03, 0x01, 0x92, 0x26};
            std::copy(std::begin(clock), std::end(clock), b.begin());
            b[0x0B] = 0x20;
            b[0x0C] = 0xC0;
            b[0x0D] = 1;
            b[0x0E] = 0x00;
        } else {
            const uint8_t clock[6] = {0x00, 0x00, 0x08, 0x01, 0x92, 0x26};
            std::copy(std::begin(clock), std::end(clock), b.begin());
            b[0x06] = 1;
            b[0x08] = 0x40;
            b[0x09] = 0xB0;
            b[0x12] = fw::ds1922::EOSC;
            b[0x13] = fw::ds1922::ETL;
        }
    }

    std::span<int16_t, 8> rom() { return std::span<int16_t, 9>(dev.images.ds1921.rom).first<8>(); }

    std::shared_ptr<sim::SimNetwork> net = std::make_shared<sim::SimNetwork>(test::benchStart());
    std::unique_ptr<Link> busLink;
    Ds2480bEmulator emu;
    std::shared_ptr<PortProvider> provider = std::make_shared<PortProvider>();
    ThermochronDevice dev{provider};
    ThermochronDevice reference{provider};
    Ds2480bLink* lastLink = nullptr;
    Subscriptions handlers;
};

TEST(Ds2480bNetwork, MissionCycleAndWholeDownloadOfBothFamilies) {
    struct Case {
        sim::Model model;
        int firstPage, lastPage; // registers and the whole log
        int missionCounter;
    };
    const Case cases[] = {
        {sim::Model::DS1921G, 16, 191, fw::ds1921::RegMissionCount},
        {sim::Model::DS1922L, 16, 383, fw::ds1922::RegMissionCount},
    };
    SerialRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sim::modelName(c.model)));
        auto* logger = rig.net->addLogger(c.model);
        std::string text;
        ASSERT_EQ(rig.dev.findFirstThermochron(logger->family(), text), DeviceStatus::Success);
        EXPECT_EQ(text, logger->registrationText());
        ASSERT_NE(rig.lastLink, nullptr);

        // Clear, verified register writes and start; the mission runs for an hour; stop.
        ASSERT_EQ(rig.dev.startWriteMission(), DeviceStatus::Success);
        EXPECT_TRUE(logger->missionInProgress());
        EXPECT_TRUE(logger->oscillatorRunning());
        rig.net->advance(3600 + 30);
        ASSERT_EQ(rig.dev.stopMissionDirect(), DeviceStatus::Success);
        EXPECT_FALSE(logger->missionInProgress());
        const uint32_t samples = counter3(logger->memory(), c.missionCounter);
        EXPECT_GE(samples, 59u);
        EXPECT_LE(samples, 61u);

        // The whole memory, page by page, as the engine downloads it.
        std::array<uint8_t, 32> page{};
        for (int p = c.firstPage; p <= c.lastPage; ++p) {
            ASSERT_EQ(rig.dev.readPage(p, page, rig.rom()), DeviceStatus::Success) << p;
            ASSERT_EQ(std::vector<uint8_t>(page.begin(), page.end()), rig.referencePage(p))
                << "page " << p;
        }
        // Standard speed runs at 9,600 bit/s, where the adapter's one-byte buffer never
        // overflows.
        EXPECT_EQ(rig.lastLink->baud(), 9600);
        EXPECT_EQ(rig.emu.lostBytes(), 0);
        rig.net->removeLogger(logger->registrationText());
    }
}

TEST(Ds2480bNetwork, OverdriveAndASlowerLineReadTheSamePages) {
    // Overdrive moves the line to 115,200 bit/s where it carries that rate, else it stays
    // at 9,600.
    for (const auto& [line, rate] : {std::pair{115200, 115200}, std::pair{19200, 9600}}) {
        SCOPED_TRACE(line);
        SerialRig rig(line);
        ASSERT_NE(rig.net->addLogger(sim::Model::DS1922L), nullptr);
        std::string text;
        ASSERT_EQ(rig.dev.findFirstThermochron(0x41, text), DeviceStatus::Success);
        rig.dev.setOverdriveAllowed(true);
        ASSERT_TRUE(rig.dev.overDriveOn);
        std::array<uint8_t, 32> page{};
        std::vector<std::vector<uint8_t>> pages;
        rig.net->clearBusTime();
        for (int p = 16; p < 20; ++p) {
            ASSERT_EQ(rig.dev.readPage(p, page, rig.rom()), DeviceStatus::Success) << p;
            pages.emplace_back(page.begin(), page.end());
        }
        EXPECT_EQ(rig.busLink->speed(), Speed::Overdrive);
        const double busMicros = rig.net->busTimeMicros();
        for (int p = 16; p < 20; ++p)
            EXPECT_EQ(pages[size_t(p - 16)], rig.referencePage(p));
        EXPECT_EQ(rig.lastLink->baud(), rate);
        EXPECT_EQ(rig.emu.hostBaud(), rate);
        EXPECT_EQ(rig.emu.lostBytes(), 0);
        // Four pages in overdrive: far less bus time than the ~4 x 27 ms at standard speed.
        EXPECT_LT(busMicros, 4 * 10'000.0);
    }
}

TEST(Ds2480bNetwork, AdapterUnpluggedMidDownloadGivesAStatusWithinASecond) {
    SerialRig rig;
    auto* logger = rig.net->addLogger(sim::Model::DS1922L);
    std::string text;
    ASSERT_EQ(rig.dev.findFirstThermochron(0x41, text), DeviceStatus::Success);
    std::array<uint8_t, 32> page{};
    ASSERT_EQ(rig.dev.readPage(128, page, rig.rom()), DeviceStatus::Success);

    rig.emu.stopAnsweringAfter(20); // inside the next page's exchange
    const auto waited = rig.lastLink->port().waited();
    const DeviceStatus r = rig.dev.readPage(129, page, rig.rom());
    EXPECT_TRUE(isFailure(r)) << r;
    // Counted as the time-outs and pauses the driver sat through: what any machine waits.
    EXPECT_LT(rig.lastLink->port().waited() - waited, std::chrono::seconds(1));

    // Back in: the driver resynchronises and the download carries on.
    rig.emu.setAnswering(true);
    ASSERT_EQ(rig.dev.readPage(129, page, rig.rom()), DeviceStatus::Success);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), logger->memory().begin() + 129 * 32));
}

TEST(Ds2480bNetwork, StretchesAreStreamed) {
    SerialRig rig;
    for (const auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = rig.net->addLogger(model);
        std::string text;
        ASSERT_EQ(rig.dev.findFirstThermochron(logger->family(), text), DeviceStatus::Success);
        test::checkStretchReads(rig.dev, *logger, rig.rom());
        EXPECT_EQ(rig.emu.lostBytes(), 0);
        rig.net->removeLogger(logger->registrationText());
    }
}

} // namespace
} // namespace fw
