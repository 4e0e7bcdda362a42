#pragma once
// frostwick-cli stop --port PORT [--device REGISTRATION]: stops the running mission of a
// logger, then reads its status back. Exit 0 when the mission is found stopped afterwards
// (also when it was not running); 3 when the stop failed or the logger went away.

#include "cli/cli.h"

namespace fw::cli {

int runStop(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
