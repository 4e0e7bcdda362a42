/*
 * Runs the two process checks over a temperature series and handles their settings.
 * runTimeAnalysis feeds every point, in order, to either a ListeriaRun or a TimeRun, then calls
 * its finish once so that readings ending mid-cycle still close that cycle. Both runs write
 * through one Report, which appends each line to the outcome's text and line list, and keeps one
 * verdict per closed cycle for the overall result. Settings are read from and written to an
 * IniFile with range clamping, and checked by validate before use. The rest turns the report lines
 * and verdict into translated or plain text.
 */
#include "analysis/time_analysis.h"

#include "core/date_time.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fw {

namespace {

// Sentinel values of TimeRun::k_, which otherwise holds the current stage number 1..4; 99 lies
// outside that range, so it can never be taken for a stage.
constexpr int NotStarted = 0;
constexpr int WaitingForEnd = 99;

// Approaching: the stage's target is not passed yet. Holding: it is passed and the hold is being
// timed. Held: the hold completed and the target was left. None: between stages or after the last
// one passed.
enum class Status { None, Approaching, Holding, Held };

// Strict comparison, so a reading equal to the threshold never passes in either direction: with
// threshold 100, x = 100 is false both up and down.
bool passes(double x, double threshold, bool up) {
    return up ? x > threshold : x < threshold;
}

// Whole seconds from `from` to `to`, both taken to the millisecond first so that a time that
// is a whole number of seconds in the file never counts as one second less.
long long wholeSeconds(double from, double to) {
    // Example: readings 180 s apart differ by 0.00208333... days, which can come out as
    // 179999.9999 ms; llround gives 180000, and the integer division by 1000 gives 180, not 179.
    return std::llround((to - from) * 86400000.0) / 1000;
}

// Seconds from `from` to `to`, to the millisecond.
double seconds(double from, double to) {
    // Keeps the milliseconds, so Listeria steps can be fractional seconds.
    return static_cast<double>(std::llround((to - from) * 86400000.0)) / 1000.0;
}

std::string number(double value) {
    char buffer[32];
    // %.15g gives up to 15 significant digits and drops trailing zeros: 134.5 prints as "134.5"
    // and 1.0 as "1".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string number(long long value) {
    // Counts and stage numbers use this overload, so they never show in exponent form.
    return std::to_string(value);
}

// The report lines and the outcome both checks fill.
class Report {
public:
    // Keeps a reference to the outcome, which must outlive the Report; the date pattern is built
    // once from the settings' time format.
    Report(const TimeAnalysisSettings& settings, TimeAnalysisOutcome& out)
        : format_(settings.timeFormat), out_(out) {}

    // Indents by three spaces per level, but an empty text stays an empty line with no indent. The
    // text field gets the indented line after a CR LF, while lines gets the bare text with its
    // level. Example: level 2 and "x" give "\r\n      x".
    void add(std::string text, int level) {
        std::string line(static_cast<std::size_t>(3 * level), ' ');
        if (text.empty()) line.clear();
        line += text;
        out_.text += "\r\n";
        out_.text += line;
        out_.lines.push_back({level, std::move(text)});
    }
    // Appends t, written with the date pattern, directly after the label.
    void add(std::string_view label, double t, int level) {
        std::string text(label);
        format_.appendTo(text, t);
        add(std::move(text), level);
    }

    // Called once per closed cycle by TimeRun::finish or ListeriaRun::verdictLine.
    void endCycle(AnalysisVerdict v) { cycles_.push_back(v); }
    // Failed when any cycle failed; passed when every cycle (one at least) passed.
    AnalysisVerdict verdict() const {
        // Example: {Passed, Failed} gives Failed, {Passed, Undecided} gives Undecided, and an
        // empty list also gives Undecided.
        if (std::find(cycles_.begin(), cycles_.end(), AnalysisVerdict::Failed) != cycles_.end())
            return AnalysisVerdict::Failed;
        if (cycles_.empty() ||
            std::find(cycles_.begin(), cycles_.end(), AnalysisVerdict::Undecided) != cycles_.end())
            return AnalysisVerdict::Undecided;
        return AnalysisVerdict::Passed;
    }
    int cycles() const { return static_cast<int>(cycles_.size()); }

