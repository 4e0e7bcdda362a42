#include "app/command_line.h"

#include <string_view>

namespace fw::app {

CommandLine parseCommandLine(std::span<const char* const> args) {
    CommandLine cmd;
    for (const char* arg : args) {
        if (!arg) continue;
        const std::string_view a(arg);
        if (a == "--version")
            cmd.version = true;
        else if (a == "--help" || a == "-h")
            cmd.help = true;
        else if (a == "--demo")
            cmd.demo = true;
        else if (a.starts_with("--"))
            cmd.unknownOptions.emplace_back(a);
        else
            cmd.words.emplace_back(a);
    }
    return cmd;
}

const char* usageText() {
    return "usage: frostwick [--demo] [FILE.sav]\n"
           "       frostwick /o FILE.sav\n"
           "       frostwick --help | --version\n"
           "\n"
           "Downloads, programs and shows 1-Wire temperature loggers.\n"
           "\n"
           "  FILE.sav     open this results file\n"
           "  --demo       run on the simulated network of virtual loggers instead of an adapter\n"
           "  /o FILE.sav  write the readings of FILE.sav as text to FILE.csv and exit (no "
           "window,\n"
           "               no display needed)\n"
           "  --help       this text\n"
           "  --version    the version\n"
           "\n"
           "The windows need a display. For work without windows see frostwick-cli --help.\n";
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    if (argc <= 1 || !argv) return {};
    return parseCommandLine(std::span<const char* const>(argv + 1, std::size_t(argc - 1)));
}

} // namespace fw::app
