/*
 * Runs the excursions command: it parses the options into ExcursionOptions, builds a profile from
 * a preset, a profile file or the logger's own alarm limits, evaluates the file's temperature
 * samples against it, and prints the result as text or JSON. The generic analysis parser calls
 * takeExcursionOption once for each flag it meets. excursionOptionsAgree runs only after the whole
 * line is taken, because its checks compare options with each other. evaluateFile calls
 * commandProfile and then limits the samples to --from/--to. runExcursions forces Celsius before
 * loading, because limits and rule thresholds are in °C.
 */
#include "cli/cli_excursions.h"

#include "analysis/excursions.h"
#include "cli/json_text.h"
#include "core/date_time.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace fw::cli {

namespace {

// Gives the JSON text when `present` is set and the literal null otherwise; the text is built by
// the caller either way and only thrown away here.
std::string nullOr(bool present, const std::string& json) {
    return present ? json : "null";
}

} // namespace

// Tries the three patterns in order and the first match wins: "2024-03-13T08:00:00" matches the
// first, and "13/03/2024 08:00:00" only the third.
std::optional<double> parseCommandTime(std::string_view text) {
    for (std::string_view pattern :
         {"yyyy-mm-dd\"T\"hh:nn:ss", "yyyy-mm-dd hh:nn:ss", "dd/mm/yyyy hh:nn:ss"})
        if (const auto t = parseDateTime(text, pattern)) return t;
    return std::nullopt;
}

// Tri-state: nullopt leaves `i` untouched so the caller can try its own flags, false means the
// flag was recognised but its value was bad, and true means the flag and its value were consumed.
std::optional<bool> takeExcursionOption(std::string_view verb, std::span<const std::string> a,
                                        std::size_t& i, ExcursionOptions& o, std::ostream& err) {
    // A copy taken before optionValue moves `i`, so every later test and message names the flag
    // and not its value.
    const std::string flag = a[i];
    if (flag != "--preset" && flag != "--config" && flag != "--low" && flag != "--high" &&
        flag != "--rule" && flag != "--from" && flag != "--to" && flag != "--mkt-energy")
        return std::nullopt;
    // Writes "frostwick-cli VERB: what" and yields false, which marks the option as recognised but
    // its value as bad.
    auto fail = [&](const std::string& what) {
        err << "frostwick-cli " << verb << ": " << what << '\n';
        return false;
    };
    const auto v = optionValue(verb, a, i, err);
    // A missing value also counts as recognised-but-bad (false), so the caller stops instead of
    // calling the flag unknown.
    if (!v) return false;
    const std::string value(*v);
    if (flag == "--preset") {
        // Only the name is checked here; commandProfile dereferences builtInProfile again and
        // relies on this check.
        if (!builtInProfile(value))
            return fail("--preset takes vaccine, freezer or who-shipping, not \"" + value + "\"");
        o.preset = value;
    } else if (flag == "--config") {
        o.config = value;
    } else if (flag == "--rule") {
        const auto rule = parseAlarmRule(value);
        if (!rule)
            return fail("--rule takes single|cumulative:high|low:C:MINUTES, not \"" + value + "\"");
        // Each --rule appends, so repeated rules keep the order they were given in.
        o.rules.push_back(*rule);
    } else if (flag == "--from" || flag == "--to") {
        const auto t = parseCommandTime(value);
        if (!t)
            return fail(flag + " takes a time as \"yyyy-mm-ddThh:nn:ss\", not \"" + value + "\"");
        (flag == "--from" ? o.from : o.to) = *t;
    } else {
        // An empty value, or one that starts with a space, is refused before parsing, so "--low '
        // 5'" fails as not a number.
        const auto n =
            value.empty() || value.front() == ' ' ? std::nullopt : parseNumberText(value);
        if (!n) return fail(flag + " takes a number, not \"" + value + "\"");
        if (flag == "--mkt-energy") {
            // Zero and negative energies are refused: "--mkt-energy 0" fails, while "--mkt-energy
            // 83.144" is stored.
            if (*n <= 0) return fail("--mkt-energy takes kJ/mol above 0");
            o.activationEnergy = *n;
        } else {
            (flag == "--low" ? o.low : o.high) = *n;
        }
    }
    return true;
}

bool excursionOptionsAgree(std::string_view verb, const ExcursionOptions& o, std::ostream& err) {
    const char* problem = nullptr;
    // The checks run in this order and only the first problem is reported. --low and --high are
    // compared only when both are given; "--low 5 --high 2" fails here, while a lone --low above
    // the logger's high limit is caught later in commandProfile.
    if (o.preset && o.config)
        problem = "--preset and --config cannot be used together";
    else if (o.low && o.high && *o.low > *o.high)
        problem = "--low is above --high";
    else if (o.from && o.to && *o.from > *o.to)
        problem = "--from is after --to";
    if (problem) err << "frostwick-cli " << verb << ": " << problem << '\n';
    return problem == nullptr;
}

