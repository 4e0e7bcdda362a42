#pragma once
// The reader engine's clock and timers, kept apart from any toolkit so that the engine and
// the insert automation run the same under the desktop program's event loop, in the command
// line tool and in tests.
//
//  - EngineTimer behaves like a classic periodic window timer: while enabled it fires every
//    interval milliseconds, counted from the moment it was enabled (or its interval changed).
//  - EngineTimers is the source of timers plus the system tick counter.
//  - VirtualTimers runs on virtual time: nothing fires until someone advances the clock;
//    waits inside device work (sleep()) move the clock without firing timers, as a blocking
//    wait on the user-interface thread would. Tests and the simulated network use it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fw {

class EngineTimer {
public:
    virtual ~EngineTimer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    // The handler run at each expiry.
    virtual void setHandler(std::function<void()> handler) = 0;
};

class EngineTimers {
public:
    virtual ~EngineTimers() = default;
    // Milliseconds of a free-running tick counter (wraps like a 32-bit system tick).
    virtual uint32_t tickMs() const = 0;
    virtual std::unique_ptr<EngineTimer> makeTimer() = 0;
    // A blocking wait of the calling thread (device work that must pause).
    virtual void sleep(int ms) = 0;
};

class VirtualTimers : public EngineTimers {
public:
    VirtualTimers() = default;
    ~VirtualTimers() override;
    VirtualTimers(const VirtualTimers&) = delete;
    VirtualTimers& operator=(const VirtualTimers&) = delete;

    uint32_t tickMs() const override { return static_cast<uint32_t>(now_); }
    std::unique_ptr<EngineTimer> makeTimer() override;
    void sleep(int ms) override;

    uint64_t nowMs() const { return now_; }
    // Runs every timer due within the next `ms` milliseconds, in time order, and leaves the
    // clock `ms` later.
    void advance(uint64_t ms);
    // Jumps to the next due timer and fires it; false (clock unchanged) when none is enabled.
    bool fireNext();
    // Fires timers one after the other until `done` holds or `limitMs` of virtual time have
    // passed (or no timer is enabled). Returns done().
    bool runUntil(const std::function<bool()>& done, uint64_t limitMs);

    // Told of every step of the virtual clock (milliseconds passed), for example to move a
    // simulated network's time along.
    std::function<void(uint64_t ms)> onTimePassed;

private:
    class Timer;
    friend class Timer;
    void moveTo(uint64_t t);
    Timer* nextDue() const;

    uint64_t now_ = 0;
    uint64_t sequence_ = 0;
    std::vector<Timer*> timers_;
};

} // namespace fw
