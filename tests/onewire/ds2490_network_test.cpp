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

#include <algorithm>
#include <chrono>

namespace fw {
namespace {

using namespace fw::onewire;

// The rig's view of an opened adapter: counts its closing, and with `bitByBit` drives it as
// a plain bit-level adapter (searches bit by bit through the generic triplet, three bit
// commands a step, as they would go without the adapter's own search command).
class RigLink final : public Link {
public:
    RigLink(std::unique_ptr<Link> inner, bool bitByBit, int& closes)
        : inner_(std::move(inner)), bitByBit_(bitByBit), closes_(closes) {}
    ~RigLink() override { ++closes_; }
    ResetResult reset() override { return inner_->reset(); }
    int touchBit(bool bit) override { return inner_->touchBit(bit); }
    int touchByte(uint8_t byte) override { return inner_->touchByte(byte); }
    int block(std::span<uint8_t> data) override { return inner_->block(data); }
    TripletResult triplet(bool preferred) override {
        return bitByBit_ ? Link::triplet(preferred) : inner_->triplet(preferred);
    }
    SearchPass searchPass(std::span<const uint8_t, 8> path) override {
        return bitByBit_ ? Link::searchPass(path) : inner_->searchPass(path);
    }
    bool searchesByItself() const override { return !bitByBit_ && inner_->searchesByItself(); }
    bool stoppedAnswering() const override { return inner_->stoppedAnswering(); }
    bool setSpeed(Speed speed) override { return inner_->setSpeed(speed); }
    Speed speed() const override { return inner_->speed(); }

private:
    std::unique_ptr<Link> inner_;
    bool bitByBit_;
    int& closes_;
};

// An adapter the rig keeps, lent to the driver: its figures can be read after its link closed
// it or a failed opening let go of it.
class LentAdapter final : public usb::UsbTransport {
public:
    explicit LentAdapter(Ds2490Emulator& adapter) : adapter_(adapter) {}
    int control(uint8_t request, uint16_t value, uint16_t index) override {
        return adapter_.control(request, value, index);
    }
    int bulkOut(std::span<const uint8_t> data, int timeoutMs) override {
        return adapter_.bulkOut(data, timeoutMs);
    }
    int bulkIn(std::span<uint8_t> data, int timeoutMs) override {
        return adapter_.bulkIn(data, timeoutMs);
    }
    int readStatus(std::span<uint8_t> data, int timeoutMs) override {
        return adapter_.readStatus(data, timeoutMs);
    }
    int clearHalt(uint8_t endpoint) override { return adapter_.clearHalt(endpoint); }
    int selectAltSetting(int alternate) override { return adapter_.selectAltSetting(alternate); }
    std::chrono::steady_clock::time_point now() const override { return adapter_.now(); }

private:
    Ds2490Emulator& adapter_;
};

struct UsbRig {
    // Emulated adapters on the given USB port numbers, all on the same network.
    explicit UsbRig(std::vector<int16_t> ports, bool bitByBit = false) {
        provider->setDriver(PortTypeUsb, [this, ports, bitByBit](int16_t n, const std::string&) {
            if (std::find(ports.begin(), ports.end(), n) == ports.end()) return OpenedPort{};
            ++opens;
            auto bus = net->makeLink();
            auto emu = std::make_unique<Ds2490Emulator>(*bus);
            emu->faults().controlsTimeOut = silent;
            emus.push_back(emu.get());
            adapters.push_back(std::move(emu));
            buses.push_back(std::move(bus)); // the emulator's bus outlives the link
            OpenedPort opened = openDs2490Port(std::make_unique<LentAdapter>(*emus.back()));
            if (opened.link)
                opened.link = std::make_unique<RigLink>(std::move(opened.link), bitByBit, closes);
            return opened;
        });
        dev.bindDriver();
        auto network = net;
        dev.sleep = [network](int ms) { network->advance(ms / 1000.0); };
    }
    std::shared_ptr<sim::SimNetwork> net = std::make_shared<sim::SimNetwork>(test::benchStart());
    // Every adapter ever opened and its bus, kept past its link (which may live in the
    // provider).
    std::vector<std::unique_ptr<Link>> buses;
    std::vector<std::unique_ptr<Ds2490Emulator>> adapters;
    std::shared_ptr<PortProvider> provider = std::make_shared<PortProvider>();
    std::vector<Ds2490Emulator*> emus; // every adapter opened, in `adapters`
    int opens = 0;                     // adapters opened
    bool silent = false;               // adapters opened from now on let control requests time out
    // Every adapter, the open ones and those opened from now on, stops answering.
    void silence() {
        silent = true;
        for (auto* e : emus)
            e->faults().controlsTimeOut = true;
    }
    // The time the adapters made the driver wait.
    std::chrono::milliseconds adapterTime() const {
        std::chrono::milliseconds t{0};
        for (const auto* e : emus)
            t += e->elapsed();
        return t;
    }
    int closes = 0; // and closed again
    long transfers() const {
        long n = 0;
        for (const auto* e : emus)
            n += e->transfers();
        return n;
    }
    long controlRequests() const {
        long n = 0;
        for (const auto* e : emus)
            n += static_cast<long>(e->calls().size());
        return n;
    }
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

// A DS1922L with a finished mission of 300 readings, and a DS1921G beside it.
sim::SimLogger* addRecordedLogger(sim::SimNetwork& net) {
    auto* logger = net.addLogger(sim::Model::DS1922L);
    net.addLogger(sim::Model::DS1921G);
    sim::MissionSetup m;
    m.rateSeconds = 60;
    m.start = int64_t(net.now()) - 300 * 60 - 30;
    m.running = false;
    m.samples = 300;
    m.temperaturesC.assign(300, 5.0);
    EXPECT_EQ(logger->recordMission(m, int64_t(net.now())), "");
    return logger;
}

// The reader engine's whole download of `logger` through the USB adapter found.
void downloadThroughUsb(const sim::SimLogger& logger, ReaderEngine& engine, VirtualTimers& time) {
    engine.sleep = [&time](int ms) { time.sleep(ms); };
    engine.onlyLogger = logger.registrationText();
    engine.addressDirectly = true;
    engine.bindDriver();
    engine.setCommPort(0); // the USB ports scanned for the adapter, as --port usb does
    bool done = false;
    Subscriptions handlers;
    handlers.on(engine.events.onThermochronConnected, [&] { engine.download(); });
    handlers.on(engine.events.onReadBigComplete, [&] { done = true; });
    ASSERT_TRUE(engine.startCommunicating());
    time.runUntil([&] { return done; }, 60000);
    ASSERT_TRUE(done);
    engine.stopCommunicating(true);
}

// What a download asks of the adapter: the presence checks and searches are the adapter's
// own search command, one request each, not 64 steps of three bit commands.
TEST(Ds2490Network, ADownloadSearchesWithTheAdaptersOwnSearchCommand) {
    struct Count {
        long control = 0;
        long transfers = 0;
        int pages = 0;
    };
    auto download = [](bool bitByBit) {
        UsbRig rig({0}, bitByBit);
        auto* logger = addRecordedLogger(*rig.net);
        auto time = std::make_shared<VirtualTimers>();
        ReaderEngine engine(rig.provider, time);
        downloadThroughUsb(*logger, engine, *time);
        return Count{rig.controlRequests(), rig.transfers(), logger->pageReads()};
    };
    const Count own = download(false);
    const Count bitByBit = download(true);
    std::printf("DS1922L download through the DS2490: %ld control requests, %ld transfers "
                "(bit by bit: %ld, %ld)\n",
                own.control, own.transfers, bitByBit.control, bitByBit.transfers);
    EXPECT_EQ(own.pages, bitByBit.pages);
    // A presence check bit by bit alone is 192 control requests.
    EXPECT_LE(own.control, 80);
    EXPECT_LE(own.transfers, 200);
    EXPECT_LT(own.transfers * 4, bitByBit.transfers);
}

// What the scan command does: the reader found, every logger listed and its state read.
void scanThroughUsb(ReaderEngine& engine, VirtualTimers& time) {
    engine.sleep = [&time](int ms) { time.sleep(ms); };
    engine.bindDriver();
    engine.setCommPort(0); // the USB ports scanned for the adapter, as --port usb does
    ASSERT_TRUE(engine.startCommunicating());
    time.runUntil([&] { return engine.engineMode != EngineMode::OpenPort; }, 2000);
    ASSERT_TRUE(engine.isRunning());
    std::vector<std::string> found;
    for (const int family : {FamilyDS1921, FamilyDS1922}) {
        std::string rom;
        for (DeviceStatus st = engine.findFirstFamily(family, rom); st == DeviceStatus::Success;
             st = engine.findNextFamily(family, rom))
            found.push_back(rom);
    }
    ASSERT_EQ(found.size(), 2u);
    for (const std::string& reg : found) {
        bool done = false;
        Subscriptions handlers;
        handlers.on(engine.events.onCheckMissionComplete, [&] { done = true; });
        engine.onlyLogger = reg;
        engine.resumeCommunicating();
        time.runUntil([&] { return done; }, 20000);
        engine.pauseCommunicating();
        EXPECT_TRUE(done) << reg;
    }
    engine.stopCommunicating(true);
}

// A command opens the adapter once and lets it go once, at its end: each closing hands the
// adapter back to the system's own driver, which probes it again.
TEST(Ds2490Network, ACommandOpensTheAdapterOnceAndLetsGoOfItAtItsEnd) {
    for (const bool download : {false, true}) {
        SCOPED_TRACE(download ? "download" : "scan");
        UsbRig rig({0});
        auto* logger = addRecordedLogger(*rig.net);
        auto time = std::make_shared<VirtualTimers>();
        const int opens = rig.opens; // the rig's own reader has its adapter open
        const int closes = rig.closes;
        {
            ReaderEngine engine(rig.provider, time);
            if (download)
                downloadThroughUsb(*logger, engine, *time);
            else
                scanThroughUsb(engine, *time);
            EXPECT_EQ(rig.opens - opens, 1);
            EXPECT_EQ(rig.closes - closes, 1) << "the adapter is still held after the command";
        }
        EXPECT_EQ(rig.closes - closes, 1);
    }
}

// An adapter that stops answering its control requests while still on the bus: the command
// fails, says which adapter, and gives up within 30 seconds (the adapter's time-outs and the
// engine's own waits together), however far it had got.
TEST(Ds2490Network, AnAdapterThatStopsAnsweringFailsTheCommandWithinThirtySeconds) {
    enum class When { BeforeTheCommand, AfterTheReaderWasFound, DuringTheDownload };
    for (const When when :
         {When::BeforeTheCommand, When::AfterTheReaderWasFound, When::DuringTheDownload}) {
        SCOPED_TRACE(int(when));
        UsbRig rig({0});
        auto* logger = addRecordedLogger(*rig.net);
        auto time = std::make_shared<VirtualTimers>();
        ReaderEngine engine(rig.provider, time);
        engine.sleep = [&](int ms) { time->sleep(ms); };
        const auto adapterTime0 = rig.adapterTime();
        const uint64_t engineTime0 = time->nowMs();
        if (when == When::BeforeTheCommand) rig.silence();
        engine.bindDriver();
        engine.setCommPort(0);
        bool complete = false, ended = false, failed = false;
        Subscriptions handlers;
        handlers.on(engine.events.onThermochronConnected, [&] {
            if (when == When::AfterTheReaderWasFound) rig.silence();
            engine.download();
        });
        handlers.on(engine.events.onDownloadProgress, [&](int done, int) {
            if (when == When::DuringTheDownload && done == 3) rig.silence();
        });
        handlers.on(engine.events.onReadBigComplete, [&] { complete = true; });
        handlers.on(engine.events.onDownloadEnded, [&](DownloadEnd) { ended = true; });
        handlers.on(engine.events.onReadError, [&](DeviceStatus) { failed = true; });
        if (engine.startCommunicating())
            time->runUntil([&] { return ended || failed || !engine.isRunning(); }, 60000);
        EXPECT_FALSE(complete) << "a download through a silent adapter";
        EXPECT_TRUE(engine.layer().stoppedAnswering(PortTypeUsb, engine.portNum));
        const auto waited = rig.adapterTime() - adapterTime0 +
                            std::chrono::milliseconds(time->nowMs() - engineTime0);
        EXPECT_LT(waited, std::chrono::seconds(30));
        std::printf("adapter silent (%d): %lld ms until the failure\n", int(when),
                    static_cast<long long>(waited.count()));
        engine.stopCommunicating(true);
        (void)logger;
    }
}

// A whole download through the USB adapter: what the provider's links counted on the bus
// (every reset, slot and byte, the searches and the set-up included) is what the network
// behind the emulated adapter saw, and the pages the engine counted are the pages it sent.
TEST(Ds2490Network, DownloadFiguresAreTheNetworksOwn) {
    UsbRig rig({0});
    auto* logger = addRecordedLogger(*rig.net);
    logger->faults().crcErrorOnRead = 30; // one log page comes with a bad CRC
    const onewire::BusStats before = rig.net->busStats();
    const onewire::BusStats countedBefore = rig.provider->busStats();

    auto time = std::make_shared<VirtualTimers>();
    ReaderEngine engine(rig.provider, time);
    downloadThroughUsb(*logger, engine, *time);
    ASSERT_FALSE(HasFatalFailure());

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
