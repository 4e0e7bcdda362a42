#pragma once
// The resampled comparison table as an .xlsx workbook: one sheet "Multigraph", the header
// row (frozen) "Date/Time" and the series' titles, then one row per grid time with the time
// as a date-time cell and each series' value as a number (empty cells where it has none).
// Written beside the target and renamed over it.

#include "analysis/resampling.h"
#include "thermochron/text_export.h"

#include <filesystem>

namespace fw {

ExportResult writeResampledWorkbook(const std::filesystem::path& file, const ResampledTable& table);

} // namespace fw
