#include "support/core_stall_watch.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace fw::test {

namespace {
constexpr auto SleepStep = std::chrono::milliseconds(5);
}

CoreStallWatch::CoreStallWatch(Ms threshold) : threshold_(threshold) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) cores.push_back(cpu);
    if (cores.empty()) cores.push_back(-1);
    for (int core : cores)
        sleepers_.emplace_back([this, core] { sleep(core); });
}

CoreStallWatch::~CoreStallWatch() {
    stop_ = true;
    for (std::thread& t : sleepers_)
        t.join();
}

void CoreStallWatch::sleep(int core) {
    if (core >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0) core = -1;
    }
    while (!stop_) {
        const Clock::time_point due = Clock::now() + SleepStep;
        std::this_thread::sleep_until(due);
        const Clock::time_point woke = Clock::now();
        if (woke - due > threshold_) {
            std::lock_guard lock(mutex_);
            stalls_.push_back({due, woke, core});
        }
    }
}

CoreStallWatch::Ms CoreStallWatch::stalledWithin(Clock::time_point from,
                                                 Clock::time_point to) const {
    // The stalls' union within [from, to]: a thread can wait on either core, for its timer
    // on one and then for its turn on the other.
    std::vector<std::pair<Clock::time_point, Clock::time_point>> spans;
    {
        std::lock_guard lock(mutex_);
        for (const Stall& s : stalls_) {
            const Clock::time_point a = std::max(s.from, from), b = std::min(s.to, to);
            if (a < b) spans.emplace_back(a, b);
        }
    }
    std::sort(spans.begin(), spans.end());
    Clock::duration held{};
    Clock::time_point reached = from;
    for (const auto& [a, b] : spans) {
        if (b <= reached) continue;
        held += b - std::max(a, reached);
        reached = b;
    }
    return std::chrono::duration_cast<Ms>(held);
}

std::vector<CoreStallWatch::Stall> CoreStallWatch::stalls() const {
    std::lock_guard lock(mutex_);
    return stalls_;
}

} // namespace fw::test
