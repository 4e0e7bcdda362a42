#include "cli/cli.h"

#include <cstdio>
#include <string_view>

namespace fw::cli {

namespace {
void usage() {
    std::fputs("usage: frostwick-cli --version\n", stderr);
}
} // namespace

int run(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 1;
    }
    const std::string_view verb = argv[1];
    if (verb == "--version") {
        std::puts("9.15");
        return 0;
    }
    usage();
    return 1;
}

} // namespace fw::cli
