#pragma once
// Runs frostwick-cli's command function in this process and keeps what it printed, or the
// built program.

#include "cli/cli.h"
#include "support/run_process.h"

#include <sstream>
#include <string>
#include <vector>

namespace fw::test {

struct CliRun {
    int status;
    std::string out, err;
};

inline CliRun runCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = cli::run(args, out, err);
    return {status, out.str(), err.str()};
}

#ifdef FW_CLI_PATH
// Runs the built frostwick-cli as a program of its own.
inline ProcessResult runCliProgram(std::vector<std::string> args) {
    args.insert(args.begin(), FW_CLI_PATH);
    return runProcess(args);
}
#endif

} // namespace fw::test
