/*
 * Runs runTimeAnalysis on made-up temperature series and compares its reports, verdicts and
 * per-stage results with expected values. Helpers lay the readings one minute apart from a fixed
 * base time and switch the report's times to the minute alone. They also reduce the report to its
 * body lines, so each case in a table can state its expected report as short strings such as
 * "Stage 1 reached temperature: 2". The tests cover single- and two-stage profiles, overshoot,
 * reach time, readings that end early, a falling profile, the listeria sum, hold rounding, empty
 * input, and the settings' defaults, round trip, clamping and validation.
 */
#include "analysis/time_analysis.h"

#include "core/date_time.h"
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fw {
namespace {

// 13/03/2024 10:00:00.
const double Base = *encodeDateTime(CivilDateTime{2024, 3, 13, 10, 0, 0, 0});

// One reading a minute from 10:00.
std::vector<HaccpPoint> minutes(const std::vector<double>& temps) {
    // Times are day fractions, so reading i sits i/1440 of a day, i.e. i minutes, after Base;
    // index 2 is 10:02 and reads as "2" under byMinute.
    std::vector<HaccpPoint> p;
    for (std::size_t i = 0; i < temps.size(); ++i)
        p.push_back({Base + static_cast<double>(i) / 1440.0, temps[i]});
    return p;
}

// Takes v by value and appends n copies of t; repeat({20, 105}, 136, 5) gives {20, 105, 136, 136,
// 136, 136, 136}.
std::vector<double> repeat(std::vector<double> v, double t, int n) {
    v.insert(v.end(), static_cast<std::size_t>(n), t);
    return v;
}

// Concatenation, so a case's series can be written as segments joined with +.
std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Times written as the minute alone, so that a line reads "Analysis began: 1".
TimeAnalysisSettings byMinute(TimeAnalysisSettings s = {}) {
    // Only the time format changes; any other settings passed in are kept, and the case's profile
    // is applied afterwards on top.
    s.timeFormat = std::string(1, 'n');
    return s;
}

// The report's lines without indent, markup, empty lines and the report's own first and last.
std::vector<std::string> body(const TimeAnalysisOutcome& out) {
    std::vector<std::string> lines;
    for (const AnalysisLine& l : out.lines) {
        // plainText drops the markup; as the first test shows, it also indents three spaces per
        // level.
        std::string t = plainText(l);
        // For a line of blanks find_first_not_of gives npos, and erase(0, npos) empties it, so the
        // empty-line check below drops it.
        t.erase(0, t.find_first_not_of(' '));
        if (t.empty() || t.starts_with("Report starts") || t.starts_with("Report ends")) continue;
        lines.push_back(t);
    }
    return lines;
}

// Readings 0 to 9 fall on 10:00 to 10:09: 105 at 10:01 starts the analysis, and the first 136 at
// 10:02 reaches the target. The 120 at 10:07 ends a hold that has lasted long enough. The 30 at
// 10:09 is below the 40 °C end, while the 70 at 10:08 is not, so the pass comes at 10:09.
TEST(TimeAnalysis, DefaultProfileHeldFourMinutesPasses) {
    // 20 -> 136 °C, held above 134 from 10:02 to 10:06, then down to 30 °C.
    const auto points = minutes({20, 105, 136, 136, 136, 136, 136, 120, 70, 30});
    const TimeAnalysisOutcome out =
        runTimeAnalysis(TimeAnalysisSettings{}, AnalysisType::TimeAnalysis, points);
    // Lines are joined with CRLF, and each opens with its break, so the text starts with "\r\n"
    // and has an empty line before "Report ends".
    EXPECT_EQ(out.text, "\r\nReport starts: 13/03/2024 10:00:00"
                        "\r\n   Analysis began: 13/03/2024 10:01:00"
                        "\r\n      Stage 1 reached temperature: 13/03/2024 10:02:00"
                        "\r\n      Stage 1 temperature reached and held: 13/03/2024 10:07:00"
                        "\r\n      <b>Analysis passed</b>: 13/03/2024 10:09:00"
                        "\r\n   Analysis ended: 13/03/2024 10:09:00"
                        "\r\n"
                        "\r\nReport ends: 13/03/2024 10:09:00"
                        "\r\n");
    EXPECT_EQ(out.verdict, AnalysisVerdict::Passed);
    ASSERT_EQ(out.lines.size(), 9u);
    // Level 2 is the passed line's depth; plainText below turns it into six leading spaces and
    // strips the bold tags.
    EXPECT_EQ(out.lines[4], (AnalysisLine{2, "<b>Analysis passed</b>: 13/03/2024 10:09:00"}));
    EXPECT_EQ(plainText(out.lines[4]), "      Analysis passed: 13/03/2024 10:09:00");

    ASSERT_EQ(out.stages.size(), 1u);
    const AnalysisStageResult& s = out.stages[0];
    EXPECT_TRUE(s.reached);
    EXPECT_DOUBLE_EQ(s.reachedAt, points[2].time);
    // The hold runs from the first to the last reading at or above the target, 10:02 to 10:06: 4
    // minutes, or 240 s.
    EXPECT_EQ(s.heldSeconds, 240);
    EXPECT_FALSE(s.overshoot);
    EXPECT_EQ(s.verdict, AnalysisVerdict::Passed);
}

// One table row. A null profile keeps the defaults, and lines is the expected output of body(),
// with times as minute indices into temps.
struct Case {
    const char* name;
    std::function<void(TimeAnalysisSettings&)> profile;
    std::vector<double> temps;
    AnalysisVerdict verdict;
    std::vector<std::string> lines;
};

// The fifth and sixth fields are the stop and fail temperatures, as the store test below shows.
// Stage 2 targets 90, stops at 60 and fails above 140.
void useSecondStage(TimeAnalysisSettings& s) {
    s.stages[1] = TimeAnalysisStage{true, 90, 0, 60, 60, 140};
}

const std::vector<double> Held5 = repeat({20, 105}, 136, 5); // held 10:02 to 10:06

TEST(TimeAnalysis, ProfilesAndTheirReports) {
    using V = AnalysisVerdict;
    // Minute numbers are indices into temps. In "too long to reach the target", the analysis
    // begins at minute 1 and the target is reached at minute 3. That is 120 s against a limit of
    // 60, so it fails at 3. In "two stages", the 70 at minute 8 is at or below stage 1's stop of
    // 80 and moves on to stage 2. The 95s at minutes 9 to 11 hold for 120 s, the 85 at minute 12
    // closes that hold, the 50 at 13 stops the stage, and the 30 at 14 passes.
    const Case cases[] = {
        // Held only 2 minutes: the drop below 134 is an incomplete hold and the stage is
        // approaching again, so the fall to 80 or below fails it to start (not to hold).
        {"hold of two minutes",
         nullptr,
         {20, 105, 136, 136, 136, 120, 70, 30},
         V::Failed,
         {"Analysis began: 1", "Stage 1 reached temperature: 2", "Stage 1 incomplete hold: 5",
          "Analysis failed: 6", "Reason: Failed to start", "Stage: 1", "Analysis ended: 7"}},
        {"falls from the hold straight past the stop",
         nullptr,
         {20, 105, 136, 136, 70, 30},
         V::Failed,
         {"Analysis began: 1", "Stage 1 reached temperature: 2", "Stage 1 incomplete hold: 4",
          "Analysis failed: 4", "Reason: Failed to hold", "Stage: 1", "Analysis ended: 5"}},
        // One block per reading past 140; the failed cycle still ends at 40 °C, and a second
        // cycle is judged on its own.
        {"overshoot, then a second cycle",
         nullptr,
         std::vector<double>{20, 105, 141, 141, 120, 30} + repeat({105}, 136, 5) +
             std::vector<double>{120, 70, 30},
         V::Failed,
         {"Analysis began: 1", "Analysis failed: 2", "Reason: Extreme temperature",
          "Temperature: 141", "Stage: 1", "Analysis failed: 3", "Reason: Extreme temperature",
          "Temperature: 141", "Stage: 1", "Analysis ended: 5", "Analysis began: 6",
          "Stage 1 reached temperature: 7", "Stage 1 temperature reached and held: 12",
          "Analysis passed: 14", "Analysis ended: 14"}},
        {"too long to reach the target",
         [](TimeAnalysisSettings& s) { s.stages[0].timeToReach = 60; },
         {20, 105, 110, 136, 30},
         V::Failed,
         {"Analysis began: 1", "Analysis failed: 3", "Reason: Too long to reach target temperature",
          "Duration (sec): 120", "Stage: 1", "Analysis ended: 4"}},
        {"never past the start temperature", nullptr, {20, 50, 100, 20}, V::Undecided, {}},
        {"readings end while holding",
         nullptr,
         {20, 105, 136, 136},
         V::Undecided,
         {"Analysis began: 1", "Stage 1 reached temperature: 2",
          "Incomplete: the readings end during stage 1", "Analysis ended: 3"}},
        {"readings end before the held stage is left",
         nullptr,
         Held5 + std::vector<double>{120},
         V::Undecided,
         {"Analysis began: 1", "Stage 1 reached temperature: 2",
          "Stage 1 temperature reached and held: 7", "Incomplete: the readings end during stage 1",
          "Analysis ended: 7"}},
        {"readings end while approaching",
         nullptr,
         {20, 105, 110},
         V::Failed,
         {"Analysis began: 1", "Analysis failed: 2", "Reason: Too long to reach target temperature",
          "Duration (sec): 60", "Stage: 1", "Analysis ended: 2"}},
        {"two stages",
         useSecondStage,
         Held5 + std::vector<double>{120, 70, 95, 95, 95, 85, 50, 30},
         V::Passed,
         {"Analysis began: 1", "Stage 1 reached temperature: 2",
          "Stage 1 temperature reached and held: 7", "Stage reached: 8",
          "Stage 2 reached temperature: 9", "Stage 2 temperature reached and held: 12",
          "Analysis passed: 14", "Analysis ended: 14"}},
        {"readings end before the next stage",
         useSecondStage,
         Held5 + std::vector<double>{120},
         V::Failed,
         {"Analysis began: 1", "Stage 1 reached temperature: 2",
          "Stage 1 temperature reached and held: 7", "Analysis failed: 7",
          "Reason: Didn't complete all stages", "Reached Stage: 1", "Analysis ended: 7"}},
        // A stop temperature past the target (refused when saved): a reading both reaches the
        // target and stops the stage; it fails to start and nothing else is read.
        {"stop temperature past the target",
         [](TimeAnalysisSettings& s) {
             // A stop of 140 lies above the target of 134, so the first 136 at minute 1 is both at
             // the target and at or below the stop.
             s.stages[0].stopTemperature = 140;
             // With the fail temperature at 150, that 136 stays below both the stop and the fail
             // temperature.
             s.stages[0].failTemperature = 150;
         },
         {20, 136, 30},
         V::Failed,
         {"Analysis began: 1", "Stage 1 reached temperature: 1", "Analysis failed: 1",
          "Reason: Failed to start", "Stage: 1", "Analysis ended: 2"}},
        // A freezing profile: every threshold is passed downwards, the end upwards.
        {"direction down",
         [](TimeAnalysisSettings& s) {
             // Falling profile: -6 at minute 1 passes the start of -5 downwards, and -20 at minute
             // 2 reaches -18. The hold runs from minute 2 to minute 5, 180 s against 120, and the
             // -15 at minute 6 closes it. The 1 at minute 7 passes the stop of 0 upwards, and the
             // 10 at minute 8 passes the end of 5.
             s.directionUp = false;
             s.startTemperature = -5;
             s.endTemperature = 5;
             s.stages[0] = TimeAnalysisStage{true, -18, 0, 120, 0, -40};
         },
         {20, -6, -20, -20, -20, -20, -15, 1, 10},
         V::Passed,
         {"Analysis began: 1", "Stage 1 reached temperature: 2",
          "Stage 1 temperature reached and held: 6", "Analysis passed: 8", "Analysis ended: 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh settings per case, so one case's profile never leaks into the next.
        TimeAnalysisSettings s = byMinute();
        if (c.profile) c.profile(s);
        const auto out = runTimeAnalysis(s, AnalysisType::TimeAnalysis, minutes(c.temps));
        EXPECT_EQ(body(out), c.lines);
        EXPECT_EQ(out.verdict, c.verdict);
        // An undecided run must not report a pass anywhere in its text, not even in part.
        if (c.verdict == V::Undecided) {
            EXPECT_EQ(out.text.find("passed"), std::string::npos);
        }
    }
}

// Stage results come one per stage per cycle, in order: cycle 1 gives only its failed stage 1, and
// cycle 2 gives stages 1 and 2.
TEST(TimeAnalysis, StageResultsPerCycle) {
    TimeAnalysisSettings s = byMinute();
    useSecondStage(s);
    // Cycle 1 overshoots in stage 1; cycle 2 passes stage 1 and ends in stage 2's hold.
    const auto temps = std::vector<double>{20, 105, 141, 30} + repeat({105}, 136, 5) +
                       std::vector<double>{120, 70, 95, 95};
    const auto out = runTimeAnalysis(s, AnalysisType::TimeAnalysis, minutes(temps));
    ASSERT_EQ(out.stages.size(), 3u);
    EXPECT_EQ(out.stages[0].cycle, 1);
    EXPECT_TRUE(out.stages[0].overshoot);
    EXPECT_FALSE(out.stages[0].reached);
    EXPECT_EQ(out.stages[0].verdict, AnalysisVerdict::Failed);
    EXPECT_EQ(out.stages[1].cycle, 2);
    EXPECT_EQ(out.stages[1].stage, 1);
    EXPECT_EQ(out.stages[1].heldSeconds, 240);
    EXPECT_EQ(out.stages[1].verdict, AnalysisVerdict::Passed);
    EXPECT_EQ(out.stages[2].stage, 2);
    EXPECT_TRUE(out.stages[2].reached);
    // Stage 2's hold runs from minute 12 to minute 13 (60 s), and the readings stop there, so that
    // stage stays undecided.
    EXPECT_EQ(out.stages[2].heldSeconds, 60);
    EXPECT_EQ(out.stages[2].verdict, AnalysisVerdict::Undecided);
    // One failed cycle makes the whole run fail, even though the last cycle is undecided.
    EXPECT_EQ(out.verdict, AnalysisVerdict::Failed);
}

TEST(TimeAnalysis, HoldCountsWholeSecondsOfTimesNotQuiteOnTheSecond) {
    // Readings 181 s apart whose day fractions do not land exactly on the second: the hold
    // of 180 s is met.
    TimeAnalysisSettings s = byMinute();
    const double t0 = Base + 1.0 / 1440.0;
    // 181 s as a day fraction. The second 136 is 1e-10 day, about 8.6 microseconds, short of a
    // full step, so the expected 181 shows the hold is rounded to whole seconds rather than cut
    // down to 180.
    const double step = 181.0 / 86400.0;
    const std::vector<HaccpPoint> points = {
        {Base, 20}, {t0, 136}, {t0 + step - 1e-10, 136}, {t0 + 2 * step, 120}, {t0 + 3 * step, 70}};
    const auto out = runTimeAnalysis(s, AnalysisType::TimeAnalysis, points);
    EXPECT_EQ(out.stages.at(0).heldSeconds, 181);
    EXPECT_EQ(out.stages.at(0).verdict, AnalysisVerdict::Passed);
}

TEST(TimeAnalysis, EmptySeriesIsUndecided) {
    // With no readings, the text is only the break and the message, with no report start or end
    // lines.
    const auto out = runTimeAnalysis(TimeAnalysisSettings{}, AnalysisType::TimeAnalysis, {});
    EXPECT_EQ(out.verdict, AnalysisVerdict::Undecided);
    EXPECT_EQ(out.text, "\r\nNo readings to analyse");
}

TEST(Listeria, LethalityAboveSixtyDegrees) {
    using V = AnalysisVerdict;
    // A cycle runs from the first reading above 58 to the first at or below it. A total above 1
    // passes, and readings between 58 and 60 add nothing. In "two cycles", the 85 at minute 0
    // begins the first cycle at once, and the lone 85 at minute 3 has no time step, so the second
    // cycle totals 0 and fails.
    const Case cases[] = {
        // The first reading above 58 has no time step; the second adds 120^0 x 60 s.
        {"85 °C for a minute",
         nullptr,
         {20, 85, 85, 50},
         V::Passed,
         {"Analysis began: 1", "Analysis passed (>1): 60", "Analysis ended: 3"}},
        {"above 58 but below 60 adds nothing",
         nullptr,
         {20, 59, 59.5, 50},
         V::Failed,
         {"Analysis began: 1", "Analysis failed (<1): 0", "Analysis ended: 3"}},
        {"the readings end while cooking",
         nullptr,
         {20, 85, 85},
         V::Passed,
         {"Analysis began: 1", "Analysis passed (>1): 60"}},
        {"two cycles, the second too short",
         nullptr,
         {85, 85, 50, 85, 50},
         V::Failed,
         {"Analysis began: 0", "Analysis passed (>1): 60", "Analysis ended: 2", "Analysis began: 3",
          "Analysis failed (<1): 0", "Analysis ended: 4"}},
        {"never above 58", nullptr, {20, 58, 20}, V::Undecided, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the listeria analysis type differs from the table above; the settings are the same
        // minute-format ones.
        const auto out = runTimeAnalysis(byMinute(), AnalysisType::Listeria, minutes(c.temps));
        EXPECT_EQ(body(out), c.lines);
        EXPECT_EQ(out.verdict, c.verdict);
    }

    // 70 °C for 3 minutes: 180 s / 120 = 1.5.
    const auto out =
        runTimeAnalysis(byMinute(), AnalysisType::Listeria, minutes({20, 70, 70, 70, 70, 40}));
    // The readings at minutes 1 to 4 give three 60 s steps at 70 °C, since the first has no step:
    // 180 s, and 180 / 120 = 1.5.
    EXPECT_NEAR(out.listeriaSum, 1.5, 1e-12);
    ASSERT_EQ(out.stages.size(), 1u);
    EXPECT_EQ(out.stages[0].heldSeconds, 180);
    EXPECT_NEAR(out.stages[0].lethality, 1.5, 1e-12);
    EXPECT_EQ(out.stages[0].verdict, AnalysisVerdict::Passed);
}

TEST(TimeAnalysisSettings, DefaultsRoundTripAndRanges) {
    const TimeAnalysisSettings defaults;
    EXPECT_TRUE(defaults.stages[0].use);
    EXPECT_EQ(defaults.stages[0].stopTemperature, 80);
    EXPECT_FALSE(defaults.stages[3].use);
    EXPECT_EQ(defaults.stages[3].stopTemperature, 100);

    // Loading from a file with no keys must leave every field at its default.
    IniFile empty;
    TimeAnalysisSettings loaded;
    loaded.load(empty);
    EXPECT_EQ(loaded, defaults);

    TimeAnalysisSettings changed;
    changed.directionUp = false;
    changed.startTemperature = -5;
    changed.endTemperature = 10;
    changed.stages[2] = TimeAnalysisStage{true, -20, 600, 65535, -12, -40};
    IniFile ini;
    changed.store(ini);
    // Keys live in section "Analysis1" and number stages from 1, so stages[2] is written as
    // "...3", and a use flag is written as "1".
    EXPECT_EQ(ini.value("Analysis1", "UseStage3"), "1");
    EXPECT_EQ(ini.value("Analysis1", "TargetTemperatureStop3"), "-12");
    EXPECT_EQ(ini.value("Analysis1", "TargetTemperatureFail3"), "-40");
    TimeAnalysisSettings back;
    // Every field, including the 65535 of stages[2], comes back equal after store and load.
    back.load(ini);
    EXPECT_EQ(back, changed);

    // Values from a hand-edited file: outside the range brought inside it, unreadable kept.
    ini.parse("[Analysis1]\nStartTemperature=900\nTargetTimeHold1=-3\nTargetTemperature2=abc\n"
              "EndTemperature=-100\n");
    TimeAnalysisSettings edited;
    edited.load(ini);
    // Values out of range are clamped to the nearest bound: 900 becomes 150, -100 becomes -40, and
    // -3 becomes 0. The unreadable "abc" leaves stage 2's target at its prior 134.
    EXPECT_EQ(edited.startTemperature, 150);
    EXPECT_EQ(edited.endTemperature, -40);
    EXPECT_EQ(edited.stages[0].timeToHold, 0);
    EXPECT_EQ(edited.stages[1].targetTemperature, 134);
}

TEST(TimeAnalysisSettings, ValidateStopOnTheNearSideOfTheTarget) {
    TimeAnalysisSettings s;
    // Validation returns one message per faulty stage in use; an empty list means the settings
    // pass.
    EXPECT_TRUE(validate(s).empty());
    s.stages[0].stopTemperature = 134; // equal: a reading of 135 both reaches and does not stop
    s.stages[1].stopTemperature = 200; // stage 2 unused: not checked
    auto problems = validate(s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "Stage 1: the stop temperature must be below the target temperature.");

    s.stages[0].stopTemperature = 80;
    s.stages[3] = TimeAnalysisStage{true, 120, 0, 60, 130, 140};
    problems = validate(s);
    ASSERT_EQ(problems.size(), 1u);
    // Only the stage number is checked here. Stage 4's stop of 130 exceeds its target of 120 once
    // the stage is in use.
    EXPECT_NE(problems[0].find("Stage 4"), std::string::npos);

    TimeAnalysisSettings down;
    down.directionUp = false;
    down.stages[0] = TimeAnalysisStage{true, -18, 0, 60, -10, -40};
    EXPECT_TRUE(validate(down).empty());
    // In a falling profile the rule reverses: the stop must lie above the target, and -20 lies
    // below -18.
    down.stages[0].stopTemperature = -20;
    problems = validate(down);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "Stage 1: the stop temperature must be above the target temperature.");
}

} // namespace
} // namespace fw
