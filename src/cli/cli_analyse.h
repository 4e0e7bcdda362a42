#pragma once
// frostwick-cli analyse FILE [--listeria] [--config FILE.ini] [--json]: the staged time
// analysis (or the 6D Listeria check) over the readings of a results file, with the profile of
// the user's settings file (section Analysis1) or of FILE.ini.

#include "analysis/time_analysis.h"
#include "cli/cli.h"

#include <optional>
#include <string_view>

namespace fw::cli {

// The time-analysis profile of the settings file `config`, or of the user's settings file when
// `config` is empty (the defaults when there is none); nullopt, the reason written to `err`
// under the command's name `verb`, when a named file is missing or cannot be read.
std::optional<TimeAnalysisSettings>
loadAnalysisProfile(std::string_view verb, const std::string& config, std::ostream& err);

// A time analysis (not the Listeria check) refuses a profile it cannot run: true, each
// problem written to `err` under `verb`, when `type` is refused with `settings`.
bool profileRefused(std::string_view verb, const TimeAnalysisSettings& settings, AnalysisType type,
                    std::ostream& err);

int runAnalyse(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
