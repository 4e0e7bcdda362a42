#pragma once
// Test bench for the device layers: a simulated network on simulated port 0, a reader
// selected on it, waits turned into virtual time, and an optional tamper stage between the
// layer and the network for fault injection.

#include "onewire/link.h"
#include "onewire/port_provider.h"
#include "onewire/port_setup.h"
#include "sim/sim_network.h"
#include "sim/sim_time.h"

#include <functional>
#include <memory>
#include <span>

namespace fw::test {

// Wraps a real link and lets a test change what goes to the bus or what comes back.
class TamperLink : public onewire::Link {
public:
    struct Hooks {
        std::function<void(std::span<uint8_t>)> beforeBlock; // may change what is sent
        std::function<void(std::span<uint8_t>)> afterBlock;  // may change what came back
        std::function<uint8_t(uint8_t)> sendByte;            // touchByte: what really goes out
        std::function<int(uint8_t sent, int got)> gotByte;   // touchByte: what is reported
    };
    TamperLink(std::unique_ptr<onewire::Link> inner, std::shared_ptr<Hooks> hooks)
        : inner_(std::move(inner)), hooks_(std::move(hooks)) {}
    onewire::ResetResult reset() override { return inner_->reset(); }
    int touchBit(bool bit) override { return inner_->touchBit(bit); }
    int touchByte(uint8_t byte) override {
        const int got = inner_->touchByte(hooks_->sendByte ? hooks_->sendByte(byte) : byte);
        return hooks_->gotByte ? hooks_->gotByte(byte, got) : got;
    }
    int block(std::span<uint8_t> data) override {
        if (hooks_->beforeBlock) hooks_->beforeBlock(data);
        const int n = inner_->block(data);
        if (hooks_->afterBlock) hooks_->afterBlock(data);
        return n;
    }
    onewire::TripletResult triplet(bool preferred) override { return inner_->triplet(preferred); }
    bool setSpeed(onewire::Speed speed) override { return inner_->setSpeed(speed); }
    onewire::Speed speed() const override { return inner_->speed(); }

private:
    std::unique_ptr<onewire::Link> inner_;
    std::shared_ptr<Hooks> hooks_;
};

inline double benchStart() {
    return double(sim::secondsFromCivil({2026, 12, 1, 8, 0, 0}));
}

struct DeviceBench {
    std::shared_ptr<sim::SimNetwork> net = std::make_shared<sim::SimNetwork>(benchStart());
    std::shared_ptr<onewire::PortProvider> provider = std::make_shared<onewire::PortProvider>();
    std::shared_ptr<TamperLink::Hooks> hooks = std::make_shared<TamperLink::Hooks>();

    DeviceBench() {
        auto network = net;
        auto h = hooks;
        provider->addPort(onewire::PortTypeSim, 0, [network, h]() {
            return std::make_unique<TamperLink>(network->makeLink(), h);
        });
    }

    // Binds the reader to the simulated port; waits advance the virtual clock.
    template <class Reader> void connect(Reader& reader) {
        reader.bindDriver();
        reader.selectPort(onewire::PortTypeSim, 0);
        auto network = net;
        reader.sleep = [network](int ms) { network->advance(ms / 1000.0); };
    }
};

} // namespace fw::test
