/*
 * Simulates timers on a virtual clock that only moves when asked. Each Timer adds itself to its
 * VirtualTimers owner when built and removes itself when destroyed; if the owner goes first, it
 * clears each timer's back-pointer. Enabling a timer or changing its interval arms it to fall due
 * one interval after the current virtual time. advance, fireNext and runUntil repeatedly take the
 * earliest enabled timer, move the clock to its due time and fire it. sleep only moves the clock.
 */
#include "reader/engine_timer.h"

#include <algorithm>

namespace fw {

class VirtualTimers::Timer : public EngineTimer {
public:
    explicit Timer(VirtualTimers* owner) : owner_(owner) { owner_->timers_.push_back(this); }
    ~Timer() override {
        // The owner is null once the VirtualTimers has been destroyed, so there is no list left to
        // leave.
        if (owner_) std::erase(owner_->timers_, this);
    }
    void setInterval(int ms) override {
        // The interval is at least 1 ms, because a zero interval would re-arm at the same instant
        // and advance would loop forever.
        interval_ = std::max(ms, 1);
        if (enabled_) arm();
    }
    int interval() const override { return interval_; }
    void setEnabled(bool on) override {
        if (on == enabled_) return;
        enabled_ = on;
        if (on) arm();
    }
    bool enabled() const override { return enabled_; }
    void setHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

    void arm() {
        due_ = owner_->now_ + static_cast<uint64_t>(interval_);
        // The sequence number breaks ties between equal due times, so the timer armed earlier
        // fires first.
        order_ = ++owner_->sequence_;
    }
    // Re-arming before the handler runs lets the handler's own setEnabled(false) or setInterval
    // call take effect.
    void fire() {
        arm(); // periodic: the next expiry counts from this one
        if (handler_) handler_();
    }

    VirtualTimers* owner_;
    std::function<void()> handler_;
    int interval_ = 1000;
    bool enabled_ = false;
    uint64_t due_ = 0;
    uint64_t order_ = 0;
};

VirtualTimers::~VirtualTimers() {
    for (Timer* t : timers_)
        t->owner_ = nullptr;
}

std::unique_ptr<EngineTimer> VirtualTimers::makeTimer() {
    return std::make_unique<Timer>(this);
}

void VirtualTimers::moveTo(uint64_t t) {
    if (t <= now_) return;
    const uint64_t passed = t - now_;
    now_ = t;
    if (onTimePassed) onTimePassed(passed);
}

void VirtualTimers::sleep(int ms) {
    if (ms > 0) moveTo(now_ + static_cast<uint64_t>(ms));
}

VirtualTimers::Timer* VirtualTimers::nextDue() const {
    Timer* best = nullptr;
    for (Timer* t : timers_) {
        if (!t->enabled_) continue;
        if (!best || t->due_ < best->due_ || (t->due_ == best->due_ && t->order_ < best->order_))
            best = t;
    }
    return best;
}

bool VirtualTimers::fireNext() {
    Timer* t = nextDue();
    if (!t) return false;
    moveTo(t->due_);
    t->fire();
    return true;
}

void VirtualTimers::advance(uint64_t ms) {
    const uint64_t target = now_ + ms;
    for (;;) {
        Timer* t = nextDue();
        // Timers due exactly at the target still fire. For example, from time 0 with a 1000 ms
        // timer, advance(1000) fires it once, re-arms it for 2000 and leaves the clock at 1000.
        if (!t || t->due_ > target) break;
        moveTo(t->due_);
        t->fire();
    }
    moveTo(target);
}

bool VirtualTimers::runUntil(const std::function<bool()>& done, uint64_t limitMs) {
    const uint64_t limit = now_ + limitMs;
    while (!done()) {
        Timer* t = nextDue();
        if (!t || t->due_ > limit) return done();
        moveTo(t->due_);
        t->fire();
    }
    return true;
}

} // namespace fw
