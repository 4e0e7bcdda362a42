#pragma once
// frostwick-cli mapping FILE... [--from T --to T] [--preset ...] [--json] [-o OUT.pdf]:
// loggers placed in one room or truck over the same period, side by side.

#include "cli/cli.h"
#include "cli/cli_excursions.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw::cli {

struct MappingArgs {
    std::vector<std::string> files;
    ExcursionOptions excursion; // range, profile (default: each logger's own limits)
    bool json = false;
    std::optional<std::string> out; // -o OUT.pdf
};
std::optional<MappingArgs> parseMappingArgs(std::span<const std::string> args, std::ostream& err);

int runMapping(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
