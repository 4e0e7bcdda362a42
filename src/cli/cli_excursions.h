#pragma once
// frostwick-cli excursions FILE [--preset NAME | --config FILE.ini] [--low C] [--high C]
// [--rule RULE]... [--from T --to T] [--json]: the verdict, the excursions and each alarm
// rule's result. frostwick-cli mapping FILE... [--from T --to T] [--json] [-o OUT.pdf]: several
// loggers over the same period side by side.

#include "analysis/excursion_profiles.h"
#include "analysis/statistics.h"
#include "cli/cli.h"
#include "cli/cli_analysis.h"
#include "cli/json_text.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw::cli {

// The options that choose the profile, the range and the MKT's activation energy.
struct ExcursionOptions {
    std::optional<std::string> preset;                         // --preset
    std::optional<std::string> config;                         // --config
    std::optional<double> low, high;                           // --low, --high (°C)
    std::vector<AlarmRule> rules;                              // --rule, in the order given
    std::optional<double> from, to;                            // --from, --to (device date-times)
    double activationEnergy = MktSum::DefaultActivationEnergy; // --mkt-energy (kJ/mol)
};
// Takes args[i] when it is one of those options (moving i past its value): true when taken,
// false with the error written when its value is bad, nullopt when it is no such option.
std::optional<bool> takeExcursionOption(std::string_view verb, std::span<const std::string> args,
                                        std::size_t& i, ExcursionOptions& options,
                                        std::ostream& err);
// The checks across those options; false with the error written.
bool excursionOptionsAgree(std::string_view verb, const ExcursionOptions& options,
                           std::ostream& err);

struct ExcursionsArgs {
    AnalysisCommand command;
    ExcursionOptions excursion;
};
// The command line of excursions; nullopt with the reason written to `err` when it is bad.
std::optional<ExcursionsArgs> parseExcursionsArgs(std::span<const std::string> args,
                                                  std::ostream& err);

// A time as --from and --to take it: ISO 8601 ("2024-03-13T08:00:00", "2024-03-13 08:00:00")
// or "dd/mm/yyyy hh:nn:ss".
std::optional<double> parseCommandTime(std::string_view text);

// The profile the command line asks for: the preset or profile file (nullopt with the error
// written when it cannot be read), else the logger's limits; --low, --high and --rule applied.
std::optional<ExcursionProfile> commandProfile(std::string_view verb,
                                               const ExcursionOptions& options,
                                               const ResultsRecord& record, std::ostream& err);

// The profile, the samples in the range and their evaluation for a loaded file (°C); nullopt
// with the error written when the profile cannot be had.
struct EvaluatedFile {
    ExcursionProfile profile;
    ExcursionReport report;
};
std::optional<EvaluatedFile> evaluateFile(std::string_view verb, const ExcursionOptions& options,
                                          const ResultsRecord& record, std::ostream& err);

// The summary's min, min_at, max, max_at, mean, mkt (null without readings) and
// time_in_range_s, added to `o`.
void addSummaryJson(JsonObject& o, const ExcursionSummary& s);

// The verdict, summary, excursions, each rule with its result and how it is all counted, as
// the text output prints it.
void printExcursionsText(const std::string& file, const ExcursionProfile& profile,
                         const ExcursionReport& report, double activationEnergy, std::ostream& out);

int runExcursions(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
