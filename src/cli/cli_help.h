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

// One command: its help page and the options and operands it takes. The overview, the help
// pages, the manual page and the shell completion are all written from these entries.
struct VerbHelp {
    std::string_view name;
    std::string_view summary;  // one line for the overview
    std::string_view synopsis; // the arguments
    std::string_view text;     // what it does and every option
    bool takesPort;
    std::string_view examples; // one command line per line
    // Every option the command takes, blank-separated: "--json" for a flag, "--unit=c|f|raw"
    // for an option with one of some words, "--config=*.ini" for a file with that extension,
    // "-o=FILE" for any file, "=DIR" a folder, "=PORT" a 1-Wire port, "=DEVICE" a serial
    // device; any other upper-case value is free text.
    std::string_view options;
    // What the command takes besides options, in the same notation: "*.sav", "FILE",
    // "import|usages *.sav" (a sub-command, then results files).
    std::string_view operands;
};

// Every command, in the order the overview lists them.
std::span<const VerbHelp> verbHelps();

// The help page's extra blocks: the export options, the log options and the port forms.
extern const std::string_view ExportOptionsHelp;
extern const std::string_view LogOptionsHelp;
extern const std::string_view PortFormsHelp;

// The overview: every command, the port forms, the exit statuses and an example.
void printHelp(std::ostream& to);

// After a bad command line: where the right one is told, "see frostwick-cli VERB --help"
// (or "--help" without a command).
void printSeeHelp(std::ostream& to, std::string_view verb = {});

// The help page of `verb`; false (nothing written) when there is no such command.
bool printVerbHelp(std::string_view verb, std::ostream& to);

// True when a command's arguments ask for its help page ("--help" or "-h" before any "--").
bool asksForHelp(std::span<const std::string> args);

// The example command lines of `verb`'s help page, as printed (without the leading blanks).
std::vector<std::string> verbExamples(std::string_view verb);

} // namespace fw::cli