    TimeAnalysisOutcome& outcome() { return out_; }

private:
    DateTimePattern format_;
    TimeAnalysisOutcome& out_;
    std::vector<AnalysisVerdict> cycles_;
};

// Drives the staged profile one reading at a time as a state machine. k_ is the stage or a
// sentinel and status_ is the phase within that stage. Each stage entry appends a result to the
// outcome, and each closed cycle gives the Report one verdict.
class TimeRun {
public:
    TimeRun(const TimeAnalysisSettings& settings, Report& report) : s_(settings), report_(report) {}

    void step(double t, double y) {
        const bool up = s_.directionUp;
        // The reading that begins a cycle is not consumed here; it falls through and is judged
        // against stage 1 in the same call, so it can reach the target at once.
        if (k_ == NotStarted) {
            if (!passes(y, s_.startTemperature, up)) return;
            k_ = 1;
            status_ = Status::Approaching;
            result_ = AnalysisVerdict::Undecided;
            ++cycle_;
            report_.add("Analysis began: ", t, 1);
            beginStage(t);
        }
        if (k_ == WaitingForEnd) {
            // A stage that failed on its own thresholds still reports every overshoot.
            if (overshootStage_ != 0 && overshootStage_ != 4 &&
                passes(y, stage(overshootStage_).failTemperature, up))
                overshootBlock(t, y, overshootStage_);
            waitForEnd(t, y);
            return;
        }
        const TimeAnalysisStage& st = stage(k_);
        const bool reached = passes(y, st.targetTemperature, up);
        const bool overshoot = passes(y, st.failTemperature, up);
        // With the direction up and stop 80, a reading of 80 counts as stopped and 81 does not.
        const bool stopped = !passes(y, st.stopTemperature, up);

        if (overshoot) {
            current().overshoot = true;
            // In stage 4 an overshoot is only recorded, and the reading goes on to be judged
            // normally.
            if (k_ != 4) {
                overshootBlock(t, y, k_);
                overshootStage_ = k_;
                stageFailed();
                return;
            }
        }
        if (status_ == Status::Approaching) {
            if (reached) {
                const long long secs = wholeSeconds(startTime_, t);
                // The limit is counted from beginStage's start time and fails when it is met: with
                // timeToReach 600, a target reached at exactly 600 s fails. A limit of 0 disables
                // it.
                if (st.timeToReach > 0 && secs >= st.timeToReach) {
                    report_.add("<b>Analysis failed</b>: ", t, 2);
                    report_.add("Reason: Too long to reach target temperature", 3);
                    report_.add("Duration (sec): " + number(secs), 3);
                    report_.add("Stage: " + number(static_cast<long long>(k_)), 3);
                    overshootStage_ = k_;
                    stageFailed();
                    return;
                }
                status_ = Status::Holding;
                std::string text = "Stage " + number(static_cast<long long>(k_));
                text += " reached temperature: ";
                report_.add(text, t, 2);
                reachedTime_ = t;
                holdComplete_ = false;
                // A stage can drop back to Approaching and be reached again, so only the first
                // reach time is kept.
                if (!current().reached) current().reachedAt = t;
                current().reached = true;
            }
            // Still inside the Approaching block even after status_ became Holding above, so a
            // reading that both reaches the target and is stopped fails here. That only happens
            // when the stop temperature lies past the target.
            if (stopped) {
                failure(t, "Reason: Failed to start");
                return;
            }
        }
        // Also runs on the very reading that reached the target; held is 0 then.
        if (status_ == Status::Holding) {
            if (reached) {
                const long long held = wholeSeconds(reachedTime_, t);
                current().heldSeconds = std::max(current().heldSeconds, held);
                // Strict: with timeToHold 180, a hold of 180 s is not complete and 181 s is. Once
                // complete, it stays complete for the stage.
                if (!holdComplete_) holdComplete_ = st.timeToHold < held;
            } else if (holdComplete_) {
                status_ = Status::Held;
                std::string text = "Stage " + number(static_cast<long long>(k_));
                text += " temperature reached and held: ";
                report_.add(text, t, 2);
            } else {
                std::string text = "Stage " + number(static_cast<long long>(k_));
                text += " incomplete hold: ";
                report_.add(text, t, 2);
                // reachedTime_ is set again on the next reach, so the hold restarts; startTime_ is
                // kept, so the reach limit still counts from the stage start.
                status_ = Status::Approaching;
            }
            // When the hold is complete, status_ is already Held, and the block below handles this
            // same reading.
            if (stopped && !holdComplete_) {
                failure(t, "Reason: Failed to hold");
                return;
            }
        }
        if (status_ == Status::Held && stopped) {
            status_ = Status::None;
            current().verdict = AnalysisVerdict::Passed;
            // The last stage goes straight to the end-temperature check on this same reading.
            // Otherwise the next stage's target is first tested on the following reading.
            if (isLastStage()) {
                result_ = AnalysisVerdict::Passed;
                waitForEnd(t, y);
                return;
            }
            ++k_;
            report_.add("Stage reached: ", t, 2);
            status_ = Status::Approaching;
            beginStage(t);
        }
    }

