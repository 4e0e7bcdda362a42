#pragma once
// frostwick-cli report FILE -o OUT.pdf [--type graph|table|both|analysis|certificate]
// [--table all|daily|extremes] [--heading TEXT] [--preset ...|--config ...] [--rule ...]: the
// printed report of a results file as a PDF, the same report as the desktop program's Print button,
// with no display needed.
//
// The command line is worked out here; the output library lays out and writes the pages.

#include "cli/cli_analysis.h"
#include "cli/cli_excursions.h"
#include "cli/cli_graph.h"
#include "report/report_file.h"

#include <filesystem>
#include <optional>
#include <string>

namespace fw::cli {

using ReportKind = chart::ReportKind;
using ReportRequest = chart::ReportRequest;

// Loads the command's file and writes the request's report to request.out; the exit status,
// with the reason written to `err` when it is not ExitOk.
int writeReport(const AnalysisCommand& command, ReportRequest& request, std::ostream& err,
                const ExcursionOptions& excursion = {});

// The Summary report's page for a loaded file and its evaluation.
chart::SummaryPage summaryPageOf(LoadedResults& loaded, EvaluatedFile evaluated,
                                 double activationEnergy);

struct ReportArgs {
    AnalysisCommand command;
    ReportRequest request;      // kind, table, heading, analysis and out (-o, required: .pdf)
    ExcursionOptions excursion; // the Summary report's profile and range
};
// The command line of report; nullopt with the reason written to `err` when it is bad.
std::optional<ReportArgs> parseReportArgs(std::span<const std::string> args, std::ostream& err);

int runReport(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
