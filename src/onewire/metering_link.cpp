#include "onewire/metering_link.h"

namespace fw::onewire {

MeteringLink::MeteringLink(std::unique_ptr<Link> inner, std::shared_ptr<BusClock> clock)
    : inner_(std::move(inner)), clock_(std::move(clock)) {
    ownSlots(); // the set-up of the opening
}

void MeteringLink::ownSlots() {
    for (const long n = inner_->slotsOfItsOwn(); ownSlots_ < n; ++ownSlots_)
        clock_->slot(Speed::Standard, true);
}

void MeteringLink::byteSlots(Speed speed, uint8_t byte) {
    for (int i = 0; i < 8; ++i)
        clock_->slot(speed, ((byte >> i) & 1) != 0);
    clock_->byte();
}

ResetResult MeteringLink::reset() {
    ownSlots();
    const Speed speed = inner_->speed();
    const ResetResult r = inner_->reset();
    if (r != ResetResult::Failed) clock_->reset(speed);
    return r;
}

int MeteringLink::touchBit(bool bit) {
    ownSlots();
    const Speed speed = inner_->speed();
    const int r = inner_->touchBit(bit);
    if (r >= 0) clock_->slot(speed, bit);
    return r;
}

int MeteringLink::touchByte(uint8_t byte) {
    ownSlots();
    const Speed speed = inner_->speed();
    const int r = inner_->touchByte(byte);
    if (r >= 0) byteSlots(speed, byte);
    return r;
}

int MeteringLink::block(std::span<uint8_t> data) {
    ownSlots();
    const Speed speed = inner_->speed();
    // What was sent: the block is answered in place.
    sent_.assign(data.begin(), data.end());
    const int n = inner_->block(data);
    for (int i = 0; i < n && i < static_cast<int>(sent_.size()); ++i)
        byteSlots(speed, sent_[static_cast<std::size_t>(i)]);
    return n;
}

TripletResult MeteringLink::triplet(bool preferred) {
    ownSlots();
    const Speed speed = inner_->speed();
    const TripletResult r = inner_->triplet(preferred);
    if (r.ok) {
        clock_->slot(speed, true);                                    // the id bit
        clock_->slot(speed, true);                                    // its complement
        if (!(r.idBit && r.cmpBit)) clock_->slot(speed, r.direction); // none: no write
    }
    return r;
}

SearchPass MeteringLink::searchPass(std::span<const uint8_t, 8> path) {
    // Step by step, each step counted, unless the adapter searches by itself.
    if (!inner_->searchesByItself()) return Link::searchPass(path);
    ownSlots();
    const Speed speed = inner_->speed();
    const SearchPass pass = inner_->searchPass(path);
    if (pass.result == PassResult::AdapterFailed) return pass;
    // A pass that found nobody is counted as its reset: how far it got the adapter keeps to
    // itself.
    clock_->reset(speed);
    if (pass.result == PassResult::NoDevice) return pass;
    constexpr uint8_t searchRom = 0xF0;
    byteSlots(speed, searchRom);
    for (int bit = 0; bit < 64; ++bit) {
        clock_->slot(speed, true); // the id bit
        clock_->slot(speed, true); // its complement
        clock_->slot(speed, (pass.rom[size_t(bit / 8)] >> (bit % 8)) & 1);
    }
    return pass;
}

} // namespace fw::onewire
