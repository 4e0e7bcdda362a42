/*
 * Turns time-ordered (time, °C) samples into an ExcursionReport, and formats rules, durations and
 * verdicts as text. evaluateExcursions makes one pass for the summary and the time in range, above
 * and below. collectExcursions then makes one pass per limit into a shared vector, which is
 * stable-sorted by start. evaluateRule makes one pass per rule. Rule text is parsed by splitting
 * on colons and checking each of the four fields, and alarmRuleText writes the same form back. The
 * helpers at the end turn a ResultsRecord into samples, an interval and the logger's own limits in
 * °C.
 */
#include "analysis/excursions.h"

#include "analysis/statistics.h"
#include "thermochron/models.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace fw {

namespace {

// parseAlarmRule rejects any minutes value above this.
constexpr int64_t MaxRuleMinutes = 10'000'000;

// Splits on every colon and keeps empty parts. "a::b" gives "a", "" and "b"; an empty text gives
// one empty part; a trailing colon gives an empty last part.
std::vector<std::string_view> splitColons(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t colon = text.find(':');
        parts.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    return parts;
}

// Whether the value lies beyond the threshold on the side: strictly above or below.
bool beyond(double value, ExcursionSide side, double threshold) {
    return side == ExcursionSide::High ? value > threshold : value < threshold;
}

// Readings a run needs to last `seconds` (at least one).
int64_t readingsFor(int64_t seconds, int64_t intervalSeconds) {
    // A zero delay still needs one reading beyond the threshold, so a 0-minute rule triggers at
    // the first such reading.
    if (seconds <= 0) return 1;
    // With no usable interval the count can never be reached, so the rule never triggers.
    if (intervalSeconds <= 0) return INT64_MAX;
    // Rounds up. A 3600 s delay at 600 s needs 6 readings; a 600 s delay at 900 s needs 1.
    return (seconds + intervalSeconds - 1) / intervalSeconds;
}

// The runs beyond one limit, in time order.
void collectExcursions(std::span<const ExcursionSample> samples, int64_t intervalSeconds,
                       ExcursionSide side, double threshold, std::vector<Excursion>& out) {
    // Points at the excursion being extended. It is taken only right after push_back, and no
    // push_back happens while it is set, so it stays valid. Any reading back in range closes the
    // run.
    Excursion* open = nullptr;
    for (const ExcursionSample& s : samples) {
        if (!beyond(s.celsius, side, threshold)) {
            open = nullptr;
            continue;
        }
        if (!open) {
            Excursion e;
            e.side = side;
            e.threshold = threshold;
            e.start = s.time;
            e.peak = s.celsius;
            e.peakAt = s.time;
            out.push_back(e);
            open = &out.back();
        }
        open->end = s.time;
        ++open->readings;
        open->durationSeconds += intervalSeconds;
        // Only a strictly more extreme value moves the peak, so the first reading with the extreme
        // value keeps peakAt.
        if (side == ExcursionSide::High ? s.celsius > open->peak : s.celsius < open->peak) {
            open->peak = s.celsius;
            open->peakAt = s.time;
        }
    }
}

RuleOutcome evaluateRule(std::span<const ExcursionSample> samples, int64_t intervalSeconds,
                         const AlarmRule& rule) {
    RuleOutcome outcome;
    outcome.rule = rule;
    const int64_t needed = readingsFor(rule.minutes * 60, intervalSeconds);
    int64_t run = 0, total = 0, longest = 0;
    for (const ExcursionSample& s : samples) {
        if (!beyond(s.celsius, rule.side, rule.threshold)) {
            run = 0;
            continue;
        }
        ++run;
        ++total;
        longest = std::max(longest, run);
        // A single rule counts the current run, which resets at every in-range reading. A
        // cumulative rule counts every reading beyond the threshold.
        const int64_t counted = rule.kind == AlarmRuleKind::Single ? run : total;
        // Exact equality fires once, at the reading that reaches the count. Later readings still
        // add to total and longest.
        if (!outcome.triggered && counted == needed) {
            outcome.triggered = true;
            outcome.at = s.time;
        }
    }
    outcome.totalSeconds = total * intervalSeconds;
    outcome.longestSeconds = longest * intervalSeconds;
    return outcome;
}

} // namespace

