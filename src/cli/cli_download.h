#pragma once
// frostwick-cli download --port PORT [--device REGISTRATION] -o FILE.sav
// [--speed standard|overdrive|auto] [--json]: one logger's mission through the reader engine,
// written as a results file; with --json one object (bus_time_ms, pages_read, bytes,
// retries, speed, wall_ms) instead of the sentence. Exit 0 only when every page
// arrived with a good CRC and the file is written; a logger removed mid-download or a
// download that reaches a failure limit writes nothing and exits 3 with the engine's last
// status text. A progress line goes to standard error when it is a terminal.

#include "cli/cli.h"

namespace fw::cli {

int runDownload(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
