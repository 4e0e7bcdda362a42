#pragma once
// frostwick-cli stats FILE [--from TIME] [--to TIME] [--unit c|f] [--product 0-5] [--json]:
// the statistics panel's figures over all readings or the rows from..to.

#include "cli/cli.h"

namespace fw::cli {

int runStats(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