std::optional<double> parseNumberText(std::string_view text) {
    // Only spaces are trimmed, not tabs. The '+' is removed because from_chars does not accept a
    // leading plus.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects empty text, trailing characters, out-of-range values, and the infinities or NaN that
    // from_chars can read.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<AlarmRule> parseAlarmRule(std::string_view text) {
    const std::vector<std::string_view> parts = splitColons(text);
    if (parts.size() != 4) return std::nullopt;
    AlarmRule rule;
    if (parts[0] == "single")
        rule.kind = AlarmRuleKind::Single;
    else if (parts[0] == "cumulative")
        rule.kind = AlarmRuleKind::Cumulative;
    else
        return std::nullopt;
    if (parts[1] == "high")
        rule.side = ExcursionSide::High;
    else if (parts[1] == "low")
        rule.side = ExcursionSide::Low;
    else
        return std::nullopt;
    // parseNumberText would trim these spaces, so they are refused here to keep the rule form
    // strict.
    if (parts[2].empty() || parts[2].front() == ' ' || parts[2].back() == ' ') return std::nullopt;
    const auto threshold = parseNumberText(parts[2]);
    if (!threshold) return std::nullopt;
    rule.threshold = *threshold;
    const std::string_view m = parts[3];
    // from_chars into the int64_t field refuses a sign of '+', spaces and fractions.
    const auto [endM, ecM] = std::from_chars(m.data(), m.data() + m.size(), rule.minutes);
    if (m.empty() || ecM != std::errc{} || endM != m.data() + m.size() || rule.minutes < 0 ||
        rule.minutes > MaxRuleMinutes)
        return std::nullopt;
    return rule;
}

std::string thresholdText(double celsius) {
    // -0.0 compares equal to 0, and the assignment turns it into +0.
    if (celsius == 0) celsius = 0; // no "-0"
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back to the same double.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, celsius);
    return std::string(buffer, r.ptr);
}

std::string_view sideName(ExcursionSide side) {
    return side == ExcursionSide::High ? "high" : "low";
}

std::string_view ruleKindName(AlarmRuleKind kind) {
    return kind == AlarmRuleKind::Single ? "single" : "cumulative";
}

std::string alarmRuleText(const AlarmRule& rule) {
    return std::string(ruleKindName(rule.kind)) + ':' + std::string(sideName(rule.side)) + ':' +
           thresholdText(rule.threshold) + ':' + std::to_string(rule.minutes);
}

std::string durationWords(int64_t seconds) {
    // Example: 5400 s has 1 h, 30 min and 0 s, giving "1 h 30 min". 3605 s gives "1 h 5 s". 0 s
    // gives "0 min".
    const int64_t hours = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
    std::string text;
    auto part = [&](int64_t value, std::string_view unit) {
        if (!text.empty()) text += ' ';
        text += std::to_string(value);
        text += ' ';
        text += unit;
    };
    if (hours > 0) part(hours, "h");
    // Minutes are written when non-zero, or when nothing else would be, so the text is never
    // empty.
    if (minutes > 0 || (hours == 0 && rest == 0)) part(minutes, "min");
    if (rest > 0) part(rest, "s");
    return text;
}

std::string celsiusText(double celsius) {
    std::string text = formatStatistic(celsius);
    text += ' ';
    text += DegreesCelsius;
    return text;
}

std::string alarmRuleWords(const AlarmRule& rule) {
    std::string where = rule.side == ExcursionSide::High ? "above " : "below ";
    where += thresholdText(rule.threshold);
    where += ' ';
    where += DegreesCelsius;
    const std::string time = durationWords(rule.minutes * 60);
    // A zero-minute rule reads the same for both kinds.
    if (rule.minutes == 0) return "Alarm at any reading " + where;
    if (rule.kind == AlarmRuleKind::Single)
        return "Alarm when one run of readings " + where + " lasts " + time + " or longer";
    return "Alarm when all time " + where + " adds up to " + time + " or more";
}

std::vector<std::string> excursionCountingText() {
    return {
        "Each reading stands for one sample interval; a reading exactly at a limit is in range.",
        "An excursion is a run of consecutive readings beyond a limit: from its first to its "
        "last reading, lasting its readings times the interval; its peak is the first "
        "reading with its highest (lowest) value.",
        "A single-event rule triggers at the reading where one run beyond its threshold "
        "reaches the delay.",
        "A cumulative rule adds every reading beyond its threshold once (the time between "
        "runs counts nothing) and triggers at the reading that completes the total.",
        "Time in range, above and below: the readings in each times the interval.",
    };
}

// Only rule outcomes count; excursions alone do not raise the alarm.
bool ExcursionReport::alarm() const {
    return triggeredCount() > 0;
}

int ExcursionReport::triggeredCount() const {
    return static_cast<int>(std::count_if(alarms.begin(), alarms.end(),
                                          [](const RuleOutcome& o) { return o.triggered; }));
}

std::string verdictHeadline(const ExcursionReport& report) {
    if (!report.alarm()) return "In range";
    const std::size_t n = report.excursions.size();
    // When rules triggered and excursions exist, the headline counts excursions. Otherwise it
    // counts triggered rules. With no rule triggered it is "In range" even if there are
    // excursions.
    if (n > 0) return "ALARM: " + std::to_string(n) + (n == 1 ? " excursion" : " excursions");
    const int rules = report.triggeredCount();
    return "ALARM: " + std::to_string(rules) +
           (rules == 1 ? " rule triggered" : " rules triggered");
}