std::optional<ExcursionsArgs> parseExcursionsArgs(std::span<const std::string> args,
                                                  std::ostream& err) {
    ExcursionsArgs parsed;
    // Any flag that is not an excursion option is reported as unknown and stops the parse.
    auto option = [&](std::span<const std::string> a, std::size_t& i) {
        if (const auto taken = takeExcursionOption("excursions", a, i, parsed.excursion, err))
            return *taken;
        err << "frostwick-cli excursions: unknown option " << a[i] << '\n';
        return false;
    };
    auto taken = parseAnalysisCommand("excursions", args, err, option);
    // The cross-option checks need every option, so they run only after parseAnalysisCommand has
    // taken the whole line.
    if (!taken || !excursionOptionsAgree("excursions", parsed.excursion, err)) return std::nullopt;
    parsed.command = std::move(*taken);
    return parsed;
}

std::optional<ExcursionProfile> commandProfile(std::string_view verb, const ExcursionOptions& args,
                                               const ResultsRecord& record, std::ostream& err) {
    ExcursionProfile profile;
    if (args.preset) {
        // Safe to dereference only because takeExcursionOption refused unknown preset names.
        profile = *builtInProfile(*args.preset);
    } else if (args.config) {
        std::string error;
        auto loaded = loadProfileFile(*args.config, error);
        if (!loaded) {
            err << "frostwick-cli " << verb << ": " << error << '\n';
            return std::nullopt;
        }
        profile = std::move(*loaded);
    } else {
        // The logger's own alarm limits: any reading beyond them alarms.
        const LoggerLimits limits = loggerAlarmLimits(record);
        // With no --rule given, the logger profile alarms on any single reading beyond either
        // limit (delay 0). With --rule given, only the user's rules apply. The thresholds already
        // include --low and --high.
        profile.name = "logger";
        profile.low = args.low.value_or(limits.low);
        profile.high = args.high.value_or(limits.high);
        if (args.rules.empty())
            profile.rules = {{AlarmRuleKind::Single, ExcursionSide::High, profile.high, 0},
                             {AlarmRuleKind::Single, ExcursionSide::Low, profile.low, 0}};
    }
    // This also overrides a preset's or a profile file's limits; in the logger branch it repeats
    // what value_or already did.
    if (args.low) profile.low = *args.low;
    if (args.high) profile.high = *args.high;
    // Catches a range turned upside down by a single override: --high 1 against a logger low limit
    // of 2 fails here with both numbers shown.
    if (profile.low > profile.high) {
        err << "frostwick-cli " << verb << ": the low limit (" << thresholdText(profile.low)
            << ") is above the high limit (" << thresholdText(profile.high) << ")\n";
        return std::nullopt;
    }
    // User rules go after the profile's own rules, so a preset's or a file's rules come first in
    // the output.
    profile.rules.insert(profile.rules.end(), args.rules.begin(), args.rules.end());
    return profile;
}

std::optional<EvaluatedFile> evaluateFile(std::string_view verb, const ExcursionOptions& options,
                                          const ResultsRecord& record, std::ostream& err) {
    auto profile = commandProfile(verb, options, record, err);
    if (!profile) return std::nullopt;
    ExcursionLimits limits = limitsOf(*profile);
    // --mkt-energy, or its default, replaces whatever limitsOf put in the limits.
    limits.activationEnergy = options.activationEnergy;
    // Either bound may be absent; then that side of the range is open.
    const auto samples = temperatureSamples(record, options.from, options.to);
    EvaluatedFile out{std::move(*profile), {}};
    out.report = evaluateExcursions(samples, sampleIntervalSeconds(record.mission), limits);
    return out;
}

void addSummaryJson(JsonObject& o, const ExcursionSummary& s) {
    // With zero readings the extremes, mean and MKT are null, while time_in_range_s is always
    // written as a number.
    const bool any = s.readings > 0;
    o.raw("min", nullOr(any, jsonNumber(s.min)))
        .raw("min_at", nullOr(any, jsonString(jsonDateTime(s.minAt))))
        .raw("max", nullOr(any, jsonNumber(s.max)))
        .raw("max_at", nullOr(any, jsonString(jsonDateTime(s.maxAt))))
        .raw("mean", nullOr(any, jsonNumber(s.mean)))
        .raw("mkt", nullOr(any, jsonNumber(s.mkt)))
        .number("time_in_range_s", s.inRangeSeconds);
}

