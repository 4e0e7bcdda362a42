#pragma once
// frostwick-cli graph's renderer: the log graph drawn offscreen (no display needed) and
// written as PNG, SVG or PDF.

#include "cli/cli_graph.h"

#include <QApplication>

#include <memory>

namespace fw::chart {

// For the command line, which has no display: an application on the offscreen platform when
// none runs yet (nullptr when one does). Only failures reach the standard error.
std::unique_ptr<QApplication> offscreenApplication();

bool renderGraphFile(const cli::GraphRequest& request, std::string& error);

// Makes frostwick-cli graph draw with renderGraphFile.
void registerGraphRenderer();

} // namespace fw::chart