ExcursionReport evaluateExcursions(std::span<const ExcursionSample> samples,
                                   int64_t intervalSeconds, const ExcursionLimits& limits) {
    ExcursionReport report;
    report.intervalSeconds = intervalSeconds;
    ExcursionSummary& s = report.summary;
    MktSum mkt(limits.activationEnergy);
    double sum = 0;
    for (const ExcursionSample& sample : samples) {
        const double v = sample.celsius;
        // The first reading seeds min and max. Later ones replace them only when strictly beyond,
        // so ties keep the earliest time.
        if (s.readings == 0 || v < s.min) {
            s.min = v;
            s.minAt = sample.time;
        }
        if (s.readings == 0 || v > s.max) {
            s.max = v;
            s.maxAt = sample.time;
        }
        ++s.readings;
        sum += v;
        mkt.add(v);
        // Each reading lands in exactly one of the three totals, and a value equal to a limit
        // counts as in range.
        if (v > limits.high)
            s.aboveSeconds += intervalSeconds;
        else if (v < limits.low)
            s.belowSeconds += intervalSeconds;
        else
            s.inRangeSeconds += intervalSeconds;
    }
    // With no samples, mean and mkt stay 0; the summary marks them valid only when readings > 0.
    if (s.readings > 0) {
        s.mean = sum / s.readings;
        s.mkt = mkt.value();
    }
    collectExcursions(samples, intervalSeconds, ExcursionSide::High, limits.high,
                      report.excursions);
    collectExcursions(samples, intervalSeconds, ExcursionSide::Low, limits.low, report.excursions);
    // The high runs are appended before the low runs, so the stable sort leaves a high run ahead
    // of a low one with the same start.
    std::stable_sort(report.excursions.begin(), report.excursions.end(),
                     [](const Excursion& a, const Excursion& b) { return a.start < b.start; });
    for (const AlarmRule& rule : limits.rules)
        report.alarms.push_back(evaluateRule(samples, intervalSeconds, rule));
    return report;
}

void rankMapping(Mapping& mapping) {
    // Rows without readings are skipped. If every row is empty, hottest and coldest stay -1 and
    // spread stays 0.
    mapping.hottest = mapping.coldest = -1;
    mapping.spread = 0;
    double lowMean = 0, highMean = 0;
    for (std::size_t i = 0; i < mapping.rows.size(); ++i) {
        const ExcursionSummary& s = mapping.rows[i].summary;
        if (s.readings == 0) continue;
        const int index = static_cast<int>(i);
        // The first row with readings seeds the indexes and both mean bounds. Strict comparisons
        // afterwards keep the earlier row on a tie.
        if (mapping.hottest < 0) {
            mapping.hottest = mapping.coldest = index;
            lowMean = highMean = s.mean;
            continue;
        }
        if (s.max > mapping.rows[static_cast<std::size_t>(mapping.hottest)].summary.max)
            mapping.hottest = index;
        if (s.min < mapping.rows[static_cast<std::size_t>(mapping.coldest)].summary.min)
            mapping.coldest = index;
        lowMean = std::min(lowMean, s.mean);
        highMean = std::max(highMean, s.mean);
    }
    mapping.spread = highMean - lowMean;
}

std::vector<ExcursionSample> temperatureSamples(const ResultsRecord& record,
                                                std::optional<double> from,
                                                std::optional<double> to) {
    std::vector<ExcursionSample> samples;
    if (!record.temperatureLogged) return samples;
    // Reads no further than both the entry count and the stored reading count. A negative count is
    // clamped to 0 for reserve, and the loop then does not run.
    const int count = std::min(record.entries, record.readingCount);
    samples.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const Reading& r = record.readings[static_cast<std::size_t>(i)];
        if ((from && r.time < *from) || (to && r.time > *to)) continue;
        // Celsius values pass through unchanged. Fahrenheit is converted arithmetically, and raw
        // counts go through the model's conversion with the record's calibration values.
        double c = r.value;
        if (record.format == TempFormat::Fahrenheit)
            c = (r.value - 32) / 1.8;
        else if (record.format == TempFormat::Raw)
            c = tcCountToFloat(r.count, record.modelCode, record.tcOffset, record.tempC,
                               record.tempB, record.tempA, record.tcHighRes, TempFormat::Celsius);
        samples.push_back({r.time, c});
    }
    return samples;
}

int64_t sampleIntervalSeconds(const MissionSummary& mission) {
    // sampleRate is in seconds when sampleRateSeconds is set, and in minutes otherwise: a rate of
    // 10 without the flag gives 600 s.
    return int64_t{mission.sampleRate} * (mission.sampleRateSeconds ? 1 : 60);
}

LoggerLimits loggerAlarmLimits(const ResultsRecord& record) {
    auto celsius = [&](int count) {
        // The mission thresholds are converted as counts with zero offset and calibration
        // arguments, not the record's values.
        return countToC(count, record.modelCode, record.tcOffset, 0, 0, 0, false);
    };
    return {celsius(record.mission.lowThreshold), celsius(record.mission.highThreshold)};
}

} // namespace fw