namespace {

void printJson(const ExcursionProfile& profile, const ExcursionReport& r, std::ostream& out) {
    const ExcursionSummary& s = r.summary;
    JsonObject summaryJson;
    // readings is added first so that it leads the summary object, ahead of the fields
    // addSummaryJson adds.
    summaryJson.number("readings", s.readings);
    addSummaryJson(summaryJson, s);
    const std::string summary = summaryJson.number("time_above_s", s.aboveSeconds)
                                    .number("time_below_s", s.belowSeconds)
                                    .str();
    JsonArray excursions;
    for (const Excursion& e : r.excursions)
        excursions.raw(JsonObject()
                           .text("limit", sideName(e.side))
                           .raw("threshold", jsonNumber(e.threshold))
                           .text("start", jsonDateTime(e.start))
                           .text("end", jsonDateTime(e.end))
                           .number("duration_s", e.durationSeconds)
                           .raw("peak", jsonNumber(e.peak))
                           .text("peak_at", jsonDateTime(e.peakAt))
                           .number("readings", e.readings)
                           .str());
    JsonArray alarms;
    for (const RuleOutcome& o : r.alarms)
        alarms.raw(JsonObject()
                       .text("rule", alarmRuleText(o.rule))
                       .text("kind", ruleKindName(o.rule.kind))
                       .text("limit", sideName(o.rule.side))
                       .raw("threshold", jsonNumber(o.rule.threshold))
                       .number("delay_s", o.rule.minutes * 60)
                       .boolean("triggered", o.triggered)
                       .raw("at", nullOr(o.triggered, jsonString(jsonDateTime(o.at))))
                       .number("total_s", o.totalSeconds)
                       .text("description", alarmRuleWords(o.rule))
                       .str());
    JsonArray counting;
    for (const std::string& line : excursionCountingText())
        counting.text(line);
    out << JsonObject()
               .text("profile", profile.name)
               .raw("low", jsonNumber(profile.low))
               .raw("high", jsonNumber(profile.high))
               .number("interval_s", r.intervalSeconds)
               .text("verdict", r.alarm() ? "alarm" : "pass")
               .raw("summary", summary)
               .raw("excursions", excursions.str())
               .raw("alarms", alarms.str())
               .raw("counting", counting.str())
               .str()
        << '\n';
}

} // namespace

void printExcursionsText(const std::string& file, const ExcursionProfile& profile,
                         const ExcursionReport& r, double activationEnergy, std::ostream& out) {
    const ExcursionSummary& s = r.summary;
    out << "File: " << file << '\n'
        << "Profile: " << profile.name << ", range " << thresholdText(profile.low) << " to "
        << thresholdText(profile.high) << ' ' << DegreesCelsius << '\n';
    if (r.alarm())
        out << "Verdict: ALARM (" << r.triggeredCount() << " of " << r.alarms.size()
            << " rules triggered)\n";
    else
        out << "Verdict: pass (no rule triggered)\n";
    out << "Readings: " << s.readings << ", one every " << durationWords(r.intervalSeconds) << '\n';
    // Without readings the min, max, mean and MKT lines are left out; the durations below still
    // print.
    if (s.readings > 0) {
        out << "Min: " << celsiusText(s.min) << " at " << jsonDateTime(s.minAt) << '\n'
            << "Max: " << celsiusText(s.max) << " at " << jsonDateTime(s.maxAt) << '\n'
            << "Mean: " << celsiusText(s.mean) << '\n'
            << "MKT: " << celsiusText(s.mkt) << " (activation energy "
            << thresholdText(activationEnergy) << " kJ/mol)\n";
    }
    out << "Time in range: " << durationWords(s.inRangeSeconds)
        << ", above: " << durationWords(s.aboveSeconds)
        << ", below: " << durationWords(s.belowSeconds) << '\n';
    out << "Excursions: " << r.excursions.size() << '\n';
    for (const Excursion& e : r.excursions)
        out << "  " << (e.side == ExcursionSide::High ? "above " : "below ")
            << thresholdText(e.threshold) << ' ' << DegreesCelsius << ": " << jsonDateTime(e.start)
            << " to " << jsonDateTime(e.end) << ", " << durationWords(e.durationSeconds) << " ("
            << e.readings << (e.readings == 1 ? " reading" : " readings") << "), peak "
            << celsiusText(e.peak) << " at " << jsonDateTime(e.peakAt) << '\n';
    out << "Rules:\n";
    for (const RuleOutcome& o : r.alarms) {
        out << "  " << alarmRuleText(o.rule) << ": " << alarmRuleWords(o.rule) << ".\n    ";
        if (o.triggered)
            out << "TRIGGERED at " << jsonDateTime(o.at);
        else
            out << "not triggered";
        out << (o.rule.side == ExcursionSide::High ? "; time above " : "; time below ")
            << thresholdText(o.rule.threshold) << ' ' << DegreesCelsius << ": "
            << durationWords(o.totalSeconds) << '\n';
    }
    out << "How it is counted:\n";
    for (const std::string& line : excursionCountingText())
        out << "  " << line << '\n';
}

int runExcursions(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    auto parsed = parseExcursionsArgs(args, err);
    // Bad arguments give ExitUsage.
    if (!parsed) return ExitUsage;
    // Rules are in °C, whatever the display unit.
    setUnit("c", parsed->command.options);
    const auto loaded = loadForAnalysis(parsed->command, err);
    // An unreadable results file gives ExitBadFile.
    if (!loaded) return ExitBadFile;
    const auto evaluated =
        evaluateFile("excursions", parsed->excursion, loaded->session().results(), err);
    // A profile that cannot be had, such as an unreadable --config, is also treated as a usage
    // error.
    if (!evaluated) return ExitUsage;
    if (parsed->command.json)
        printJson(evaluated->profile, evaluated->report, out);
    else
        printExcursionsText(parsed->command.file, evaluated->profile, evaluated->report,
                            parsed->excursion.activationEnergy, out);
    return ExitOk;
}

} // namespace fw::cli
