#pragma once
// frostwick-cli harvex --port DEVICE list|download|clear|clock: the Harvex field collector on
// a serial port. list shows the index and every stored mission; download writes each mission
// to a results file in a folder (exit 3 when any could not be read, the others still
// written); clear empties the collector's index; clock shows (or with --set, sets) its clock.

#include "cli/cli.h"

namespace fw::cli {

int runHarvex(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
