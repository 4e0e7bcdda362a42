#pragma once
// Runs a program to completion and captures what it says, for tests of the executables.

#include <string>
#include <vector>

namespace fw::test {

struct ProcessResult {
    int exitCode = -1; // -1 when the program did not exit normally (signal, failed to start)
    std::string out;   // standard output
    std::string err;   // standard error
};

// argv[0] is the program's path. `input` is fed to its standard input, which is then closed.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {});

} // namespace fw::test
