#pragma once
// frostwick-cli stats FILE [--from TIME] [--to TIME] [--unit c|f] [--product 0-5] [--json]:
// the statistics panel's figures over all readings or the rows from..to.

#include "cli/cli.h"
#include "cli/cli_analysis.h"

#include <optional>
#include <span>
#include <string>

namespace fw::cli {

struct StatsArgs {
    AnalysisCommand command;
    std::optional<double> from, to; // --from, --to (device date-times)
    int product = 0;                // --product, 0 to 5
};
// The command line of stats; nullopt with the reason written to `err` when it is bad.
std::optional<StatsArgs> parseStatsArgs(std::span<const std::string> args, std::ostream& err);

int runStats(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
