#pragma once
// The two process checks over a temperature series, each writing a dated, indented report:
//
// Time analysis: a heat-treatment profile of up to four stages. A cycle begins when a reading
// passes the start temperature; each stage's target must then be passed (within an optional
// time limit), stay passed for longer than its hold time, never pass the fail temperature, and
// be left again past the stop temperature; the next stage follows. After the last stage (or a
// failure) the cycle waits for a reading past the end temperature, and a later reading past the
// start temperature begins a new cycle in the same report. "Passes" is x > v with the profile's
// direction up, x < v otherwise.
//
// 6D Listeria: while readings are above 58 °C, every second at or above 60 °C adds
// 120^((T - 85) / 15) to a lethality sum; the cycle passes when the sum exceeds 1.
//
// The report lines are fixed English. Times are written with the settings' date pattern,
// numbers in the shortest general form. A few lines carry "<b>...</b>" around their verdict
// word, as the analysis report shows them; plainText() strips it.
//
// Where the run goes beyond the profile's first description:
// - a stage that failed on an extreme temperature or took too long to reach its target waits
//   for the end temperature like any failed stage, so the cycle ends and a second cycle is seen;
//   further readings past that stage's fail temperature are still reported, one block each;
// - readings that end while a stage is still holding (or held the last stage without leaving
//   it) give "Incomplete: the readings end during stage N" and no verdict: never a pass;
// - a stage whose stop temperature lies past its target (an unusable profile, refused by
//   validate()) fails to start instead of reading thresholds of a stage that does not exist;
// - the first reading is fed once;
// - time differences (hold and reach seconds, Listeria steps) are taken to the millisecond, so
//   readings a whole number of seconds apart never count a fraction less.

#include "analysis/haccp.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class IniFile;

enum class AnalysisType { TimeAnalysis = 1, Listeria = 2 };
enum class AnalysisVerdict { Passed, Failed, Undecided };

// "passed", "failed", "undecided".
std::string_view analysisVerdictName(AnalysisVerdict verdict);

struct TimeAnalysisStage {
    bool use = false;
    int targetTemperature = 134; // °C, must be passed to count as reached
    int timeToReach = 0;         // s from the stage's start; 0: no limit
    int timeToHold = 180;        // s the target must stay passed for (more than this)
    int stopTemperature = 100;   // °C, falling back past it ends the stage
    int failTemperature = 140;   // °C, passing it is an overshoot failure
    friend bool operator==(const TimeAnalysisStage&, const TimeAnalysisStage&) = default;
};

struct TimeAnalysisSettings {
    static constexpr int MinTemperature = -40;
    static constexpr int MaxTemperature = 150;
    static constexpr int MaxSeconds = 65535;
    static constexpr const char* DefaultTimeFormat = "dd/mm/yyyy hh:nn:ss";

    bool directionUp = true;
    int startTemperature = 100; // °C, a cycle begins when a reading passes it
    int endTemperature = 40;    // °C, a finished or failed cycle ends when a reading passes it
    std::array<TimeAnalysisStage, 4> stages = {TimeAnalysisStage{true, 134, 0, 180, 80, 140},
                                               TimeAnalysisStage{}, TimeAnalysisStage{},
                                               TimeAnalysisStage{}};
    // The date pattern of the report's times (not stored).
    std::string timeFormat = DefaultTimeFormat;

    // Reads section Analysis1 ("DirectionUp", "StartTemperature", "EndTemperature",
    // "UseStage"n, "TargetTemperature"n, "TargetTimeReach"n, "TargetTimeHold"n,
    // "TargetTemperatureStop"n, "TargetTemperatureFail"n; n = 1..4). A missing or unreadable
    // key keeps the member's value; a value outside the options' range is brought inside it.
    void load(const IniFile& ini);
    // Writes every key back (memory only; the caller saves the file).
    void store(IniFile& ini) const;

    friend bool operator==(const TimeAnalysisSettings&, const TimeAnalysisSettings&) = default;
};

// What makes a profile unusable, one translated sentence each (empty: usable). Stage 1 and
// every used stage must have its stop temperature on the near side of its target (below it
// with the direction up), or a reading could both reach the target and stop the stage.
std::vector<std::string> validate(const TimeAnalysisSettings& settings);

struct AnalysisLine {
    int level = 0;    // three spaces of indent per level
    std::string text; // may hold "<b>...</b>"
    friend bool operator==(const AnalysisLine&, const AnalysisLine&) = default;
};

// One stage of one cycle (time analysis), or one cycle (Listeria, stage 1).
struct AnalysisStageResult {
    int cycle = 1; // 1 = the first cycle of the report
    int stage = 1;
    bool reached = false;
    double reachedAt = 0;      // when the target was first passed (days), 0 if never
    long long heldSeconds = 0; // longest run with the target passed (Listeria: seconds at >= 60 °C)
    bool overshoot = false;    // a reading passed the fail temperature
    AnalysisVerdict verdict = AnalysisVerdict::Undecided;
    double lethality = 0; // Listeria only
};

struct TimeAnalysisOutcome {
    // Failed when any cycle failed; passed when at least one cycle ran and every cycle passed;
    // undecided otherwise (no cycle, or readings that end before a verdict).
    AnalysisVerdict verdict = AnalysisVerdict::Undecided;
    std::string text; // the report: a CR LF before every line
    std::vector<AnalysisLine> lines;
    std::vector<AnalysisStageResult> stages;
    double listeriaSum = 0; // the last Listeria cycle's lethality sum
};

// Runs a check over the series (time in days since 30/12/1899, °C), in order. An empty series
// gives an undecided outcome with the line "No readings to analyse".
TimeAnalysisOutcome runTimeAnalysis(const TimeAnalysisSettings& settings, AnalysisType type,
                                    std::span<const HaccpPoint> points);

// A report line as plain text: its indent and text without the "<b>" markup.
std::string plainText(const AnalysisLine& line);

// The verdict as the window states it after the report, translated: "Result: <b>passed</b>"
// (failed, undecided) and, when no cycle began, why: for the time analysis "No stage reached
// its target" with the start temperature no reading passed; for 6D Listeria that no reading
// was above 58 °C.
std::vector<AnalysisLine> verdictLines(const TimeAnalysisOutcome& outcome, AnalysisType type,
                                       const TimeAnalysisSettings& settings);

// Lines as plain text, each after a CR LF (as `text` lays them out).
std::string plainLines(std::span<const AnalysisLine> lines);

// The whole report as plain text, laid out as `text` (a CR LF before every line) and ending
// with the verdict ("Result: passed"), for the printed analysis report and the multigraph's
// message.
std::string plainReport(const TimeAnalysisOutcome& outcome);

} // namespace fw
