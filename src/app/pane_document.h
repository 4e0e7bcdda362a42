#pragma once
// The details and status panes' documents: shown as HTML in the pane's colours (the documents'
// own on a light background, the palette's text, link and alternate-row colours on a dark
// one) and rendered again when the palette changes while the pane still shows them.

#include "analysis/time_analysis.h"
#include "thermochron/text_document.h"

#include <vector>

class QTextEdit;

namespace fw::app {

// Shows `document` in `pane`, followed by the analysis report's lines when there are any.
void showDocument(QTextEdit* pane, const TextDocument& document,
                  std::vector<AnalysisLine> analysis = {});

} // namespace fw::app
