#pragma once
// frostwick-cli harvex --port DEVICE list|download|clear|clock: the Harvex field collector on
// a serial port. list shows the index and every stored mission; download writes each mission
// to a results file in a folder (exit 3 when any could not be read, the others still
// written); clear empties the collector's index; clock shows (or with --set, sets) its clock.

#include "cli/cli.h"

#include <span>
#include <string>

namespace fw::cli {

int runHarvex(std::span<const std::string> args, std::ostream& out, std::ostream& err);

struct HarvexArgs {
    std::string port;      // --port, required
    std::string action;    // list, download, clear or clock
    std::string folder;    // -o, given exactly for download
    bool json = false;     // --json: list and download only
    bool setClock = false; // --set: clock only
};
// The command line of harvex; false with the reason written to `err` when it is bad.
bool parseHarvexArgs(std::span<const std::string> args, HarvexArgs& a, std::ostream& err);

} // namespace fw::cli
