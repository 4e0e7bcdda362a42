#include "onewire/offload_link.h"

namespace fw::onewire {

OffloadLink::OffloadLink(std::unique_ptr<Link> inner, IoRunner run)
    : inner_(std::move(inner)), run_(std::move(run)) {}

OffloadLink::~OffloadLink() {
    // Closing the adapter (a last reset, the port's close) belongs with its other calls.
    if (run_)
        run_([this] { inner_.reset(); });
    else
        inner_.reset();
}

ResetResult OffloadLink::reset() {
    return through([&] { return inner_->reset(); });
}

int OffloadLink::touchBit(bool bit) {
    return through([&] { return inner_->touchBit(bit); });
}

int OffloadLink::touchByte(uint8_t byte) {
    return through([&] { return inner_->touchByte(byte); });
}

int OffloadLink::block(std::span<uint8_t> data) {
    return through([&] { return inner_->block(data); });
}

TripletResult OffloadLink::triplet(bool preferred) {
    return through([&] { return inner_->triplet(preferred); });
}

SearchPass OffloadLink::searchPass(std::span<const uint8_t, 8> path) {
    return through([&] { return inner_->searchPass(path); });
}

bool OffloadLink::setSpeed(Speed speed) {
    return through([&] { return inner_->setSpeed(speed); });
}

Speed OffloadLink::speed() const {
    return inner_->speed(); // the speed last set: no adapter traffic
}

} // namespace fw::onewire
