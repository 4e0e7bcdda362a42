#pragma once
// frostwick-cli haccp FILE --test storage|cooling [--unit c|f] [--json]: each reading with
// its colour after the HACCP test (the graph's first colouring with the test's over it).

#include "cli/cli.h"

namespace fw::cli {

int runHaccp(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
