#pragma once
// What the spreadsheet and word-processor exports read from the displayed mission, gathered
// once by the window or the command line, and the spreadsheet text block built from it (the
// text put on the clipboard for pasting into any spreadsheet).

#include "analysis/log_colours.h"
#include "thermochron/conversion.h"
#include "thermochron/readings_table.h"
#include "thermochron/report_tables.h"
#include "thermochron/text_export.h"
#include "thermochron/thermochron_options.h"

#include <string>
#include <utility>
#include <vector>

namespace fw {

struct ReportSource {
    const ReadingsTable* table = nullptr;
    ThermochronOptions options;
    bool thermochron = true;  // Thermochron data (the other logger families have no details)
    std::string detailsText;  // the details pane as plain text (lines, "label\tvalue")
    std::string registration; // the logger's registration text
    // The description slots that hold a name, in slot order: (description, current value).
    std::vector<std::pair<std::string, std::string>> descriptions;
    double highLimit = 0, lowLimit = 0;       // the graph's limits in the table's unit
    const HistogramRows* histogram = nullptr; // "Export Histogram": nullptr when not asked
    std::string histogramHeading; // its heading (histogramHeading); "Histogram values" if empty
    LogColours colours;
    bool secondsRate = false; // the mission's sample rate is in seconds: times show seconds

    bool hasHumidity() const { return table && table->columnCount() == 3; }
};

// The source of a loaded results file, with the mission's alarm limits as the graph's limits.
// It points into `loaded`, which must outlive it.
ReportSource reportSourceOf(LoadedResults& loaded);

// The heading the histogram table is written under.
std::string histogramTitle(const ReportSource& source);

// The description slots that hold a name, in slot order, with their current values.
std::vector<std::pair<std::string, std::string>> namedDescriptions(const DescriptionSlots& slots);

// The header cells of a shape: "Reading", "Values" (and "Humidity (%)") for all readings;
// "Date", "Min", "Max" (and "Min(hum)", "Max(hum)") for the daily shapes.
std::vector<std::string> spreadsheetHeader(ReportShape shape, bool humidity);

// The report table of a shape with the source's limits.
TextTable reportTableOf(const ReportSource& source, ReportShape shape);

// The spreadsheet text: details, "Log Values", the header, the readings in the shape, and the
// histogram when asked; cells separated by tabs, lines by CR LF.
std::string spreadsheetText(const ReportSource& source, ReportShape shape);

} // namespace fw
