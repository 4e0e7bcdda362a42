#pragma once
// frostwick-cli analyse FILE [--listeria] [--config FILE.ini] [--json]: the staged time
// analysis (or the 6D Listeria check) over the readings of a results file, with the profile of
// the user's settings file (section Analysis1) or of FILE.ini.

#include "cli/cli.h"

namespace fw::cli {

int runAnalyse(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
