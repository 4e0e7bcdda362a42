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

// The colouring made when the graph is filled: in raw counts against the mission's alarm
// thresholds, looking one reading ahead, strictly: Low when this reading or the next is below
// the low threshold, else High when this one or the next is above the high threshold, else
// Normal. The last reading is judged alone. Thresholds are 8-bit codes; 11-bit counts are
// compared on their own scale (a code is 8 counts there).
std::vector<PointColour> initialColours(const ResultsRecord& record);
std::vector<PointColour> initialColours(std::span<const int> counts, int lowThreshold,
                                        int highThreshold, bool elevenBit);

// The colouring after a limit change: display values against the limits in the display
// unit, looking one reading back, equality included: Low when this value or the previous one
// is at or below the low limit, else High when either is at or above the high limit, else
// Normal.
void recolourByLimits(std::span<const double> values, double lowLimit, double highLimit,
                      std::span<PointColour> colours);

} // namespace fw
