#pragma once
// What the status pane shows: the status document of the details step and, once the time
// analysis or the 6D Listeria check has run over the graph's series, that check's report with
// the verdict after it. A new status document, or none, drops the report.

#include "analysis/time_analysis.h"
#include "thermochron/text_document.h"

#include <span>
#include <string>
#include <vector>

namespace fw::desk {

class StatusReport {
public:
    // The status document of a new details step; the last check's report is no longer shown.
    void setDocument(TextDocument document);
    // Nothing on screen: no document, no report.
    void clear();
    // Runs `type` over `series` with `settings`; its report, then the verdict (and why when
    // no cycle began), follow the status document.
    void runAnalysis(const TimeAnalysisSettings& settings, AnalysisType type,
                     std::span<const HaccpPoint> series);

    const TextDocument& document() const { return document_; }
    // The report shown after the document: empty when no check ran on it.
    std::span<const AnalysisLine> analysisLines() const;
    // That report as plain text, each line after a CR LF (the analysis report's comments).
    std::string analysisText() const { return plainLines(analysisLines()); }

private:
    TextDocument document_;
    TimeAnalysisOutcome analysis_; // its lines end with the verdict
    bool shown_ = false;           // analysis_ belongs to document_
};

} // namespace fw::desk
