/*
 * Gathers what the spreadsheet and word-processor exports read from a loaded results file into one
 * ReportSource, then builds the tab-separated, CR LF spreadsheet text from it. reportSourceOf is
 * called first. The other functions only read the source it returns, and its table and histogram
 * pointers stay valid only while the LoadedResults lives.
 */
#include "report/report_source.h"

#include "analysis/graph_data.h"
#include "analysis/graph_rules.h"
#include "core/translate.h"

namespace fw {

// Slots are numbered from 1 to SlotCount. A slot whose description is empty is skipped, so the
// list keeps slot order but may be shorter than SlotCount.
std::vector<std::pair<std::string, std::string>> namedDescriptions(const DescriptionSlots& slots) {
    std::vector<std::pair<std::string, std::string>> named;
    for (int n = 1; n <= DescriptionSlots::SlotCount; ++n) {
        const DescriptionSlot& slot = slots.slot(n);
        if (!slot.description.empty()) named.emplace_back(slot.description, slot.currentValue);
    }
    return named;
}

ReportSource reportSourceOf(LoadedResults& loaded) {
    ReportSource source;
    source.table = &loaded.table();
    source.options = loaded.options();
    source.detailsText = loaded.details().details.toPlainText();
    source.registration = loaded.loadResult().registration;
    source.descriptions = namedDescriptions(loaded.session().descriptions());
    // The alarm limits come from the graph data's codes, converted by limitValue into the unit the
    // options display. A limit limitValue cannot give becomes 0.
    const GraphData data = makeGraphData(loaded.session().results(), source.options);
    const TempFormat unit = source.options.tempFormat;
    source.lowLimit = limitValue(data.lowCode, data.modelCode, unit).value_or(0);
    source.highLimit = limitValue(data.highCode, data.modelCode, unit).value_or(0);
    source.histogram = loaded.histogram();
    source.histogramHeading = histogramHeading(loaded.session().results());
    source.secondsRate = loaded.session().results().mission.sampleRateSeconds;
    return source;
}

std::string histogramTitle(const ReportSource& source) {
    // An empty heading falls back to the translated default, so the histogram block always has a
    // title line.
    return source.histogramHeading.empty() ? translate("Histogram values", "RSHistogramValues")
                                           : source.histogramHeading;
}

std::vector<std::string> spreadsheetHeader(ReportShape shape, bool humidity) {
    std::vector<std::string> header;
    // Only the all-readings headings are translated; the daily headings are fixed English cells.
    if (shape == ReportShape::AllReadings) {
        header = {translate("Reading", "RSReading"), translate("Values", "RSValue")};
        if (humidity) header.push_back(translate("Humidity (%)", "RSHumidity"));
    } else {
        header = {"Date", "Min", "Max"};
        if (humidity) {
            header.emplace_back("Min(hum)");
            header.emplace_back("Max(hum)");
        }
    }
    return header;
}

TextTable reportTableOf(const ReportSource& source, ReportShape shape) {
    // Without a table this gives an empty TextTable, so spreadsheetText still writes its details
    // and header around an empty readings block.
    if (!source.table) return {};
    return reportTable(*source.table, source.options, shape, source.highLimit, source.lowLimit);
}

std::string spreadsheetText(const ReportSource& source, ReportShape shape) {
    std::string text;
    // Only Thermochron data has a details pane and a header. Other families start straight at the
    // blank line before the readings.
    if (source.thermochron) {
        for (const char c : source.detailsText) {
            // Each LF becomes CR LF to match the line ends used in the rest of the block; for
            // example "Model\tX\nRate\t1" becomes "Model\tX\r\nRate\t1".
            if (c == '\n') text += '\r';
            text += c;
        }
        text += "\r\n";
        text += translate("Log Values", "RSLogValues");
        text += "\r\n";
        const auto header = spreadsheetHeader(shape, source.hasHumidity());
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (i > 0) text += '\t';
            text += header[i];
        }
        text += "\r\n";
    }
    text += "\r\n";
    text +=
        readingsToText(reportTableOf(source, shape), static_cast<int>(shape), source.hasHumidity());
    // The histogram is written only for Thermochron data and only when its rows were asked for,
    // since the pointer is null otherwise.
    if (source.thermochron && source.histogram) {
        text += "\r\n\r\n";
        text += histogramTitle(source);
        text += "\r\n";
        text += translate("Reading", "RSReading");
        text += '\t';
        text += translate("Values", "RSValue");
        // Each histogram row is one CR LF line of label, tab and value, under the same two
        // translated headings as the all-readings table.
        for (const auto& [label, value] : *source.histogram) {
            text += "\r\n";
            text += label;
            text += '\t';
            text += value;
        }
    }
    return text;
}

} // namespace fw
