#pragma once
// frostwick-cli graph's renderer: the log graph drawn offscreen (no display needed) and
// written as PNG, SVG or PDF.

#include "cli/cli_graph.h"

namespace fw::chart {

bool renderGraphFile(const cli::GraphRequest& request, std::string& error);

// Makes frostwick-cli graph draw with renderGraphFile.
void registerGraphRenderer();

} // namespace fw::chart
