#pragma once
// The spreadsheet export as an .xlsx workbook that opens in any office program:
//
//   sheet "Log"        the header (frozen) and the readings in the chosen shape, numbers as
//                      numbers and times as date-time cells ("dd/mmm/yyyy hh:mm"); the
//                      device details block beside them
//   sheet "Graph"      (all readings) a line chart of the readings with the two limit lines
//   sheet "Histogram"  the histogram table, when asked
//
// Column widths fit their texts. The file is written beside the target and renamed over it,
// so a failed export never leaves a half-written workbook.

#include "report/report_source.h"
#include "thermochron/text_export.h"

#include <filesystem>
#include <functional>
#include <string>

namespace fw {

ExportResult writeWorkbook(const std::filesystem::path& file, const ReportSource& source,
                           ReportShape shape);

// Runs write(temporary) to build a workbook beside `file` and renames it over `file` when
// write returns an empty text (else that text is the failure's reason).
ExportResult writeWorkbookFile(const std::filesystem::path& file,
                               const std::function<std::string(const std::string&)>& write);

} // namespace fw
