#pragma once
// frostwick-cli info FILE [--json]: which logger a results file holds.

#include "cli/cli.h"

namespace fw::cli {

int runInfo(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
