#pragma once
// The wire trace: a Link that passes every operation to the link it wraps and logs it (tag
// wire, level trace) as two lines, what was sent and what came back, with the bytes in hex:
//
//   sent reset                      recv reset presence | no presence | short | failed
//   sent bit 1                      recv bit 0 | recv bit failed
//   sent byte CC                    recv byte CC | recv byte failed
//   sent block A5 20 00 FF          recv block A5 20 00 3C | recv block A5 (1 of 4, failed)
//   sent triplet 1                  recv triplet id 0 cmp 1 dir 0 | recv triplet failed
//   sent speed overdrive            recv speed overdrive | recv speed failed
//
// The port provider wraps every link it opens in one while the trace is on (wireTraceOn), so
// each driver is traced the same way. While the trace is off each operation costs one
// atomic load more than the bare link's.

#include "onewire/link.h"

#include <memory>
#include <string>

namespace fw::onewire {

// True when the wire trace reaches a sink (log tag wire at level trace).
bool wireTraceOn();

class TracingLink final : public Link {
public:
    explicit TracingLink(std::unique_ptr<Link> inner);

    Link& inner() { return *inner_; }

    ResetResult reset() override;
    int touchBit(bool bit) override;
    int touchByte(uint8_t byte) override;
    int block(std::span<uint8_t> data) override;
    TripletResult triplet(bool preferred) override;
    SearchPass searchPass(std::span<const uint8_t, 8> path) override;
    bool searchesByItself() const override { return inner_->searchesByItself(); }
    bool stoppedAnswering() const override { return inner_->stoppedAnswering(); }
    bool setSpeed(Speed speed) override;
    Speed speed() const override { return inner_->speed(); }

private:
    std::unique_ptr<Link> inner_;
    std::string line_; // reused for the block lines
};

} // namespace fw::onewire
