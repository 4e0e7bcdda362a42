/*
 * Tests how a multigraph's shared time range and resampling interval are built and then fitted.
 * addToRange with the first flag set replaces from, to and the interval with what one series
 * gives. Later series widen the range and may lower the interval. fitIntervalToRows raises an
 * interval that would need too many rows, and every fitted range is then passed to resample to
 * check that the export table is actually produced. All times are day numbers, so one second is
 * 1/86400.
 */
#include "analysis/multigraph_range.h"
#include "analysis/resampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace fw;

namespace {

// Time offsets are fractions of a day; Start only moves every series away from day zero.
constexpr double Second = 1.0 / 86400;
constexpr double Start = 45000;

// Returns count day-number times spaced `seconds` apart, beginning offsetSeconds after Start;
// every(30, 3) gives Start, Start + 30 s and Start + 60 s.
std::vector<double> every(double seconds, int count, double offsetSeconds = 0) {
    std::vector<double> x;
    for (int i = 0; i < count; ++i)
        x.push_back(Start + (offsetSeconds + i * seconds) * Second);
    return x;
}

} // namespace

TEST(MultigraphRange, FirstSeriesSetsRangeAndInterval) {
    struct Case {
        double spacing;
        int count;
        int interval;
        IntervalUnit unit;
    };
    const Case cases[] = {
        {30, 3, 30, IntervalUnit::Seconds},  {600, 3, 10, IntervalUnit::Minutes},
        {0.5, 3, 60, IntervalUnit::Minutes}, {59.6, 3, 60, IntervalUnit::Seconds},
        {90, 3, 2, IntervalUnit::Minutes},   {600, 1, 1, IntervalUnit::Minutes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        // The starting fields are arbitrary, because with the first flag set the expectations
        // below require all four to be replaced by what the series gives.
        MultigraphRange r{1, 2, 7, IntervalUnit::Seconds};
        const auto x = every(c.spacing, c.count);
        addToRange(r, true, x);
        EXPECT_EQ(r.interval, c.interval);
        EXPECT_EQ(r.unit, c.unit);
        EXPECT_DOUBLE_EQ(r.from, x.front());
        EXPECT_DOUBLE_EQ(r.to, x.back());
    }
}

TEST(MultigraphRange, FurtherSeriesWidenTheRangeAndMayLowerTheInterval) {
    struct Case {
        const char* name;
        MultigraphRange before;
        double spacing;
        int count;
        int interval;
        IntervalUnit unit;
    };
    using enum IntervalUnit;
    // Every case starts from a range of 100 s to 200 s and adds points from 50 s. So from always
    // becomes 50 s, and to becomes the later of 200 s and the new series' last point.
    const Case cases[] = {
        {"10 min then 5 min", {0, 0, 10, Minutes}, 300, 3, 5, Minutes},
        {"5 min then 10 min keeps 5", {0, 0, 5, Minutes}, 600, 3, 5, Minutes},
        {"minutes then 30 s", {0, 0, 10, Minutes}, 30, 3, 30, Seconds},
        {"20 s then 30 s keeps 20", {0, 0, 20, Seconds}, 30, 3, 20, Seconds},
        {"40 s then 30 s", {0, 0, 40, Seconds}, 30, 3, 30, Seconds},
        {"seconds then 10 min keeps seconds", {0, 0, 30, Seconds}, 600, 3, 30, Seconds},
        {"under a second changes nothing", {0, 0, 10, Minutes}, 0.5, 3, 10, Minutes},
        {"one point sets 1 min", {0, 0, 30, Seconds}, 60, 1, 1, Minutes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultigraphRange r = c.before;
        r.from = Start + 100 * Second;
        r.to = Start + 200 * Second;
        // The false flag marks a further series, so the range is only widened and the interval
        // compared with the one already held.
        addToRange(r, false, every(c.spacing, c.count, 50));
        EXPECT_EQ(r.interval, c.interval);
        EXPECT_EQ(r.unit, c.unit);
        EXPECT_DOUBLE_EQ(r.from, Start + 50 * Second);
        EXPECT_DOUBLE_EQ(r.to, std::max(Start + 200 * Second,
                                        Start + (50 + (c.count - 1) * c.spacing) * Second));
    }
}

TEST(MultigraphRange, AnIntervalNeedingTooManyRowsIsRaisedToAUsualStepThatFits) {
    struct Case {
        double days;
        int interval;
        IntervalUnit unit;
        int fitted;
        IntervalUnit fittedUnit;
    };
    const auto S = IntervalUnit::Seconds;
    const auto M = IntervalUnit::Minutes;
    const Case cases[] = {
        {13, 1, M, 1, M},       // 18,720 rows: kept
        {14, 7, M, 7, M},       // fits: an unusual interval is kept too
        {14, 1, M, 2, M},       // 29/11-13/12 at a minute: 20,160 rows
        {1, 1, S, 5, S},        // 86,400 rows; 2 s still 43,200
        {2, 7, S, 10, S},       // raised from where it was, not from the bottom of the steps
        {400, 1, M, 30, M},     // 576,000 minutes
        {36525, 1, M, 2880, M}, // a century: two days
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        // The range covers c.days days starting at Start, at the case's interval.
        MultigraphRange r{Start, Start + c.days, c.interval, c.unit};
        fitIntervalToRows(r);
        EXPECT_EQ(r.interval, c.fitted);
        EXPECT_EQ(r.unit, c.fittedUnit);
        EXPECT_DOUBLE_EQ(r.from, Start);
        // The export at the fitted interval is written, over a series covering the range.
        ResampleSeries s;
        s.title = "Fridge";
        // The stride is at least days / 1000, which keeps long ranges to about a thousand points;
        // for the century, 2 days against 36.5 days gives a 36.5-day stride.
        for (double x = Start; x <= Start + c.days; x += std::max(r.step(), c.days / 1000)) {
            s.x.push_back(x);
            s.y.push_back(4);
        }
        // A one-element span, so the single series is resampled over the fitted range and step.
        const ResampleOutcome out = resample(std::span(&s, 1), r.from, r.to, r.step());
        EXPECT_TRUE(out.table) << out.message;
    }
    // An empty or reversed range changes nothing.
    MultigraphRange empty{Start, Start, 1, IntervalUnit::Seconds};
    fitIntervalToRows(empty);
    EXPECT_EQ(empty.interval, 1);
    EXPECT_EQ(empty.unit, IntervalUnit::Seconds);
}
