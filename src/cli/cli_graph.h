#pragma once
// frostwick-cli graph FILE -o OUT.png|OUT.svg|OUT.pdf [--width W] [--height H] [--low C]
// [--high C] [--haccp storage|cooling] [--unit c|f]: the Log tab's graph as a file, with no
// display needed.
//
// The command line and the colouring are worked out here; the chart library draws.

#include "analysis/graph_data.h"
#include "chart/graph_file.h"
#include "cli/cli.h"
#include "cli/cli_analysis.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fw::cli {

using GraphRequest = chart::GraphRequest;

// The graph of `data` with the logger's alarm thresholds as its limits, or `low` / `high` in
// °C where given (the readings then coloured against them).
GraphRequest graphRequestOf(const GraphData& data, TempFormat unit, std::optional<double> low,
                            std::optional<double> high);

struct GraphArgs {
    AnalysisCommand command;
    std::optional<std::string> outFile; // -o, required: .png, .svg or .pdf
    std::optional<double> low, high;    // --low, --high (°C)
    std::optional<HaccpTest> test;      // --haccp
    int width = 1366, height = 768;     // --width, --height: 100 to 10000
};
// The command line of graph; nullopt with the reason written to `err` when it is bad.
std::optional<GraphArgs> parseGraphArgs(std::span<const std::string> args, std::ostream& err);

int runGraph(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
