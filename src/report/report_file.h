#pragma once
// frostwick-cli report's renderer: the printed report of a results file laid out offscreen
// (no display needed) and written as a PDF.

#include "cli/cli_report.h"

namespace fw::chart {

bool renderReportFile(const cli::ReportRequest& request, std::string& error);

// Makes frostwick-cli report draw with renderReportFile.
void registerReportRenderer();

} // namespace fw::chart
