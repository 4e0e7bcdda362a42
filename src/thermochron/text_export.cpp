#include "thermochron/text_export.h"

#include "core/atomic_file.h"
#include "core/date_time.h"
#include "core/translate.h"

#include <cmath>

namespace fw {

std::string isoReadingsText(const ResultsRecord& record) {
    std::string out =
        record.hasHumidity ? "time,temperature_c,humidity_rh\n" : "time,temperature_c\n";
    auto cell = [&](bool logged, double value) {
        out += ',';
        if (logged && std::isfinite(value)) appendNumber3(out, value);
    };
    for (const Reading& r : record.rows()) {
        out += formatDateTime("yyyy-mm-dd", r.time);
        out += 'T';
        out += formatDateTime("hh:nn:ss", r.time);
        cell(record.temperatureLogged, r.value);
        if (record.hasHumidity) cell(true, r.humidity);
        out += '\n';
    }
    return out;
}

void appendExportText(std::string& out, const ReadingsTable& table, const HistogramRows* histogram,
                      std::string_view heading) {
    const std::string logValues = translate("Log Values", "RSLogValues");
    const std::string reading = translate("Reading", "RSReading ");
    const std::string values = translate("Values", "RSValue");
    std::size_t size = logValues.size() + reading.size() + values.size() + 16 + table.csvSize();
    if (histogram) {
        size += 32;
        for (const auto& [label, value] : *histogram)
            size += label.size() + value.size() + 5;
    }
    out.reserve(out.size() + size);

    out += logValues;
    out += "\r\n";
    out += reading;
    out += " , ";
    out += values;
    out += "\r\n";
    table.appendRowsCsv(out);
    if (histogram) {
        if (heading.empty())
            out += translate("Histogram values", "RSHistogramValues");
        else
            out += heading;
        out += "\r\n";
        for (const auto& [label, value] : *histogram) {
            out += label;
            out += " , ";
            out += value;
            out += "\r\n";
        }
    }
}

std::string exportText(const ReadingsTable& table, const HistogramRows* histogram,
                       std::string_view heading) {
    std::string out;
    appendExportText(out, table, histogram, heading);
    return out;
}

std::string failedWriteMessage() {
    return translate("Failed to write to file. \r\nEnsure that the file name is valid "
                     "and is not a write protected file.",
                     "RSFailedWrite");
}

ExportResult writeExportText(const std::filesystem::path& fileName, std::string_view text) {
    ExportResult result;
    if (writeFileAtomically(fileName, text, &result.reason)) {
        result.ok = true;
        return result;
    }
    result.message = failedWriteMessage();
    return result;
}

ExportResult exportToFile(const std::filesystem::path& fileName, const ReadingsTable& table,
                          const HistogramRows* histogram) {
    return writeExportText(fileName, exportText(table, histogram));
}

} // namespace fw