    // Reached either at the end of the series or when a waiting cycle sees the end temperature. It
    // resets the state so that a later reading can begin a new cycle; cycle_ is kept, so cycle
    // numbers keep rising.
    void finish(double t) {
        if (k_ == NotStarted) return;
        const bool waiting = k_ == WaitingForEnd;
        if (!waiting) {
            if (status_ == Status::Approaching) {
                report_.add("<b>Analysis failed</b>: ", t, 2);
                report_.add("Reason: Too long to reach target temperature", 3);
                report_.add("Duration (sec): " + number(wholeSeconds(startTime_, t)), 3);
                report_.add("Stage: " + number(static_cast<long long>(k_)), 3);
                current().verdict = AnalysisVerdict::Failed;
                result_ = AnalysisVerdict::Failed;
            } else if (status_ == Status::Held && !isLastStage()) {
                report_.add("<b>Analysis failed</b>: ", t, 2);
                report_.add("Reason: Didn't complete all stages", 3);
                report_.add("Reached Stage: " + number(static_cast<long long>(k_)), 3);
                result_ = AnalysisVerdict::Failed;
            } else {
                // Still holding, or the last stage held but never left: no verdict was seen.
                report_.add("Incomplete: the readings end during stage " +
                                number(static_cast<long long>(k_)),
                            2);
                result_ = AnalysisVerdict::Undecided;
            }
        }
        // A failed cycle that was waiting adds no line here, because its failure block was already
        // written.
        if (waiting && result_ == AnalysisVerdict::Passed)
            report_.add("<b>Analysis passed</b>: ", t, 2);
        report_.add("Analysis ended: ", t, 1);
        report_.add("", 0);
        report_.endCycle(result_);
        k_ = NotStarted;
        status_ = Status::None;
        overshootStage_ = 0;
    }

private:
    const TimeAnalysisStage& stage(int k) const {
        // The clamp keeps k_ + 1 = 5 in range for isLastStage's lookup.
        return s_.stages[static_cast<std::size_t>(std::clamp(k, 1, 4) - 1)];
    }
    bool isLastStage() const { return k_ >= 4 || !stage(k_ + 1).use; }
    // Works by index rather than a stored reference, because push_back in beginStage can move the
    // vector's elements.
    AnalysisStageResult& current() { return report_.outcome().stages[currentIndex_]; }

    void beginStage(double t) {
        startTime_ = t;
        AnalysisStageResult r;
        r.cycle = cycle_;
        r.stage = k_;
        currentIndex_ = report_.outcome().stages.size();
        // One result per stage entry, so the outcome lists the stages of all cycles in the order
        // they began.
        report_.outcome().stages.push_back(r);
    }

    void overshootBlock(double t, double y, int k) {
        report_.add("<b>Analysis failed</b>: ", t, 2);
        report_.add("Reason: Extreme temperature", 3);
        report_.add("Temperature: " + number(y), 3);
        report_.add("Stage: " + number(static_cast<long long>(k)), 3);
    }

