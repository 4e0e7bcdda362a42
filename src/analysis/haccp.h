#pragma once
// The HACCP tests: they recolour the points of the log graph against food-safety rules.
//
// Storage: every reading from 5 to 60 °C (both included) is in the danger zone (fail colour),
// every other one normal.
//
// Cooling: from hot (60 °C and above) to below 20 °C within 0.0833 days (stage one), then
// below 5 °C within 0.167 days of falling below 20 °C and 0.25 days of leaving the hot zone
// (stage two); the readings of a stage that took too long get the fail colour, cold and hot
// readings blue. Each cooling cycle is judged on its own: a cold or hot reading ends the cycle
// and forgets its stage starts, so a later cycle never repaints an earlier one. A first
// reading in the warm zone starts stage one like any other.
//
// Temperatures are in °C and times in days; points without a colour action keep theirs.

#include "analysis/point_colour.h"

#include <span>

namespace fw {

struct HaccpPoint {
    double time = 0;    // days
    double celsius = 0; // temperature
};

void storageTest(std::span<const HaccpPoint> points, std::span<PointColour> colours);
void coolingTest(std::span<const HaccpPoint> points, std::span<PointColour> colours);

} // namespace fw
