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
        else if (a == "--demo")
            cmd.demo = true;
        else if (a.starts_with("--"))
            cmd.unknownOptions.emplace_back(a);
        else
            cmd.words.emplace_back(a);
    }
    return cmd;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    if (argc <= 1 || !argv) return {};
    return parseCommandLine(std::span<const char* const>(argv + 1, std::size_t(argc - 1)));
}

} // namespace fw::app
