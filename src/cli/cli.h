#pragma once
// frostwick-cli entry: parses the verb and hands over to its handler.
// Exit status: 0 success, 1 bad command line, 2 bad file, 3 device failure; download and stop
// end with 128 + the signal's number on SIGINT or SIGTERM (cli_interrupt.h).

#include <iosfwd>
#include <span>
#include <string>

namespace fw::cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitUsage = 1;
inline constexpr int ExitBadFile = 2;
inline constexpr int ExitDevice = 3;
// A handler's refusal of a setting the logger cannot take: exit 1 like a bad command line,
// but the handler's sentence says it all, so no usage text follows.
inline constexpr int ExitRefused = 0x100 | ExitUsage;

// A verb's handler: the arguments after the verb, standard output and standard error; returns
// the exit status. A handler that returns ExitUsage says what was wrong on `err` in one line;
// a pointer to the command's help page follows.
using VerbHandler = int (*)(std::span<const std::string> args, std::ostream& out,
                            std::ostream& err);

// The whole command line after the program name, in process.
int run(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int run(int argc, char** argv);

} // namespace fw::cli
