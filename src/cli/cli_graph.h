#pragma once
// frostwick-cli graph FILE -o OUT.png|OUT.svg|OUT.pdf [--width W] [--height H] [--low C]
// [--high C] [--haccp storage|cooling] [--unit c|f]: the Log tab's graph as a file, with no
// display needed.
//
// The command line and the colouring are worked out here, without Qt; the drawing is done by
// the renderer the program registers (the chart library's, in a build with Qt). Without one
// the command says it is not available.

#include "analysis/graph_data.h"
#include "cli/cli.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fw::cli {

// What a renderer draws: the graph data, the colour of each point and the limits.
struct GraphRequest {
    const GraphData* data = nullptr;
    std::vector<PointColour> colours;
    double lowLimit = 0, highLimit = 0; // display unit
    double lowC = 0, highC = 0;         // the same in °C (the axis rule)
    std::filesystem::path out;
    int width = 1366, height = 768;
};

// The graph of `data` with the logger's alarm thresholds as its limits, or `low` / `high` in
// °C where given (the readings then coloured against them).
GraphRequest graphRequestOf(const GraphData& data, TempFormat unit, std::optional<double> low,
                            std::optional<double> high);

// Writes the graph; false with `error` set when it cannot.
using GraphRenderer = bool (*)(const GraphRequest& request, std::string& error);
void setGraphRenderer(GraphRenderer renderer);

int runGraph(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
