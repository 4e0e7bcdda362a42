#pragma once
// The window's event loop watched: a timer on it and the longest gap between its expiries,
// with the stalls the machine itself caused told apart.

#include "support/core_stall_watch.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>

namespace fw::test {

// The window answers within 100 ms: no gap between two ticks of its timer is longer,
// but for the time the machine itself took a core away meanwhile. On a shared virtual machine
// the host now and then holds a core for 100 to 250 ms; any program sleeping there wakes that
// much late (a bare sleeper in a process of its own shows the same gaps at the same moments).
// CoreStallWatch sees those stalls; what they explain is taken out of the gap.
constexpr auto MaxGap = std::chrono::milliseconds(100);

// Under the sanitizers every call costs several times its time, the window's own work between
// two ticks included (drawing a chart, laying out a table): the release build's runs check the
// pace (no tick later than MaxGap), both builds check that the window never stops.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FW_TIMING_DISTORTED 1
#endif
#endif
#ifdef FW_TIMING_DISTORTED
constexpr bool PaceChecked = false;
#else
constexpr bool PaceChecked = true;
#endif

using Clock = CoreStallWatch::Clock;
using Ms = std::chrono::milliseconds;

// A timer on the window's event loop and the gaps between its expiries.
class EventLoopWatch {
public:
    explicit EventLoopWatch(int tickMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(tickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            tick(Clock::now());
            if (onTick) onTick();
            if (until && until()) loop_.quit();
        });
        last_ = Clock::now();
        timer_.start();
    }
    // Serves the event loop until `done` holds (seen at a tick) or `limitMs` have passed;
    // returns done().
    bool serve(const std::function<bool()>& done, int limitMs) {
        until = done;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop_, &QEventLoop::quit);
        limit.start(limitMs);
        if (!done()) loop_.exec();
        until = nullptr;
        return done();
    }
    void restart() { longest_ = Ms(0), ticks_ = 0, late_ = 0, machineLate_ = 0; }
    // The longest gap, the machine's stalls included.
    Ms longestGap() const { return longest_; }
    int ticks() const { return ticks_; }
    // Gaps over 100 ms once the machine's stalls are taken out, and those it explains.
    int lateTicks() const { return late_; }
    int machineLateTicks() const { return machineLate_; }
    std::string figures() const {
        std::ostringstream out;
        out << "longest event-loop gap " << longest_.count() << " ms; of " << ticks_ << " ticks, "
            << late_ + machineLate_ << " over " << MaxGap.count() << " ms, " << machineLate_
            << " of them while the machine held a core (" << late_ << " left)";
        return out.str();
    }

    std::function<void()> onTick;

private:
    void tick(Clock::time_point now) {
        const auto gap = std::chrono::duration_cast<Ms>(now - last_);
        longest_ = std::max(longest_, gap);
        ++ticks_;
        if (gap > MaxGap) {
            if (gap - stalls_.stalledWithin(last_, now) > MaxGap)
                ++late_;
            else
                ++machineLate_;
        }
        last_ = now;
    }

    CoreStallWatch stalls_;
    std::function<bool()> until;
    QTimer timer_;
    QEventLoop loop_;
    Clock::time_point last_;
    Ms longest_{0};
    int ticks_ = 0;
    int late_ = 0;
    int machineLate_ = 0;
};

} // namespace fw::test
