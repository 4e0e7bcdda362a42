#pragma once
// frostwick-cli scan --port PORT [--json]: every Thermochron on the network with its
// registration text, model, description, mission state, samples and, where the online list
// shows one, its current temperature (an idle DS1921 after a forced conversion; a DS1922/DS1923
// whose mission runs, from its latest conversion). --json writes one object per logger, one
// per line.

#include "cli/cli.h"

namespace fw::cli {

int runScan(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
