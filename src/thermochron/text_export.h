#pragma once
// The plain text export of the readings (the Export button, the automatic exports after a
// save or a reload, the bulk "Summary File" conversion and frostwick-cli export):
//
//   Log Values
//   Reading  , Values
//   <When>,<Reading>[,<%RH>]          one line per row of the readings table
//   Histogram values                  only when the Histogram tab would be visible
//   <label> , <value>                 one line per row of the histogram table
//
// Every line ends with CR LF. Texts are UTF-8 (the unit text "°C" included).

#include "thermochron/readings_table.h"
#include "thermochron/results_record.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fw {

using HistogramRows = std::vector<std::pair<std::string, std::string>>;

// The readings for other programs to read: a header row "time,temperature_c" (with
// ",humidity_rh" when the mission logged humidity), then one row per reading: its local time
// in ISO 8601 (2026-12-01T08:30:00) and the values with a '.' and up to three decimals. The
// record's readings must be in Celsius. A value not logged or not a number is an empty cell.
// No title line; lines end with LF.
std::string isoReadingsText(const ResultsRecord& record);

// The export text. `histogram`: nullptr when the Histogram tab is hidden (no section),
// otherwise its rows (possibly none: the section heading alone) under `heading`
// (histogramHeading; "Histogram values" when empty).
std::string exportText(const ReadingsTable& table, const HistogramRows* histogram,
                       std::string_view heading = {});
// The same, appended to `out` (which callers may reuse between exports).
void appendExportText(std::string& out, const ReadingsTable& table, const HistogramRows* histogram,
                      std::string_view heading = {});

struct ExportResult {
    bool ok = false;
    std::string message; // translated failure message ("Failed to write to file. ...")
    std::string reason;  // the system's reason, for logs and the command line
};

// "Failed to write to file. ..." (translated): the message of every export file that could
// not be written.
std::string failedWriteMessage();

// Writes the export to `fileName`, created anew (atomically: on failure nothing is written
// and an existing file is untouched).
ExportResult exportToFile(const std::filesystem::path& fileName, const ReadingsTable& table,
                          const HistogramRows* histogram);
// Writes an export text built beforehand.
ExportResult writeExportText(const std::filesystem::path& fileName, std::string_view text);

} // namespace fw
