#pragma once
// The word-processor export's content: the logger's identity and description fields, the
// header, one line per reading with the readings at or beyond the limits in bold, and the
// histogram when asked, as runs of text that are bold or not. Lines are separated by '\n'
// (paragraph marks), cells by tabs.
//
// Bold follows three states: within the limits normal; at or below the low limit, or at or
// above the high limit, bold. A reading whose temperature is not a number is written in the
// normal weight. After the readings bold stays on, so the histogram is bold.
//
// The .odt file is written by the document writer the program registers (Qt's, in a build
// with Qt). A template (an HTML file) may hold the placeholders {{heading}}, {{readings}} and
// {{histogram}}; without one the parts follow one another.

#include "report/report_source.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fw {

struct WordRun {
    std::string text;
    bool bold = false;
};

struct WordDocument {
    std::vector<WordRun> heading;
    std::vector<WordRun> readings;
    std::vector<WordRun> histogram;
};

WordDocument buildWordDocument(const ReportSource& source);

// The document as HTML: each part with '\n' as line breaks, bold runs in <b>, tabs kept;
// placed into `templateHtml` at its placeholders (or the built-in layout when it is empty).
std::string wordDocumentHtml(const WordDocument& document, const std::string& templateHtml);

// The whole export: the document built, placed into the template file when one is named and
// readable, and written. `templateFile` empty or missing: the built-in layout.
ExportResult writeWordDocument(const std::filesystem::path& file, const ReportSource& source,
                               const std::filesystem::path& templateFile);

} // namespace fw
