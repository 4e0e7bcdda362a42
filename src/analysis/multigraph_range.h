#pragma once
// The export range and grid interval a comparison offers, updated as series are copied in.
//
// The first series of a comparison sets the range to its first and last time and the
// interval from the spacing of its first two points: fewer than two points give 1 minute,
// a spacing under 1 second 60 minutes, under 60 seconds the spacing in whole seconds,
// otherwise in whole minutes. A further series widens the range to include it and, when
// its spacing is 1 second or more, may lower the interval: under 110 seconds to the spacing
// in whole seconds (unless the interval is already in seconds and no larger), from 110
// seconds, when the interval is in minutes, to the spacing in whole minutes when that is
// smaller. A further series with fewer than two points sets 1 minute.
//
// Times are days since 30/12/1899.

#include "analysis/resampling.h"

#include <span>

namespace fw {

struct MultigraphRange {
    double from = 0, to = 0;
    int interval = 1;
    IntervalUnit unit = IntervalUnit::Minutes;

    double step() const { return gridStep(interval, unit); }
};

void addToRange(MultigraphRange& range, bool firstOfComparison, std::span<const double> x);

} // namespace fw
