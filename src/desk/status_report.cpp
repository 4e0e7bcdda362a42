/*
 * Holds the status document and the outcome of the last time analysis; the outcome's lines are
 * handed out only while shown_ ties them to the current document.
 */
#include "desk/status_report.h"

#include <utility>

namespace fw::desk {

void StatusReport::setDocument(TextDocument document) {
    document_ = std::move(document);
    // Clearing shown_ hides the previous report without discarding analysis_.
    shown_ = false;
}

void StatusReport::clear() {
    document_.clear();
    shown_ = false;
}

void StatusReport::runAnalysis(const TimeAnalysisSettings& settings, AnalysisType type,
                               std::span<const HaccpPoint> series) {
    analysis_ = runTimeAnalysis(settings, type, series);
    for (AnalysisLine& line : verdictLines(analysis_, type, settings))
        analysis_.lines.push_back(std::move(line));
    // Set only after the verdict lines are appended, so analysisLines never sees a report without
    // its verdict.
    shown_ = true;
}

std::span<const AnalysisLine> StatusReport::analysisLines() const {
    // After setDocument or clear a stale analysis_ stays stored, but the pane gets an empty span.
    if (!shown_) return {};
    return analysis_.lines;
}

} // namespace fw::desk
