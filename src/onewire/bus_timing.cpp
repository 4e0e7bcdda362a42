#include "onewire/bus_timing.h"

namespace fw::onewire {

namespace {
// Recommended master timings, in nanoseconds.
// Standard: reset H 480 + I 70 + J 410; write-1 A 6 + B 64; write-0 C 60 + D 10;
// read A 6 + E 9 + F 55.
constexpr BusTiming Standard{960'000, 70'000, 70'000, 70'000};
// Overdrive: reset G 2.5 + H 70 + I 8.5 + J 40; write-1 A 1 + B 7.5; write-0 C 7.5 + D 2.5;
// read A 1 + E 1 + F 7.
constexpr BusTiming Overdrive{121'000, 8'500, 10'000, 9'000};
} // namespace

const BusTiming& busTiming(Speed speed) {
    return speed == Speed::Overdrive ? Overdrive : Standard;
}

void BusClock::reset(Speed speed) {
    stats_.nanos += busTiming(speed).resetNs;
    ++stats_.resets;
}

void BusClock::slot(Speed speed, bool bit) {
    const BusTiming& t = busTiming(speed);
    stats_.nanos += bit ? t.readNs : t.write0Ns;
    ++stats_.timeSlots;
}

} // namespace fw::onewire
