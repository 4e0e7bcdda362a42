#pragma once
// Bus-time accounting: every reset and time slot the master generates, at the speed of the
// link, with the recommended timings of the 1-Wire timing
// application note (standard: reset 960 us, every slot 70 us; overdrive: reset 121 us,
// write-1 8.5 us, write-0 10 us, read 9 us). Kept in nanoseconds so overdrive halves add up.

#include "onewire/link.h"

#include <cstdint>

namespace fw::onewire {

struct BusTiming {
    int64_t resetNs;
    int64_t write1Ns; // a write-1 slot (also what a read slot costs when nothing answers)
    int64_t write0Ns;
    int64_t readNs;
};

const BusTiming& busTiming(Speed speed);

struct BusStats {
    int64_t nanos = 0;
    int64_t resets = 0;
    int64_t timeSlots = 0;
    int64_t bytes = 0; // full bytes the master exchanged through touchByte/block

    double micros() const { return double(nanos) / 1000.0; }
};

class BusClock {
public:
    void reset(Speed speed);
    // A slot in which the master writes `bit` (a 1 is a read slot).
    void slot(Speed speed, bool bit);
    void byte() { ++stats_.bytes; }
    const BusStats& stats() const { return stats_; }
    void clear() { stats_ = {}; }

private:
    BusStats stats_;
};

} // namespace fw::onewire
