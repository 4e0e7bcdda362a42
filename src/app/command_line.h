#pragma once
// The program's command line. Plain C++ so that "--version" is answered before any window
// system is touched.
//
//   frostwick [--demo] [results file]      start the program (and open the file)
//   frostwick --version                    print the version and exit
//   frostwick --help                       print the usage text and exit

#include <span>
#include <string>
#include <vector>

namespace fw::app {

struct CommandLine {
    bool version = false; // --version: print the version, exit 0
    bool help = false;    // --help, -h: print usageText(), exit 0
    bool demo = false;    // --demo: run on the simulated 1-Wire network
    // Arguments that are not options, in order. A results file name with spaces arrives in
    // several words; "/o" before it asks to convert the file to text and exit.
    std::vector<std::string> words;
    // Options we do not know ("--something"): ignored.
    std::vector<std::string> unknownOptions;
};

// `args` without the program name.
CommandLine parseCommandLine(std::span<const char* const> args);
CommandLine parseCommandLine(int argc, const char* const* argv);

// What --help prints.
const char* usageText();

} // namespace fw::app
