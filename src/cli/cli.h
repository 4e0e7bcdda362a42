#pragma once
// frostwick-cli entry: parses the verb and hands over to its handler.
// Exit status: 0 success, 1 bad command line, 2 bad file, 3 device failure.

namespace fw::cli {
int run(int argc, char** argv);
}
