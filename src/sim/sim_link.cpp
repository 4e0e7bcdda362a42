/*
 * Forwards each reset and bit slot to the simulated network at the current speed, counts completed
 * bytes, and lets the network cut a block short.
 */
#include "sim/sim_link.h"

#include "sim/sim_network.h"

namespace fw::sim {

onewire::ResetResult SimLink::reset() {
    return net_.busReset(speed_);
}

int SimLink::touchBit(bool bit) {
    return net_.busSlot(speed_, bit) ? 1 : 0;
}

int SimLink::touchByte(uint8_t byte) {
    // A negative result is not counted as an exchanged byte.
    const int r = Link::touchByte(byte);
    if (r >= 0) net_.countByte();
    return r;
}

int SimLink::block(std::span<uint8_t> data) {
    if (!data.empty() && net_.nextBlockIsShort()) {
        // The adapter gives up halfway: only the first half is exchanged.
        return Link::block(data.first(data.size() / 2));
    }
    return Link::block(data);
}

bool SimLink::setSpeed(onewire::Speed speed) {
    speed_ = speed;
    return true;
}

} // namespace fw::sim
