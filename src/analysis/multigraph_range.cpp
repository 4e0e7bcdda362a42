/*
 * Keeps a comparison's export range and grid interval. addToRange is called once per series copied
 * in, with firstOfComparison set on the first call. fitIntervalToRows can then raise the interval
 * so the range fits an export. rangeAnalysisText runs the time analysis for each series over a
 * chosen span.
 */
#include "analysis/multigraph_range.h"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

constexpr double SecondsPerDay = 86400;

// Rounds to the nearest whole unit and keeps the result within 1..9999. For example, 89 s in
// minutes gives 1, and 0.4 s in seconds rounds to 0 and becomes 1.
int wholeUnits(double seconds, double unitSeconds) {
    return std::clamp(static_cast<int>(std::lround(seconds / unitSeconds)), 1, 9999);
}

} // namespace

void addToRange(MultigraphRange& range, bool firstOfComparison, std::span<const double> x) {
    // An empty series leaves the range as it was, then falls into the fewer-than-two case below.
    if (!x.empty()) {
        if (firstOfComparison) {
            range.from = x.front();
            range.to = x.back();
        } else {
            range.from = std::min(range.from, x.front());
            range.to = std::max(range.to, x.back());
        }
    }
    if (x.size() < 2) {
        range.interval = 1;
        range.unit = IntervalUnit::Minutes;
        return;
    }
    // Only the first two points set the spacing: points 30 seconds apart give (30 / 86400) days ×
    // 86400 = 30.
    const double spacing = (x[1] - x[0]) * SecondsPerDay;
    if (firstOfComparison) {
        if (spacing < 1) {
            range.interval = 60;
            range.unit = IntervalUnit::Minutes;
        } else if (spacing < 60) {
            range.interval = wholeUnits(spacing, 1);
            range.unit = IntervalUnit::Seconds;
        } else {
            range.interval = wholeUnits(spacing, 60);
            range.unit = IntervalUnit::Minutes;
        }
        return;
    }
    // A further series whose points are under 1 second apart leaves the interval unchanged.
    if (spacing < 1) return;
    if (spacing < 110) {
        const int seconds = wholeUnits(spacing, 1);
        // With 2 minutes set, a series 90 s apart gives 90 seconds; with 30 seconds set, a series
        // 45 s apart keeps 30.
        if (range.unit != IntervalUnit::Seconds || range.interval > seconds) {
            range.interval = seconds;
            range.unit = IntervalUnit::Seconds;
        }
    } else if (range.unit == IntervalUnit::Minutes) {
        const int minutes = wholeUnits(spacing, 60);
        if (minutes < range.interval) range.interval = minutes;
    }
}

void fitIntervalToRows(MultigraphRange& range) {
    // Rows are filled while their time lies before the end: the span over the step, rounded
    // up, and the last of them must stay below the limit.
    const auto fits = [&](double step) {
        // The small epsilon stops a span that is an exact multiple of the step from counting an
        // extra row through rounding error. A day at 1 minute is 1440 rows and fits; a day at 1
        // second is 86400 and does not.
        return std::ceil((range.to - range.from) / step - 1e-9) < MaxResampledRows;
    };
    if (range.to <= range.from || fits(range.step())) return;
    constexpr int StepsSeconds[] = {1,     2,      5,      10,     15,     20,    30,
                                    60,    120,    300,    600,    900,    1200,  1800,
                                    3600,  7200,   10800,  14400,  21600,  28800, 43200,
                                    86400, 172800, 259200, 345600, 432000, 518400};
    const double current = range.step() * SecondsPerDay;
    for (const int seconds : StepsSeconds) {
        // Steps below the current one are skipped, and the tolerance allows for the day-to-seconds
        // conversion.
        if (seconds + 1e-6 < current) continue;
        // Steps of a minute or more are stored in minutes, so 3600 seconds becomes 60 minutes.
        const bool inSeconds = seconds < 60;
        const MultigraphRange candidate{range.from, range.to, inSeconds ? seconds : seconds / 60,
                                        inSeconds ? IntervalUnit::Seconds : IntervalUnit::Minutes};
        if (fits(candidate.step())) {
            range.interval = candidate.interval;
            range.unit = candidate.unit;
            return;
        }
    }
    // Beyond the steps: whole days, as few as fit (the interval box stops at 9999 minutes).
    const double days = std::ceil((range.to - range.from) / (MaxResampledRows - 1));
    range.interval = std::min(9999, static_cast<int>(days) * 1440);
    range.unit = IntervalUnit::Minutes;
}

std::string rangeAnalysisText(std::span<const MultigraphSeries> series, double from, double to,
                              const TimeAnalysisSettings& profile) {
    std::string text;
    for (const MultigraphSeries& s : series) {
        // A series with no points adds nothing, not even its title. A series with points but none
        // in the span still adds its title and a report over no points.
        if (s.empty()) continue;
        const RangePoints range = pointsInRange(s.x, from, to);
        std::vector<HaccpPoint> points;
        points.reserve(range.end - range.begin);
        for (std::size_t i = range.begin; i < range.end && i < s.y.size(); ++i)
            points.push_back({s.x[i], i < s.celsius.size() ? s.celsius[i] : s.y[i]});
        text += s.title;
        text += "\r\n";
        text += plainReport(runTimeAnalysis(profile, AnalysisType::TimeAnalysis, points));
        text += "\r\n";
    }
    return text;
}

} // namespace fw
