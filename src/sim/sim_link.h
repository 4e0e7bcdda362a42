#pragma once
// The link through which the 1-Wire layer drives the simulated network: every operation is
// broken down into reset pulses and single time slots on the virtual bus, and counted.

#include "onewire/link.h"

namespace fw::sim {

class SimNetwork;

class SimLink : public onewire::Link {
public:
    explicit SimLink(SimNetwork& network) : net_(network) {}

    onewire::ResetResult reset() override;
    int touchBit(bool bit) override;
    int touchByte(uint8_t byte) override;
    int block(std::span<uint8_t> data) override;
    bool setSpeed(onewire::Speed speed) override;
    onewire::Speed speed() const override { return speed_; }

private:
    SimNetwork& net_;
    onewire::Speed speed_ = onewire::Speed::Standard;
};

} // namespace fw::sim
