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
#include "reader/mission_request.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw::cli {

int runProgram(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// program's own options, checked for what they can be without a logger.
struct ProgramArgs {
    std::optional<int64_t> rate, resolution, delay, onAlarm; // resolution 8 or 11
    std::optional<double> low, high;                         // finite
    std::optional<std::string> unit;                         // minute or second
    std::optional<bool> rollover;
    std::vector<std::string> descriptions;
    std::optional<double> startMoment;                 // --start-at, a device date-time
    std::optional<LimitPreset> limits = VaccineFridge; // --preset, the Settings tab's first
    std::optional<std::string> reason;                 // --reason, for the audit trail
    std::vector<std::string> deviceArgs;               // the rest, for the device verbs' parser
};
// The command line of program, less the device arguments; false with `error` set when bad.
bool parseProgramArgs(std::span<const std::string> args, ProgramArgs& parsed, std::string& error);
int runRestart(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int runSetOffset(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
