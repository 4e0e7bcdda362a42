#pragma once
// Before any window system is touched: can the program open a window at all? Without a display
// Qt would abort with a message that does not say what to do; the program explains instead.

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace fw::app {

// True when a display is named in the environment (DISPLAY, WAYLAND_DISPLAY) or a window
// platform is chosen (QT_QPA_PLATFORM, or -platform / --platform among `args`, the arguments
// after the program name). `env` reads one variable (null: not set).
bool windowSystemAvailable(std::span<const char* const> args,
                           const std::function<const char*(const char*)>& env);

// The paragraph printed, to standard error, when there is none. It shows the command that
// runs the program under a virtual X server, made of `program` as it was started (argv[0])
// and its arguments.
std::string noDisplayMessage(std::string_view program, std::span<const char* const> args);

} // namespace fw::app
