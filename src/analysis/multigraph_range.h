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

#include "analysis/haccp.h"
#include "analysis/resampling.h"
#include "analysis/time_analysis.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fw {

struct MultigraphRange {
    double from = 0, to = 0;
    int interval = 1;
    IntervalUnit unit = IntervalUnit::Minutes;

    double step() const { return gridStep(interval, unit); }
};

void addToRange(MultigraphRange& range, bool firstOfComparison, std::span<const double> x);

// Raises the interval, when the range at it needs more rows than an export holds
// (MaxResampledRows), to the first of the usual steps (1, 2, 5, 10, 15, 20, 30 seconds;
// 1, 2, 5, 10, 15, 20, 30 minutes; 1, 2, 3, 4, 6, 8, 12 hours; 1 to 6 days) at or above it
// that fits. An interval that fits is kept.
void fitIntervalToRows(MultigraphRange& range);

// One series of a comparison: its points (x in days, y in the unit it was shown in), each
// point's colour (0x00BBGGRR), each reading in °C where it is a temperature, and how it
// is drawn.
struct MultigraphSeries : ResampleSeries {
    std::vector<uint32_t> colours;
    std::vector<double> celsius; // empty for a humidity series
    bool visible = true;
    bool rightAxis = false; // humidity goes on the right axis
    bool empty() const { return x.empty(); }
};

// The time analysis of every series with points over from..to, with `profile`: for each, its
// title, a line break, the plain report of a run over its points from the first at or after
// `from` while before `to`, and a line break.
std::string rangeAnalysisText(std::span<const MultigraphSeries> series, double from, double to,
                              const TimeAnalysisSettings& profile);

} // namespace fw
