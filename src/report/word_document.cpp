/*
 * Turns a ReportSource into three lists of bold or normal text runs (heading, readings, histogram)
 * and writes them as an .odt document. buildWordDocument adds text through type(), which merges
 * neighbouring text of the same weight into one run. partHtml turns each part's runs into HTML
 * paragraphs split at '\n'. wordDocumentHtml places the parts at a template's placeholders, and
 * writeWordDocument reads the optional template file and hands the HTML to chart::writeOdtFile.
 */
#include "report/word_document.h"

#include "core/translate.h"
#include "report/document_file.h"
#include "report/report_template.h"
#include "thermochron/table_writers.h"

#include <fstream>
#include <sstream>

namespace fw {

namespace {

// Appends to the last run when the weight is the same, else starts a run.
void type(std::vector<WordRun>& runs, std::string_view text, bool bold) {
    if (text.empty()) return;
    // Consecutive readings of the same weight end up in one run, so a run may span many lines. A
    // new run starts only where the weight changes.
    if (runs.empty() || runs.back().bold != bold) runs.push_back(WordRun{{}, bold});
    runs.back().text += text;
}

// One HTML paragraph per line of the part. The part's first '\n' is the break from the part
// before it, which the part's own place in the page already makes.
std::string partHtml(const std::vector<WordRun>& runs) {
    // An empty part yields no markup at all, so its placeholder is filled with nothing.
    if (runs.empty()) return {};
    constexpr std::string_view paragraphOpen = "<p style=\"white-space: pre-wrap; margin: 0\">";
    std::string html(paragraphOpen);
    bool first = true;
    for (const WordRun& run : runs) {
        std::string_view rest = run.text;
        // Only the part's first run loses a leading '\n'. Each reading line starts with '\n', so
        // without this the part would open with an empty paragraph.
        if (first && rest.starts_with('\n')) rest.remove_prefix(1);
        first = false;
        while (true) {
            const std::size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            // Empty pieces add no text, but the paragraph break still follows. The histogram's
            // "\n\n\n" therefore loses one '\n' and leaves two empty paragraphs before its title.
            if (!piece.empty()) {
                if (run.bold) html += "<b>";
                html += htmlEscaped(piece);
                if (run.bold) html += "</b>";
            }
            if (end == std::string_view::npos) break;
            html += "</p>";
            html += paragraphOpen;
            rest.remove_prefix(end + 1);
        }
    }
    html += "</p>";
    return html;
}

} // namespace

WordDocument buildWordDocument(const ReportSource& source) {
    WordDocument doc;
    if (source.thermochron) {
        std::string heading = source.registration;
        for (const auto& [description, value] : source.descriptions) {
            heading += '\n';
            heading += description;
            heading += ':';
            heading += value;
        }
        heading += '\n';
        heading += translate("Log Values", "RSLogValues");
        heading += '\n';
        heading += translate("Reading", "RSReading");
        heading += '\t';
        heading += translate("Values", "RSValue");
        type(doc.heading, heading, false);
    }
    bool bold = false;
    if (source.table) {
        const ReadingsTable& table = *source.table;
        // At most six table columns are copied into each reading line.
        const int columns = std::min(table.columnCount(), 6);
        for (int r = 0; r < table.rowCount(); ++r) {
            const auto t =
                numberFromText(temperatureSpreadsheetText(table.cell(r, 1), source.options));
            // Column 1 is the temperature. With limits 2 and 8, readings of 8.0 and 2.0 are bold
            // and 5.0 is not. A cell that does not parse as a number stays normal.
            bold = t && (*t >= source.highLimit || *t <= source.lowLimit);
            std::string line = "\n";
            for (int c = 0; c < columns; ++c) {
                if (c > 0) line += '\t';
                line += table.cell(r, c);
            }
            type(doc.readings, line, bold);
        }
    }
    // The histogram is added only for thermochron sources without humidity that have one. It is
    // typed as a single bold run.
    if (source.thermochron && !source.hasHumidity() && source.histogram) {
        std::string text = "\n\n\n";
        text += histogramTitle(source);
        text += '\n';
        text += translate("Reading", "RSReading");
        text += '\t';
        text += translate("Values", "RSValue");
        for (const auto& [label, value] : *source.histogram) {
            text += '\n';
            text += label;
            text += '\t';
            text += value;
        }
        type(doc.histogram, text, true);
    }
    return doc;
}

std::string wordDocumentHtml(const WordDocument& document, const std::string& templateHtml) {
    std::string html =
        templateHtml.empty()
            ? std::string("<html><body>{{heading}}{{readings}}{{histogram}}</body></html>")
            : templateHtml;
    // Names other than the three parts get no value from this callback.
    return fillPlaceholders(html, [&](std::string_view name) -> std::optional<std::string> {
        if (name == "heading") return partHtml(document.heading);
        if (name == "readings") return partHtml(document.readings);
        if (name == "histogram") return partHtml(document.histogram);
        return std::nullopt;
    });
}

ExportResult writeWordDocument(const std::filesystem::path& file, const ReportSource& source,
                               const std::filesystem::path& templateFile) {
    ExportResult result;
    std::string templateHtml;
    if (!templateFile.empty()) {
        // A template that cannot be opened leaves templateHtml empty, so the built-in layout is
        // used without any error.
        std::ifstream in(templateFile, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            templateHtml = text.str();
        }
    }
    const std::string html = wordDocumentHtml(buildWordDocument(source), templateHtml);
    // On failure writeOdtFile puts its reason into result.reason, and the generic failure message
    // is added beside it.
    if (!chart::writeOdtFile(file, html, result.reason)) {
        result.message = failedWriteMessage();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace fw
