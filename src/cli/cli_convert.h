#pragma once
// frostwick-cli convert PATH... [options]: the "Summary File" conversion. Every results file
// named, and every ".sav" file in a folder named, is exported as text to the same name with
// ".sav" replaced by ".csv". The option flags are those of export. Each file written is
// printed on standard output; a file that cannot be used is reported on standard error and
// the others are still converted. Exit status 2 when any file could not be converted.

#include "cli/cli.h"

#include <span>
#include <string>

namespace fw::cli {

int runConvert(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
