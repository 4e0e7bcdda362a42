/*
 * Default Link operations built from touchBit and reset: a byte is eight bit slots sent least
 * significant bit first, a block is byte by byte, a triplet is two read slots then one write, and
 * a search pass is a reset, 0xF0 and 64 triplets.
 */
#include "onewire/link.h"

namespace fw::onewire {

int Link::touchByte(uint8_t byte) {
    int result = 0;
    for (int i = 0; i < 8; ++i) {
        // Slot i carries bit i, so 0xF0 goes out as 0,0,0,0,1,1,1,1.
        const int bit = touchBit((byte >> i) & 1);
        if (bit < 0) return -1;
        result |= bit << i;
    }
    return result;
}

int Link::block(std::span<uint8_t> data) {
    int done = 0;
    for (auto& b : data) {
        const int r = touchByte(b);
        // Bytes after the first failure keep what was sent; the count says how many were
        // exchanged.
        if (r < 0) break;
        b = static_cast<uint8_t>(r);
        ++done;
    }
    return done;
}

TripletResult Link::triplet(bool preferred) {
    const int id = touchBit(true);
    const int cmp = touchBit(true);
    return completeTriplet(id, cmp, preferred);
}

TripletResult Link::completeTriplet(int id, int cmp, bool preferred) {
    TripletResult r;
    if (id < 0 || cmp < 0) return r;
    r.idBit = id;
    r.cmpBit = cmp;
    // If id is 0 and cmp is 1, every remaining device has a 0, so 0 is taken; if both are 0,
    // `preferred` decides.
    r.direction = (id != cmp) ? bool(id) : preferred;
    if (id && cmp) { // no device took part: nothing to write
        r.ok = true;
        return r;
    }
    r.ok = touchBit(r.direction) >= 0;
    return r;
}

SearchPass Link::searchPass(std::span<const uint8_t, 8> path) {
    SearchPass pass;
    // Short and NoPresence both end as NoDevice; only Failed stays AdapterFailed.
    switch (reset()) {
    case ResetResult::Presence:
        break;
    case ResetResult::Failed:
        return pass;
    default:
        pass.result = PassResult::NoDevice;
        return pass;
    }
    constexpr uint8_t searchRom = 0xF0;
    if (touchByte(searchRom) < 0) return pass;
    for (int bit = 0; bit < 64; ++bit) {
        const auto mask = static_cast<uint8_t>(1u << (bit % 8));
        const TripletResult t = triplet((path[size_t(bit / 8)] & mask) != 0);
        if (!t.ok) return pass;
        if (t.idBit && t.cmpBit) { // nobody takes part any more
            pass.result = PassResult::NoDevice;
            pass.rom = {};
            pass.zeroTaken = {};
            return pass;
        }
        if (t.direction) pass.rom[size_t(bit / 8)] |= mask;
        // Only conflicts where 0 was written are marked.
        if (!t.idBit && !t.cmpBit && !t.direction) pass.zeroTaken[size_t(bit / 8)] |= mask;
    }
    pass.result = PassResult::Found;
    return pass;
}

} // namespace fw::onewire
