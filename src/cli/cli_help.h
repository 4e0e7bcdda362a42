#pragma once
// The help texts of frostwick-cli: the overview ("--help") and one page per command
// ("COMMAND --help"), each with every option, the port forms where a port is taken, and an
// example that runs as written on the built-in simulated network.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::cli {

// The overview: every command, the port forms, the exit statuses and an example.
void printHelp(std::ostream& to);

// The short usage: one "frostwick-cli COMMAND ARGUMENTS" line per command (bad command lines).
void printUsage(std::ostream& to);

// The help page of `verb`; false (nothing written) when there is no such command.
bool printVerbHelp(std::string_view verb, std::ostream& to);

// True when a command's arguments ask for its help page ("--help" or "-h" before any "--").
bool asksForHelp(std::span<const std::string> args);

// The example command lines of `verb`'s help page, as printed (without the leading blanks).
std::vector<std::string> verbExamples(std::string_view verb);

} // namespace fw::cli
