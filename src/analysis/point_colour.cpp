/*
 * Gives each colour class its name and builds class lists. initialColours compares raw counts with
 * the mission thresholds, and recolourByLimits compares display values with limits, both through
 * classOf. segmentColour merges the classes at a segment's two ends.
 */
#include "analysis/point_colour.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace fw {

std::string_view pointColourName(PointColour colour) {
    switch (colour) {
    case PointColour::Low:
        return "low";
    case PointColour::Normal:
        return "normal";
    case PointColour::High:
        return "high";
    case PointColour::Blue:
        return "blue";
    case PointColour::Fail:
        return "fail";
    }
    // Fallback for a value outside the named classes.
    return "normal";
}

namespace {

// Both comparisons are strict, so a value equal to a limit is Normal. A NaN value is neither above
// nor below, so it is Normal too.
template <typename T, typename Limit> PointColour classOf(T value, Limit low, Limit high) {
    if (value > high) return PointColour::High;
    if (value < low) return PointColour::Low;
    return PointColour::Normal;
}

} // namespace

std::vector<PointColour> initialColours(std::span<const int> counts, int lowThreshold,
                                        int highThreshold, bool elevenBit) {
    const int scale = elevenBit ? 8 : 1;
    // The multiplication is done in long long. With elevenBit, a threshold of 10 becomes 80, so
    // count 80 is Normal and 81 is High.
    const long long low = static_cast<long long>(lowThreshold) * scale;
    const long long high = static_cast<long long>(highThreshold) * scale;
    std::vector<PointColour> colours(counts.size(), PointColour::Normal);
    for (std::size_t i = 0; i < counts.size(); ++i)
        colours[i] = classOf(static_cast<long long>(counts[i]), low, high);
    return colours;
}

std::vector<PointColour> initialColours(const ResultsRecord& record) {
    // Without a temperature log, no counts are compared and every reading ends up Normal after the
    // resize.
    const int n = record.temperatureLogged ? record.entries : 0;
    std::vector<int> counts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        counts[static_cast<std::size_t>(i)] = record.readings[i].count;
    std::vector<PointColour> colours = initialColours(
        counts, record.mission.lowThreshold, record.mission.highThreshold, record.tcHighRes);
    // Readings beyond the logged entries are Normal, and a readingCount below entries cuts the
    // list short.
    colours.resize(static_cast<std::size_t>(record.readingCount), PointColour::Normal);
    return colours;
}

void recolourByLimits(std::span<const double> values, double lowLimit, double highLimit,
                      std::span<PointColour> colours) {
    const std::size_t n = std::min(values.size(), colours.size());
    for (std::size_t i = 0; i < n; ++i)
        colours[i] = classOf(values[i], lowLimit, highLimit);
}

PointColour segmentColour(PointColour a, PointColour b) {
    // The order sets priority: Blue with Fail gives Fail, and Low with High gives High.
    for (PointColour c :
         {PointColour::High, PointColour::Low, PointColour::Fail, PointColour::Blue})
        if (a == c || b == c) return c;
    return PointColour::Normal;
}

} // namespace fw
