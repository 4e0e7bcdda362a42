#pragma once
// frostwick-cli program, restart and set-offset: what the desktop program's Start button,
// insert automation's restart and the "Adjust offset" panel write to a logger.
//
//   program --port PORT [--device R] [--rate N] [--unit minute|second] [--resolution 8|11]
//           [--delay MINUTES | --start-at YYYY-MM-DDTHH:MM | --start-on-alarm MINUTES]
//           [--rollover | --no-rollover] [--low C] [--high C]
//           [--preset food|vaccine|freezer] [--desc TEXT]...
//   restart --port PORT [--device R]
//   set-offset --port PORT [--device R] --offset C
//
// A setting the logger cannot take is refused before anything is written (exit 1, one
// sentence naming the setting and its range). A device failure, or a logger that does not
// read back what was written, exits 3 with what happened; success is reported only after the
// read-back matched.

#include "cli/cli.h"

namespace fw::cli {

int runProgram(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int runRestart(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int runSetOffset(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
