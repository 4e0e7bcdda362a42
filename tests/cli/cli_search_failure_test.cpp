// A search of the network that fails part way (the adapter fails a search pass, or a ROM comes
// with a bad CRC) after the first of two loggers was found: the list is marked as not
// complete and the failure names the port, rather than one logger passing for the network.
#include "cli/cli_device.h"
#include "sim/sim_network.h"

#include <gtest/gtest.h>

namespace fw::cli {
namespace {

using namespace fw::onewire;

enum class PassFault { None, AdapterFailed, BadRomCrc };

// Passes everything to the simulated bus; once armed, every DS1922-family search pass after
// the first one that found a device fails as `fault` says.
class FailingSearchLink : public Link {
public:
    struct Control {
        PassFault fault = PassFault::None;
        bool armed = false;
        int familyPassesFound = 0;
    };
    FailingSearchLink(std::unique_ptr<Link> bus, Control& control)
        : bus_(std::move(bus)), control_(control) {}

    ResetResult reset() override { return bus_->reset(); }
    int touchBit(bool bit) override { return bus_->touchBit(bit); }
    int touchByte(uint8_t byte) override { return bus_->touchByte(byte); }
    int block(std::span<uint8_t> data) override { return bus_->block(data); }
    TripletResult triplet(bool preferred) override { return bus_->triplet(preferred); }
    // A whole pass at a time, as an adapter with a search command of its own: so that the
    // passes come here.
    bool searchesByItself() const override { return true; }
    bool stoppedAnswering() const override { return bus_->stoppedAnswering(); }
    bool setSpeed(Speed speed) override { return bus_->setSpeed(speed); }
    Speed speed() const override { return bus_->speed(); }
    long slotsOfItsOwn() const override { return bus_->slotsOfItsOwn(); }

    SearchPass searchPass(std::span<const uint8_t, 8> path) override {
        const bool ds1922Pass = control_.armed && path[0] == 0x41;
        if (ds1922Pass && control_.familyPassesFound > 0 &&
            control_.fault == PassFault::AdapterFailed)
            return {};
        SearchPass pass = bus_->searchPass(path);
        if (ds1922Pass && pass.result == PassResult::Found && control_.familyPassesFound++ > 0 &&
            control_.fault == PassFault::BadRomCrc)
            pass.rom[3] ^= 0x10;
        return pass;
    }

private:
    std::unique_ptr<Link> bus_;
    Control& control_;
};

TEST(CliSearchFailure, APartialListIsNotTheNetwork) {
    const struct {
        PassFault fault;
        const char* name;
    } cases[] = {{PassFault::None, "no fault"},
                 {PassFault::AdapterFailed, "adapter failed"},
                 {PassFault::BadRomCrc, "bad ROM CRC"}};
    std::vector<std::string> wholeList;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto net = std::make_shared<sim::SimNetwork>(1'700'000'000);
        net->addLogger(sim::Model::DS1922L);
        net->addLogger(sim::Model::DS1922L);
        FailingSearchLink::Control control{.fault = c.fault};
        DeviceSession s;
        s.provider = std::make_shared<PortProvider>();
        s.provider->addPort(PortTypeUsb, 0, [&] {
            return std::make_unique<FailingSearchLink>(net->makeLink(), control);
        });
        s.time = std::make_shared<VirtualTimers>();
        s.engine = std::make_unique<ReaderEngine>(s.provider, s.time);
        s.engine->bindDriver();
        s.engine->setCommPort(0);
        ASSERT_TRUE(s.start());
        control.armed = true;

        const std::vector<std::string> found = s.listLoggers();
        if (c.fault == PassFault::None) {
            EXPECT_EQ(found.size(), 2u);
            EXPECT_FALSE(s.searchFailed);
            EXPECT_EQ(s.searchFailure(), "");
            wholeList = found;
        } else {
            ASSERT_EQ(found.size(), 1u);
            ASSERT_EQ(wholeList.size(), 2u);
            EXPECT_EQ(found[0], wholeList[0]);
            EXPECT_TRUE(s.searchFailed);
            EXPECT_EQ(s.adapterFailure(), "");
            EXPECT_EQ(s.searchFailure(), "The search of the 1-Wire network failed part way; the "
                                         "list of loggers is not complete. Port: usb:0");
        }
        s.engine->stopCommunicating(true);
        s.engine.reset();
    }
}

} // namespace
} // namespace fw::cli
