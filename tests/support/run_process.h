#pragma once
// Runs a program to completion and captures what it says, for tests of the executables.

#include <functional>
#include <string>
#include <vector>

namespace fw::test {

struct ProcessResult {
    int exitCode = -1; // -1 when the program did not exit normally (signal, failed to start)
    std::string out;   // standard output
    std::string err;   // standard error
};

// argv[0] is the program's path. `input` is fed to its standard input, which is then closed.
// `started`, when set, is called with the program's process id once it runs (before its output
// is read: it must not wait for the program to end).
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {},
                         const std::function<void(int pid)>& started = {});

} // namespace fw::test
