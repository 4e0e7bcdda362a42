#pragma once
// The colour class of each reading on the log graph: below the low limit, within the limits,
// above the high limit, and the two colours the HACCP tests paint (blue, fail). The window
// maps each class to a colour of the log colour set.

#include "thermochron/results_record.h"

#include <span>
#include <string_view>
#include <vector>

namespace fw {

enum class PointColour : unsigned char { Low, Normal, High, Blue, Fail };
inline constexpr int PointColourCount = 5;

// "low", "normal", "high", "blue", "fail" (the JSON of frostwick-cli haccp).
std::string_view pointColourName(PointColour colour);

// One rule for every colouring: a reading is High above the high limit, Low below the low
// limit, Normal otherwise (strictly: a reading at a limit is within it); a line segment takes
// its colour from the readings at its two ends (segmentColour).
//
// The colouring made when the graph is filled: raw counts against the mission's alarm
// thresholds. Thresholds are 8-bit codes; 11-bit counts are compared on their own scale (a
// code is 8 counts there).
std::vector<PointColour> initialColours(const ResultsRecord& record);
std::vector<PointColour> initialColours(std::span<const int> counts, int lowThreshold,
                                        int highThreshold, bool elevenBit);

// The colouring after a limit change: display values against the limits in the display unit.
void recolourByLimits(std::span<const double> values, double lowLimit, double highLimit,
                      std::span<PointColour> colours);

// The colour of the segment between two readings: High when either is High, else Low when
// either is Low, else a HACCP class either carries (Fail before Blue), else Normal.
PointColour segmentColour(PointColour a, PointColour b);

} // namespace fw
