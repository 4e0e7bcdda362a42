#pragma once
// The graph file: the log graph drawn offscreen (no display needed) and
// written as PNG, SVG or PDF.

#include "analysis/graph_data.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace fw::chart {

// What is drawn: the graph data, the colour of each point and the limits.
struct GraphRequest {
    const GraphData* data = nullptr;
    std::vector<PointColour> colours;
    double lowLimit = 0, highLimit = 0; // display unit
    double lowC = 0, highC = 0;         // the same in °C (the axis rule)
    std::filesystem::path out;
    int width = 1366, height = 768;
};

// For the command line, which has no display: an application on the offscreen platform when
// none runs yet (nullptr when one does). Only failures reach the standard error.
std::unique_ptr<QApplication> offscreenApplication();

// Draws the graph and writes it as PNG, SVG or PDF (by the extension of request.out); false
// with `error` set when it cannot.
bool renderGraphFile(const GraphRequest& request, std::string& error);

} // namespace fw::chart
