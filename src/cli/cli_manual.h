#pragma once
// frostwick-cli's manual page and bash completion, written from the help table
// (cli_help.h): every command, option and value the help pages show, so neither can fall
// behind them. The build runs "frostwick-cli --man" and "frostwick-cli --completion".

#include <iosfwd>

namespace fw::cli {

// The whole frostwick-cli(1) page, in man(7) markup.
void printManual(std::ostream& to);

// The bash completion script (defines _frostwick_cli and registers it for frostwick-cli).
void printCompletion(std::ostream& to);

} // namespace fw::cli
