#pragma once
// The printed report of a results file laid out offscreen (no display needed) and written as
// a PDF: the same report as the desktop program's Print button.

#include "analysis/multigraph_range.h"
#include "analysis/time_analysis.h"
#include "chart/graph_file.h"
#include "report/report_template.h"
#include "report/summary_page.h"
#include "thermochron/conversion.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fw::chart {

enum class ReportKind { Graph, Table, Both, Analysis, Certificate, Summary };

struct ReportRequest {
    ReportKind kind = ReportKind::Graph;
    ReportShape tableType = ReportShape::AllReadings;
    std::string heading = "<DATE>";
    LoadedResults* loaded = nullptr;
    GraphRequest graph; // the chart, its colours and the limits (display unit and °C)
    AnalysisType analysis = AnalysisType::TimeAnalysis; // the check of the analysis report
    std::string comments;                               // the analysis report's results text
    std::string evidence; // every page's evidence lines (ReportTexts::evidence)
    SummaryPage summary;  // the Summary report's verdict, excursions and rules
    std::filesystem::path out;
};

// Lays out and writes the report; false with `error` set when it cannot.
bool renderReportFile(const ReportRequest& request, std::string& error);

// One logger's part of a mapping: its row (named by `file`, its summary and excursions from
// `report`, the logger's evaluation over from..to) and its temperatures over from..to as a
// series of the overlay.
void addMappingLogger(Mapping& mapping, std::vector<MultigraphSeries>& series,
                      const std::string& file, LoadedResults& loaded, const ExcursionReport& report,
                      std::optional<double> from, std::optional<double> to);

// The mapping report of several loggers, `series` (one per row, in °C over device date-times)
// overlaid in one graph; false with `error` set when it cannot be written.
bool renderMappingFile(const Mapping& mapping, std::span<const MultigraphSeries> series,
                       const std::filesystem::path& out, std::string& error);

} // namespace fw::chart
