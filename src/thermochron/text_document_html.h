#pragma once
// The details documents as HTML for the window's rich-text panes (the toolkit shows HTML, not
// RTF), rendered from the same model as the RTF so both say the same: headings bold and
// underlined, label/value lines in two columns with the label indented, highlighted lines in
// blue, shaded lines on light grey. Every text is escaped.

#include "thermochron/text_document.h"

#include <string>

namespace fw {

std::string documentToHtml(const TextDocument& document);

} // namespace fw
