#pragma once
// CoreStallWatch: one thread on each core that does nothing but sleep a few milliseconds at a
// time. A sleeper that wakes far later than it asked shows that its core was taken from the
// whole machine for that long: on a virtual machine, the host ran something else on it.
// Nothing of the program under test could run on that core meanwhile, so a timing test can
// tell such stalls apart from delays of the program's own making.
//
// Times are std::chrono::steady_clock's (CLOCK_MONOTONIC, as QElapsedTimer's).

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::test {

class CoreStallWatch {
public:
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;

    struct Stall {
        Clock::time_point from, to;
        int core = -1; // -1 when the sleeper could not be held on one core
    };

    // Wake-ups later than `threshold` count as stalls. A sleeper woken on a core that other
    // threads keep busy gets its turn within a few milliseconds (seen: under 4 ms with three
    // threads spinning on its core), so 5 ms is the machine's doing, not the process's.
    explicit CoreStallWatch(Ms threshold = Ms(5));
    ~CoreStallWatch();
    CoreStallWatch(const CoreStallWatch&) = delete;
    CoreStallWatch& operator=(const CoreStallWatch&) = delete;

    // How long within [from, to] some core was stalled.
    Ms stalledWithin(Clock::time_point from, Clock::time_point to) const;
    std::vector<Stall> stalls() const;

private:
    void sleep(int core);

    const Ms threshold_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Stall> stalls_;
    std::vector<std::thread> sleepers_;
};

} // namespace fw::test
