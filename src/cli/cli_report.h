#pragma once
// frostwick-cli report FILE -o OUT.pdf [--type graph|table|both|analysis|certificate]
// [--table all|daily|extremes] [--heading TEXT]: the printed report of a results file as a
// PDF, the same report as the desktop program's Print button, with no display needed.
//
// The command line is worked out here, without Qt; the pages are laid out and written by the
// renderer the program registers (the chart library's, in a build with Qt).

#include "analysis/time_analysis.h"
#include "cli/cli_graph.h"
#include "report/report_template.h"
#include "thermochron/conversion.h"

#include <filesystem>
#include <optional>
#include <string>

namespace fw::cli {

enum class ReportKind { Graph, Table, Both, Analysis, Certificate };

struct ReportRequest {
    ReportKind kind = ReportKind::Graph;
    ReportShape tableType = ReportShape::AllReadings;
    std::string heading = "<DATE>";
    LoadedResults* loaded = nullptr;
    GraphRequest graph; // the chart, its colours and the limits (display unit and °C)
    AnalysisType analysis = AnalysisType::TimeAnalysis; // the check of the analysis report
    std::string comments;                               // the analysis report's results text
    std::filesystem::path out;
};

using ReportRenderer = bool (*)(const ReportRequest& request, std::string& error);
void setReportRenderer(ReportRenderer renderer);

// Loads the command's file and writes the request's report to request.out; the exit status,
// with the reason written to `err` when it is not ExitOk.
struct AnalysisCommand;
int writeReport(const AnalysisCommand& command, ReportRequest& request, std::ostream& err);

int runReport(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
