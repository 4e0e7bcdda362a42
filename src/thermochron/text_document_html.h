#pragma once
// The details documents as HTML for the window's rich-text panes (the toolkit shows HTML, not
// RTF), rendered from the same model as the RTF so both say the same: headings bold and
// underlined, label/value lines in two columns with the label indented, highlighted lines in
// blue, shaded lines on light grey. Every text is escaped.

#include "thermochron/text_document.h"

#include <string>

namespace fw {

// The three colours of the documents, as HTML colour texts. The defaults are the documents'
// own (those of the RTF); a window on a dark background passes lighter ones.
struct HtmlColours {
    std::string text = "#323232";
    std::string highlight = "#3232ff";
    std::string shading = "#e6e6e6";
};

std::string documentToHtml(const TextDocument& document, const HtmlColours& colours = {});

} // namespace fw
