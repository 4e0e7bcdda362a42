#include "onewire/link.h"

namespace fw::onewire {

int Link::touchByte(uint8_t byte) {
    int result = 0;
    for (int i = 0; i < 8; ++i) {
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
        if (r < 0) break;
        b = static_cast<uint8_t>(r);
        ++done;
    }
    return done;
}

TripletResult Link::triplet(bool preferred) {
    TripletResult r;
    const int id = touchBit(true);
    const int cmp = touchBit(true);
    if (id < 0 || cmp < 0) return r;
    r.idBit = id;
    r.cmpBit = cmp;
    r.direction = (id != cmp) ? bool(id) : preferred;
    if (id && cmp) { // no device took part: nothing to write
        r.ok = true;
        return r;
    }
    r.ok = touchBit(r.direction) >= 0;
    return r;
}

} // namespace fw::onewire
