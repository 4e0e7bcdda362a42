#pragma once
// Runs frostwick-cli's command function in this process and keeps what it printed.

#include "cli/cli.h"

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

} // namespace fw::test
