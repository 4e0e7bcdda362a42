// The USB adapter driver under the session layer: emulated DS2490s on USB ports in front of
// the simulated network, reached through the port provider as the program reaches them.

#include "emulators/device_bench.h"
#include "emulators/ds2490_emulator.h"
#include "emulators/stretch_check.h"
#include "onewire/ds2490_link.h"
#include "reader/engine_timer.h"
#include "reader/reader_engine.h"
#include "reader/thermochron_device.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

using namespace fw::onewire;

struct UsbRig {
    // Emulated adapters on the given USB port numbers, all on the same network.
    explicit UsbRig(std::vector<int16_t> ports) {
        for (const int16_t n : ports)
            provider->addPort(PortTypeUsb, n, [this]() -> std::unique_ptr<Link> {
                auto bus = net->makeLink();
                auto emu = std::make_unique<Ds2490Emulator>(*bus);
                emus.push_back(emu.get());
                auto link = std::make_unique<Ds2490Link>(std::move(emu));
                buses.push_back(std::move(bus)); // the emulator's bus outlives the link
                if (link->open() != UsbLinkOk) return nullptr;
                return link;
            });
        dev.bindDriver();
        auto network = net;
        dev.sleep = [network](int ms) { network->advance(ms / 1000.0); };
    }
    std::shared_ptr<sim::SimNetwork> net = std::make_shared<sim::SimNetwork>(test::benchStart());
    std::shared_ptr<PortProvider> provider = std::make_shared<PortProvider>();
    std::vector<std::unique_ptr<Link>> buses;
    std::vector<Ds2490Emulator*> emus; // owned by their links
    ThermochronDevice dev{provider};
};

TEST(Ds2490Network, ScanFindsTheAdapterAndPagesAreReadAndWrittenVerified) {
    UsbRig rig({0, 2});
    rig.dev.setCommPort(0); // USB: scan the ports
    EXPECT_EQ(rig.dev.portNum, 2);
    EXPECT_EQ(rig.dev.portType, PortTypeUsb);

    for (const auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = rig.net->addLogger(model);
        std::string text;
        ASSERT_EQ(rig.dev.findFirstThermochron(logger->family(), text), DeviceStatus::Success);
        EXPECT_EQ(text, logger->registrationText());

        // A verified write into user memory, then the page read back.
        std::array<uint8_t, 32> data{};
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(0xE0 + i);
        ASSERT_EQ(rig.dev.writePage(data, 32, 0x40), DeviceStatus::Success);
        std::array<uint8_t, 32> page{};
        auto rom = std::span<int16_t, 9>(rig.dev.images.ds1921.rom).first<8>();
        ASSERT_EQ(rig.dev.readPage(2, page, rom), DeviceStatus::Success);
        EXPECT_EQ(page, data);
        rig.net->removeLogger(logger->registrationText());
    }
}

TEST(Ds2490Network, StretchesAreStreamedInBlocks) {
    UsbRig rig({0});
    rig.dev.setCommPort(0);
    for (const auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = rig.net->addLogger(model);
        std::string text;
        ASSERT_EQ(rig.dev.findFirstThermochron(logger->family(), text), DeviceStatus::Success);
        const int bulkIns = rig.emus.back()->bulkInCount();
        test::checkStretchReads(rig.dev, *logger,
                                std::span<int16_t, 9>(rig.dev.images.ds1921.rom).first<8>());
        // 48 pages of 34 bytes: block transfers of up to 64 bytes, never one a byte.
        EXPECT_LT(rig.emus.back()->bulkInCount() - bulkIns, 120);
        rig.net->removeLogger(logger->registrationText());
    }
}

// A whole download through the USB adapter: what the provider's links counted on the bus
// (every reset, slot and byte, the searches and the set-up included) is what the network
// behind the emulated adapter saw, and the pages the engine counted are the pages it sent.
TEST(Ds2490Network, DownloadFiguresAreTheNetworksOwn) {
    UsbRig rig({0});
    auto* logger = rig.net->addLogger(sim::Model::DS1922L);
    rig.net->addLogger(sim::Model::DS1921G);
    sim::MissionSetup m;
    m.rateSeconds = 60;
    m.start = int64_t(rig.net->now()) - 300 * 60 - 30;
    m.running = false;
    m.samples = 300;
    m.temperaturesC.assign(300, 5.0);
    ASSERT_EQ(logger->recordMission(m, int64_t(rig.net->now())), "");
    logger->faults().crcErrorOnRead = 30; // one log page comes with a bad CRC
    const onewire::BusStats before = rig.net->busStats();
    const onewire::BusStats countedBefore = rig.provider->busStats();

    auto time = std::make_shared<VirtualTimers>();
    ReaderEngine engine(rig.provider, time);
    engine.sleep = [time](int ms) { time->sleep(ms); };
    engine.onlyLogger = logger->registrationText();
    engine.addressDirectly = true;
    engine.bindDriver();
    engine.selectPort(PortTypeUsb, 0);
    bool done = false;
    Subscriptions handlers;
    handlers.on(engine.events.onThermochronConnected, [&] { engine.readAlarm(); });
    handlers.on(engine.events.onReadBigComplete, [&] { done = true; });
    ASSERT_TRUE(engine.startCommunicating());
    time->runUntil([&] { return done; }, 60000);
    ASSERT_TRUE(done);
    engine.stopCommunicating(true);

    const onewire::BusStats& counted = rig.provider->busStats();
    const onewire::BusStats& seen = rig.net->busStats();
    EXPECT_EQ(counted.resets - countedBefore.resets, seen.resets - before.resets);
    EXPECT_EQ(counted.timeSlots - countedBefore.timeSlots, seen.timeSlots - before.timeSlots);
    EXPECT_EQ(counted.bytes - countedBefore.bytes, seen.bytes - before.bytes);
    EXPECT_EQ(counted.nanos - countedBefore.nanos, seen.nanos - before.nanos);
    EXPECT_EQ(engine.pageTraffic().pages, logger->pageReads());
    EXPECT_EQ(engine.pageTraffic().repeats, 1);
}

} // namespace
} // namespace fw
