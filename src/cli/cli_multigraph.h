#pragma once
// frostwick-cli multigraph FILE.sav... [--from TIME] [--to TIME] [--interval N]
//                         [--unit sec|min] [-o OUT.csv|OUT.xlsx]:
// the readings of several results files resampled to one time grid, one column per file.

#include "cli/cli.h"

namespace fw::cli {

int runMultigraph(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
