#include "app/display_check.h"

#include <string>
#include <string_view>

namespace fw::app {

bool windowSystemAvailable(std::span<const char* const> args,
                           const std::function<const char*(const char*)>& env) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = env(name);
        if (value && *value) return true;
    }
    for (const char* arg : args) {
        if (!arg) continue;
        const std::string_view a(arg);
        if (a == "-platform" || a == "--platform" || a.starts_with("-platform=") ||
            a.starts_with("--platform="))
            return true;
    }
    return false;
}

namespace {

// One word of a shell command line, quoted when the shell would split or expand it.
std::string shellWord(std::string_view word) {
    const bool plain = !word.empty() &&
                       word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_./=:+,@%-") == std::string_view::npos;
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

std::string noDisplayMessage(std::string_view program, std::span<const char* const> args) {
    // The command as it was typed, so that it works from where the program was started (a
    // build folder's bin/frostwick is not on the PATH).
    const std::string started = shellWord(program.empty() ? "frostwick" : program);
    std::string command = "xvfb-run -a ";
    command += started;
    for (const char* arg : args) {
        if (!arg) continue;
        command += ' ';
        command += shellWord(arg);
    }
    std::string message = "frostwick: there is no display to open the window on (neither "
                          "DISPLAY nor WAYLAND_DISPLAY is set). Start Frostwick from a desktop "
                          "session, or run it under a virtual X server with \"";
    message += command;
    message += "\". For work without windows, \"";
    message += started;
    message += " /o FILE.sav\" writes a results file's readings to FILE.csv, and frostwick-cli "
               "downloads, stops, lists and exports loggers (see \"frostwick-cli --help\").\n";
    return message;
}

} // namespace fw::app
