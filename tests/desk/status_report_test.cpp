// What the status pane shows: the status document, then the last check's report with its
// verdict; a new document, or none, drops the report.
#include "desk/status_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fw::desk {
namespace {

// A cooking cycle a minute a reading: it holds 85 °C for four minutes.
std::vector<HaccpPoint> cookingCycle() {
    std::vector<HaccpPoint> series;
    double minute = 0;
    for (double c : {20, 70, 85, 85, 85, 85, 70, 50, 20})
        series.push_back({45364.0 + minute++ / 1440.0, c});
    return series;
}

// Begins above `start` °C, holds above 80 °C for more than two minutes, stops at 60 °C.
TimeAnalysisSettings ovenProfile(int start) {
    TimeAnalysisSettings s;
    s.startTemperature = start;
    s.endTemperature = 30;
    s.stages[0] = TimeAnalysisStage{true, 80, 0, 120, 60, 87};
    return s;
}

TextDocument statusDocument(const char* value) {
    TextDocument doc;
    LineShading shading(false);
    doc.heading("Status");
    doc.line("Mission", value, false, shading);
    return doc;
}

std::vector<std::string> plain(std::span<const AnalysisLine> lines) {
    std::vector<std::string> out;
    for (const AnalysisLine& line : lines)
        out.push_back(plainText(line));
    return out;
}

int indexOf(const std::vector<std::string>& lines, const std::string& start) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(start) != std::string::npos) return int(i);
    return -1;
}

TEST(StatusReport, TheVerdictFollowsTheReportAndSaysWhyNoCycleBegan) {
    const struct {
        const char* name;
        int start;
        AnalysisType type;
        const char* verdict;
        bool whyNone; // "No stage reached its target" and the start temperature
    } cases[] = {
        {"passed", 65, AnalysisType::TimeAnalysis, "Result: passed", false},
        {"never started", 100, AnalysisType::TimeAnalysis, "Result: undecided", true},
        {"Listeria", 65, AnalysisType::Listeria, "Result: passed", false},
    };
    const std::vector<HaccpPoint> series = cookingCycle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReport status;
        status.setDocument(statusDocument("Stopped"));
        status.runAnalysis(ovenProfile(c.start), c.type, series);
        EXPECT_EQ(status.document(), statusDocument("Stopped")) << "the document stays first";
        const std::vector<std::string> lines = plain(status.analysisLines());
        const int verdict = indexOf(lines, "Result: ");
        ASSERT_GE(verdict, 0);
        EXPECT_EQ(lines[size_t(verdict)], c.verdict);
        EXPECT_EQ(verdict, int(lines.size()) - 1 - (c.whyNone ? 2 : 0)) << "after the report";
        EXPECT_GT(verdict, indexOf(lines, "Report ends: "));
        EXPECT_EQ(indexOf(lines, "No stage reached its target") > verdict, c.whyNone);
        EXPECT_EQ(indexOf(lines, "start temperature of 100") > verdict, c.whyNone);
        // The analysis report's comments: the same lines as plain text, each after a CR LF.
        std::string text;
        for (const std::string& line : lines)
            text += "\r\n" + line;
        EXPECT_EQ(status.analysisText(), text);
    }
}

TEST(StatusReport, ANewDocumentOrNoneDropsTheReport) {
    StatusReport status;
    EXPECT_TRUE(status.analysisLines().empty());
    EXPECT_EQ(status.analysisText(), "");

    status.setDocument(statusDocument("Running"));
    status.runAnalysis(ovenProfile(65), AnalysisType::TimeAnalysis, cookingCycle());
    ASSERT_FALSE(status.analysisLines().empty());
    // A second check replaces the first.
    status.runAnalysis(ovenProfile(65), AnalysisType::Listeria, cookingCycle());
    const std::vector<std::string> lines = plain(status.analysisLines());
    EXPECT_EQ(indexOf(lines, "Stage 1 reached"), -1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Result: passed"), 1);

    status.setDocument(statusDocument("Stopped"));
    EXPECT_TRUE(status.analysisLines().empty()) << "the report belonged to the last document";
    EXPECT_EQ(status.document(), statusDocument("Stopped"));

    status.runAnalysis(ovenProfile(65), AnalysisType::TimeAnalysis, cookingCycle());
    status.clear();
    EXPECT_TRUE(status.document().empty());
    EXPECT_TRUE(status.analysisLines().empty());
}

} // namespace
} // namespace fw::desk
