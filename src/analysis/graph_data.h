#pragma once
// What the log graph shows, computed from the results record and the options: x and y of
// every reading by the time format and display unit, the humidity, the initial colours,
// the limits and the axis titles. The window's chart and frostwick-cli graph draw from this.

#include "analysis/haccp.h"
#include "analysis/point_colour.h"
#include "thermochron/results_record.h"
#include "thermochron/thermochron_options.h"

#include <span>
#include <string>
#include <vector>

namespace fw {

struct GraphData {
    TimeFormat timeFormat = TimeFormat::Absolute;
    TempFormat unit = TempFormat::Celsius;
    int modelCode = 0;
    std::vector<double> x;        // days since 30/12/1899, minutes or sample numbers
    std::vector<double> y;        // temperature in the display unit
    std::vector<double> humidity; // %RH (empty without humidity)
    std::vector<PointColour> colours;
    std::vector<HaccpPoint> haccp; // each reading's time in days and °C for the HACCP tests
    int lowCode = 0, highCode = 0; // the mission's thresholds (the slider's start)
    std::string title;             // the graph's title
    std::string xTitle, yTitle, humidityTitle;

    bool empty() const { return x.empty(); }
};

GraphData makeGraphData(const ResultsRecord& record, const ThermochronOptions& options);

// The HACCP colours of a graph: the initial colours with the test's colours over them.
enum class HaccpTest { Storage, Cooling };
std::vector<PointColour> haccpColours(const GraphData& data, HaccpTest test);
// The test's colours over `colours` (one per reading).
void applyHaccpTest(const GraphData& data, HaccpTest test, std::span<PointColour> colours);

} // namespace fw