    void failure(double t, std::string_view reason) {
        report_.add("<b>Analysis failed</b>: ", t, 2);
        report_.add(std::string(reason), 3);
        report_.add("Stage: " + number(static_cast<long long>(k_)), 3);
        stageFailed();
    }

    // The stage failed: the cycle waits for the end temperature.
    void stageFailed() {
        result_ = AnalysisVerdict::Failed;
        current().verdict = AnalysisVerdict::Failed;
        enterWait();
    }

    void enterWait() {
        if (k_ == WaitingForEnd) return;
        // Example: a stage target of 134 with an end temperature of 40 gives endUp_ false, so the
        // cycle ends at the first reading below 40.
        endUp_ = stage(k_).targetTemperature < s_.endTemperature;
        k_ = WaitingForEnd;
    }

    void waitForEnd(double t, double y) {
        enterWait();
        // The reading that starts the wait is tested against the end temperature too.
        if (passes(y, s_.endTemperature, endUp_)) finish(t);
    }

    const TimeAnalysisSettings& s_;
    Report& report_;
    int k_ = NotStarted;
    Status status_ = Status::None;
    AnalysisVerdict result_ = AnalysisVerdict::Undecided;
    bool endUp_ = false; // set on entering the wait for the end temperature
    double startTime_ = 0;
    double reachedTime_ = 0;
    bool holdComplete_ = false;
    int overshootStage_ = 0; // the stage that failed on its thresholds (0: none)
    int cycle_ = 0;
    std::size_t currentIndex_ = 0;
};

class ListeriaRun {
public:
    explicit ListeriaRun(Report& report) : report_(report) {}

    void step(double t, double y) {
        // The step runs from the previous reading of any value, so the first reading of the series
        // has a step of 0. A reading out of time order is clamped to a step of 0.
        double delta = previousTime_ > 0 ? seconds(previousTime_, t) : 0;
        if (delta < 0) delta = 0;
        previousTime_ = t;
        if (!running_) {
            if (!(y > 58)) return;
            running_ = true;
            report_.add("Analysis began: ", t, 1);
            AnalysisStageResult r;
            r.cycle = report_.cycles() + 1;
            report_.outcome().stages.push_back(r);
            sum_ = 0;
            seconds_ = 0;
            // The reading that starts a cycle contributes no time.
            delta = 0;
        }
        // The same reading that starts the cycle is tested here too, and ends it at or below 58.
        if (y <= 58) {
            running_ = false;
            verdictLine();
            report_.add("Analysis ended: ", t, 1);
            return;
        }
        if (y >= 60) {
            AnalysisStageResult& r = report_.outcome().stages.back();
            if (!r.reached) r.reachedAt = t;
            r.reached = true;
            // Each step is weighted by the current reading's temperature. Example: readings 10 s
            // apart at 100 °C add 120^1 × 10 = 1200; at 85 °C each second adds exactly 1.
            sum_ += std::pow(120.0, (y - 85) / 15) * delta;
            seconds_ += delta;
        }
    }

    // A cycle still running when the readings end gets its verdict, but no "Analysis ended" line.
    void finish() {
        if (running_) verdictLine();
        running_ = false;
    }

private:
    void verdictLine() {
        // Strict: a sum of exactly 1 fails.
        const bool passed = sum_ > 1;
        report_.add(passed ? "<b>Analysis passed</b> (>1): " + number(sum_)
                           : "<b>Analysis failed</b> (<1): " + number(sum_),
                    2);
        AnalysisStageResult& r = report_.outcome().stages.back();
        r.lethality = sum_;
        r.heldSeconds = std::llround(seconds_);
        r.verdict = passed ? AnalysisVerdict::Passed : AnalysisVerdict::Failed;
        // Overwritten by every cycle, so only the last cycle's sum remains.
        report_.outcome().listeriaSum = sum_;
        report_.endCycle(passed ? AnalysisVerdict::Passed : AnalysisVerdict::Failed);
    }

