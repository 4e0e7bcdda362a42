#pragma once
// The Summary report: the verdict at a glance (in range, or the alarm and its excursions),
// minimum and maximum with their times, mean, MKT, the time in range, the excursion table,
// each rule with its result and how it is counted, the mission set-up, and the logger's
// identity in every page's header.

#include "report/report_document.h"
#include "report/summary_page.h"

#include <QImage>
#include <string>
#include <utility>
#include <vector>

class QCustomPlot;

namespace fw::chart {

// The report's HTML (a template for fillReportTemplate): `withChart` places {{Chart1}}.
std::string summaryReportHtml(const SummaryPage& page, std::string_view web,
                              std::string_view dateTime, bool withChart);

// Builds the Summary report into `document` (cleared first); `chart` (may be null) is drawn
// under the verdict.
void buildSummaryReport(ReportDocument& document, const SummaryPage& page, const std::string& web,
                        const QImage& logo, QCustomPlot* chart);

// The mapping report: one row per logger (file, logger, min and max with their times, mean,
// MKT, time in range, excursions), the hottest and coldest and the spread, and the overlay
// graph `chart` (may be null).
std::string mappingReportHtml(const Mapping& mapping, std::string_view web,
                              std::string_view dateTime, bool withChart);
void buildMappingReport(ReportDocument& document, const Mapping& mapping, const std::string& web,
                        const QImage& logo, QCustomPlot* chart);

} // namespace fw::chart
