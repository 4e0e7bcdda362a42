#pragma once
// Excursions and alarm rules over a mission's temperatures: the answer to "did it stay in
// range?". Plain C++ over (time, °C) samples, shared by the window, the reports and
// frostwick-cli.
//
// How everything is counted (the outputs state it in words, see excursionCountingText()):
// - A reading stands for one sample interval. A reading is above a threshold when its value
//   is greater than it, below when it is less; a reading exactly at a limit is in range.
// - An excursion is a run of consecutive readings beyond the high limit (or beyond the low
//   limit): start is its first reading's time, end its last reading's time, duration its
//   readings times the interval; its peak is its highest (lowest) value, at the first reading
//   that has it.
// - A single-event rule triggers when one run of consecutive readings beyond its threshold
//   lasts its delay or longer, at the reading where the run's duration reaches the delay.
// - A cumulative rule triggers when all readings beyond its threshold add up to its total or
//   more, at the reading that completes the total. Every reading counts once; the time
//   between runs counts nothing.
// - Time in range, above and below: the readings in each times the interval.

#include "thermochron/results_record.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

enum class ExcursionSide { High, Low };
enum class AlarmRuleKind { Single, Cumulative };

// One alarm rule: `minutes` is the delay of a single-event rule, the total of a cumulative one.
struct AlarmRule {
    AlarmRuleKind kind = AlarmRuleKind::Single;
    ExcursionSide side = ExcursionSide::High;
    double threshold = 0; // °C
    int64_t minutes = 0;
    friend bool operator==(const AlarmRule&, const AlarmRule&) = default;
};

// A temperature or limit as typed: a finite number, an optional leading "+", spaces around
// it allowed; nullopt for anything else.
std::optional<double> parseNumberText(std::string_view text);

// Reads "single|cumulative:high|low:C:MINUTES" ("single:high:8:60"); nullopt when it is not
// that form (minutes a whole number from 0 to 10,000,000, C a finite number).
std::optional<AlarmRule> parseAlarmRule(std::string_view text);
// The rule in that form, the threshold in its shortest exact text.
std::string alarmRuleText(const AlarmRule& rule);
// The rule in words: "Alarm when one run above 8 °C lasts 60 min or longer".
std::string alarmRuleWords(const AlarmRule& rule);
// A duration in words: "1 h 30 min", "45 s", "0 min".
std::string durationWords(int64_t seconds);
// A temperature's shortest exact text ("8", "-0.5").
std::string thresholdText(double celsius);
inline constexpr std::string_view DegreesCelsius = "\xC2\xB0"
                                                   "C";
// A measured temperature as the statistics write it, with its unit: "5.06 °C".
std::string celsiusText(double celsius);
// "high" / "low", "single" / "cumulative".
std::string_view sideName(ExcursionSide side);
std::string_view ruleKindName(AlarmRuleKind kind);

// How readings, excursions and rules are counted, as lines for the help and every output.
std::vector<std::string> excursionCountingText();

// One temperature reading: device date-time (days since 30/12/1899) and °C.
struct ExcursionSample {
    double time = 0;
    double celsius = 0;
};

struct ExcursionLimits {
    double low = 0, high = 0;           // °C; a reading at a limit is in range
    std::vector<AlarmRule> rules;       // reported in this order
    double activationEnergy = 83.14472; // kJ/mol, for the MKT
};

struct Excursion {
    ExcursionSide side = ExcursionSide::High;
    double threshold = 0; // the limit it crossed
    double start = 0, end = 0;
    int readings = 0;
    int64_t durationSeconds = 0;
    double peak = 0, peakAt = 0;
};

struct RuleOutcome {
    AlarmRule rule;
    bool triggered = false;
    double at = 0;              // the reading that triggered it (when triggered)
    int64_t totalSeconds = 0;   // all time beyond the rule's threshold
    int64_t longestSeconds = 0; // the longest run beyond it
};

struct ExcursionSummary {
    int readings = 0;
    double min = 0, minAt = 0, max = 0, maxAt = 0, mean = 0, mkt = 0; // valid when readings > 0
    int64_t inRangeSeconds = 0, aboveSeconds = 0, belowSeconds = 0;
};

struct ExcursionReport {
    int64_t intervalSeconds = 0;
    ExcursionSummary summary;
    std::vector<Excursion> excursions; // in time order
    std::vector<RuleOutcome> alarms;   // one per rule, in the rules' order
    // True when any rule triggered.
    bool alarm() const;
    int triggeredCount() const;
};

// The verdict in a few words: "In range", or "ALARM: 2 excursions" ("ALARM: 1 rule triggered"
// when no reading left the summary's range).
std::string verdictHeadline(const ExcursionReport& report);

// The excursions, rules and summary of the samples (in time order, one interval apart).
ExcursionReport evaluateExcursions(std::span<const ExcursionSample> samples,
                                   int64_t intervalSeconds, const ExcursionLimits& limits);

// Several loggers over the same period (a mapping): one row per logger, the hottest (highest
// maximum) and the coldest (lowest minimum), first in order on a tie, and the spread (highest
// mean minus lowest mean). A logger without readings takes part in none of them.
struct MappingRow {
    std::string file, registration, description;
    ExcursionSummary summary;
    int excursions = 0;
};
struct Mapping {
    std::vector<MappingRow> rows;
    int hottest = -1, coldest = -1; // row indexes, -1 when no row has readings
    double spread = 0;
};
void rankMapping(Mapping& mapping);

// The record's temperature readings in °C whose time lies in from..to (both included, either
// may be absent). A humidity-only mission has none.
std::vector<ExcursionSample> temperatureSamples(const ResultsRecord& record,
                                                std::optional<double> from = std::nullopt,
                                                std::optional<double> to = std::nullopt);
// The mission's sample interval in seconds.
int64_t sampleIntervalSeconds(const MissionSummary& mission);
// The logger's own alarm limits in °C (low, high).
struct LoggerLimits {
    double low = 0, high = 0;
};
LoggerLimits loggerAlarmLimits(const ResultsRecord& record);

} // namespace fw