    Report& report_;
    bool running_ = false;
    double previousTime_ = 0;
    double sum_ = 0;
    double seconds_ = 0;
};

// A stored value of 200 °C loads as 150, and -60 °C as -40.
int clampTemperature(int v) {
    return std::clamp(v, TimeAnalysisSettings::MinTemperature,
                      TimeAnalysisSettings::MaxTemperature);
}

int clampSeconds(int v) {
    return std::clamp(v, 0, TimeAnalysisSettings::MaxSeconds);
}

} // namespace

std::string_view analysisVerdictName(AnalysisVerdict verdict) {
    switch (verdict) {
    case AnalysisVerdict::Passed:
        return "passed";
    case AnalysisVerdict::Failed:
        return "failed";
    case AnalysisVerdict::Undecided:
        break;
    }
    // Also the text for any value outside the three enumerators.
    return "undecided";
}

void TimeAnalysisSettings::load(const IniFile& ini) {
    namespace k = settings::analysis;
    using settings::numbered;
    const std::string_view s = settings::AnalysisSection;
    // The top-level keys are read through their key objects, while the numbered stage keys name
    // the section explicitly.
    directionUp = readIniBool(k::DirectionUp, &ini, directionUp);
    startTemperature =
        clampTemperature(readIniInteger(k::StartTemperature, &ini, startTemperature));
    endTemperature = clampTemperature(readIniInteger(k::EndTemperature, &ini, endTemperature));
    for (int n = 1; n <= k::StageCount; ++n) {
        TimeAnalysisStage& st = stages[static_cast<std::size_t>(n - 1)];
        st.use = readIniBool(s, numbered(k::UseStage, n), &ini, st.use);
        st.targetTemperature = clampTemperature(
            readIniInteger(s, numbered(k::TargetTemperature, n), &ini, st.targetTemperature));
        st.timeToReach =
            clampSeconds(readIniInteger(s, numbered(k::TargetTimeReach, n), &ini, st.timeToReach));
        st.timeToHold =
            clampSeconds(readIniInteger(s, numbered(k::TargetTimeHold, n), &ini, st.timeToHold));
        st.stopTemperature = clampTemperature(
            readIniInteger(s, numbered(k::TargetTemperatureStop, n), &ini, st.stopTemperature));
        st.failTemperature = clampTemperature(
            readIniInteger(s, numbered(k::TargetTemperatureFail, n), &ini, st.failTemperature));
    }
}

void TimeAnalysisSettings::store(IniFile& ini) const {
    namespace k = settings::analysis;
    using settings::numbered;
    const std::string_view s = settings::AnalysisSection;
    auto setInt = [&](std::string_view key, int v) { ini.setValue(s, key, std::to_string(v)); };
    // Booleans are written as "1"/"0", and integers in decimal; timeFormat is not written.
    auto setBool = [&](std::string_view key, bool v) { ini.setValue(s, key, v ? "1" : "0"); };
    setBool(k::DirectionUp.name, directionUp);
    setInt(k::StartTemperature.name, startTemperature);
    setInt(k::EndTemperature.name, endTemperature);
    for (int n = 1; n <= k::StageCount; ++n) {
        const TimeAnalysisStage& st = stages[static_cast<std::size_t>(n - 1)];
        setBool(numbered(k::UseStage, n), st.use);
        setInt(numbered(k::TargetTemperature, n), st.targetTemperature);
        setInt(numbered(k::TargetTimeReach, n), st.timeToReach);
        setInt(numbered(k::TargetTimeHold, n), st.timeToHold);
        setInt(numbered(k::TargetTemperatureStop, n), st.stopTemperature);
        setInt(numbered(k::TargetTemperatureFail, n), st.failTemperature);
    }
}

std::vector<std::string> validate(const TimeAnalysisSettings& settings) {
    std::vector<std::string> problems;
    for (int n = 1; n <= 4; ++n) {
        const TimeAnalysisStage& st = settings.stages[static_cast<std::size_t>(n - 1)];
        // Stage 1 is checked even when its use flag is off.
        if (n > 1 && !st.use) continue;
        const bool nearSide = settings.directionUp ? st.stopTemperature < st.targetTemperature
                                                   : st.stopTemperature > st.targetTemperature;
        if (nearSide) continue;
        const std::string pattern =
            settings.directionUp
                ? translate("Stage %1: the stop temperature must be below the target temperature.",
                            "RSStopBelowTarget")
                : translate("Stage %1: the stop temperature must be above the target temperature.",
                            "RSStopAboveTarget");
        problems.push_back(withArgument(pattern, std::to_string(n)));
    }
    return problems;
}

