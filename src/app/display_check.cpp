#include "app/display_check.h"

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

const char* noDisplayMessage() {
    return "frostwick: there is no display to open the window on (neither DISPLAY nor "
           "WAYLAND_DISPLAY is set). Start Frostwick from a desktop session, or run it under a "
           "virtual X server with \"xvfb-run frostwick\". For work without windows, "
           "\"frostwick /o FILE.sav\" writes a results file's readings to FILE.csv, and "
           "frostwick-cli downloads, stops, lists and exports loggers (see "
           "\"frostwick-cli --help\").\n";
}

} // namespace fw::app
