#pragma once
// MeteringLink: a Link that passes every operation to the link it wraps and counts what went
// over the bus in a BusClock: each reset and each time slot at the link's speed (a byte is
// eight slots, a search step three), whatever the adapter behind it. Operations the adapter
// could not carry out count nothing. The port provider puts one in front of every link it
// opens, so that what a command cost on the bus reads the same through every driver.

#include "onewire/bus_timing.h"
#include "onewire/link.h"

#include <memory>
#include <vector>

namespace fw::onewire {

class MeteringLink final : public Link {
public:
    MeteringLink(std::unique_ptr<Link> inner, std::shared_ptr<BusClock> clock);
    ~MeteringLink() override { ownSlots(); } // a resynchronisation in the last operation

    ResetResult reset() override;
    int touchBit(bool bit) override;
    int touchByte(uint8_t byte) override;
    int block(std::span<uint8_t> data) override;
    TripletResult triplet(bool preferred) override;
    SearchPass searchPass(std::span<const uint8_t, 8> path) override;
    bool searchesByItself() const override { return inner_->searchesByItself(); }
    bool stoppedAnswering() const override { return inner_->stoppedAnswering(); }
    bool setSpeed(Speed speed) override { return inner_->setSpeed(speed); }
    Speed speed() const override { return inner_->speed(); }

    long slotsOfItsOwn() const override { return inner_->slotsOfItsOwn(); }

private:
    void byteSlots(Speed speed, uint8_t byte);
    // Counts the slots the adapter put on the bus by itself since the last look.
    void ownSlots();

    std::unique_ptr<Link> inner_;
    std::shared_ptr<BusClock> clock_;
    std::vector<uint8_t> sent_; // a block's bytes as sent (reused)
    long ownSlots_ = 0;         // the adapter's own slots counted so far
};

} // namespace fw::onewire
