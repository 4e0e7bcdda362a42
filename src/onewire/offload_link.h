#pragma once
// OffloadLink: a link whose every operation is carried out through an I/O runner, a function
// that runs a piece of work somewhere (the desktop program: on its device thread, while the
// window keeps serving its events) and returns once the work is done. The link it wraps is
// used by one operation at a time, always through the runner, and destroyed through it too.
//
// PortProvider::setOpener installs one in front of the links a provider opens.

#include "onewire/link.h"

#include <functional>
#include <memory>

namespace fw::onewire {

using IoRunner = std::function<void(const std::function<void()>& work)>;

class OffloadLink : public Link {
public:
    OffloadLink(std::unique_ptr<Link> inner, IoRunner run);
    ~OffloadLink() override;
    OffloadLink(const OffloadLink&) = delete;
    OffloadLink& operator=(const OffloadLink&) = delete;

    ResetResult reset() override;
    int touchBit(bool bit) override;
    int touchByte(uint8_t byte) override;
    int block(std::span<uint8_t> data) override;
    TripletResult triplet(bool preferred) override;
    SearchPass searchPass(std::span<const uint8_t, 8> path) override;
    bool searchesByItself() const override { return inner_->searchesByItself(); }
    bool stoppedAnswering() const override { return inner_->stoppedAnswering(); }
    bool setSpeed(Speed speed) override;
    Speed speed() const override;

    Link& inner() { return *inner_; }

private:
    template <typename F> auto through(F&& op) {
        decltype(op()) result{};
        run_([&] { result = op(); });
        return result;
    }

    std::unique_ptr<Link> inner_;
    IoRunner run_;
};

} // namespace fw::onewire