TimeAnalysisOutcome runTimeAnalysis(const TimeAnalysisSettings& settings, AnalysisType type,
                                    std::span<const HaccpPoint> points) {
    TimeAnalysisOutcome out;
    Report report(settings, out);
    if (points.empty()) {
        report.add("No readings to analyse", 0);
        return out;
    }
    // Times written in the report use the first and the last point of the series.
    report.add("Report starts: ", points.front().time, 0);
    const double last = points.back().time;
    if (type == AnalysisType::Listeria) {
        ListeriaRun run(report);
        for (const HaccpPoint& p : points)
            run.step(p.time, p.celsius);
        run.finish();
    } else {
        TimeRun run(settings, report);
        for (const HaccpPoint& p : points)
            run.step(p.time, p.celsius);
        // Only the time run takes the last time; the Listeria run closes without one.
        run.finish(last);
    }
    report.add("Report ends: ", last, 0);
    report.add("", 0);
    out.verdict = report.verdict();
    return out;
}

std::vector<AnalysisLine> verdictLines(const TimeAnalysisOutcome& outcome, AnalysisType type,
                                       const TimeAnalysisSettings& settings) {
    std::string word;
    switch (outcome.verdict) {
    case AnalysisVerdict::Passed:
        word = translate("passed", "RSVerdictPassed");
        break;
    case AnalysisVerdict::Failed:
        word = translate("failed", "RSVerdictFailed");
        break;
    case AnalysisVerdict::Undecided:
        word = translate("undecided", "RSVerdictUndecided");
        break;
    }
    std::vector<AnalysisLine> lines;
    lines.push_back(
        {0, withArgument(translate("Result: %1", "RSAnalysisResult"), "<b>" + word + "</b>")});
    // A cycle that began says in its own lines how it ended.
    if (!outcome.stages.empty() || outcome.lines.size() < 2) return lines;
    if (type == AnalysisType::Listeria) {
        // The literal is split so that the "C" is not read as part of the \xB0 hex escape; the two
        // bytes are the UTF-8 degree sign.
        lines.push_back({1, translate("No reading was above 58 \xC2\xB0"
                                      "C: no cooking cycle began.",
                                      "RSNoListeriaCycle")});
    } else {
        lines.push_back({1, translate("No stage reached its target", "RSNoStageReached")});
        const std::string pattern =
            settings.directionUp
                ? translate("No reading rose above the start temperature of %1 \xC2\xB0"
                            "C.",
                            "RSNoReadingAboveStart")
                : translate("No reading fell below the start temperature of %1 \xC2\xB0"
                            "C.",
                            "RSNoReadingBelowStart");
        lines.push_back({1, withArgument(pattern, std::to_string(settings.startTemperature))});
    }
    return lines;
}

std::string plainText(const AnalysisLine& line) {
    std::string text = line.text;
    for (std::string_view tag : {"<b>", "</b>"})
        for (auto at = text.find(tag); at != std::string::npos; at = text.find(tag, at))
            text.erase(at, tag.size());
    // A line that is empty after stripping gets no indent, as in Report::add.
    if (text.empty()) return text;
    return std::string(static_cast<std::size_t>(3 * line.level), ' ') + text;
}

std::string plainLines(std::span<const AnalysisLine> lines) {
    std::string text;
    for (const AnalysisLine& line : lines) {
        text += "\r\n";
        text += plainText(line);
    }
    return text;
}

std::string plainReport(const TimeAnalysisOutcome& outcome) {
    std::string text = plainLines(outcome.lines);
    // The verdict last, worded as `analyse` prints it.
    text += "\r\nResult: ";
    // Untranslated, unlike the verdict word in verdictLines.
    text += analysisVerdictName(outcome.verdict);
    return text;
}

} // namespace fw
