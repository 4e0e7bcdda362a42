#pragma once
// The desktop program's communication log: from start-up on, the newest 512 KiB of the log
// (the reader's status lines, sessions, every exchange with the adapter) kept in memory, so
// that Help > "Save communication log..." can put it in a file for a bug report.

#include "core/log_sinks.h"

#include <memory>
#include <string>

namespace fw::app {

// The ring of this run; null until installCommunicationLog().
std::shared_ptr<log::RingSink> communicationLog();

// Makes the ring the log's sink with every tag at its most detailed level (the wire trace
// included); once at start-up.
std::shared_ptr<log::RingSink>
installCommunicationLog(size_t capacity = log::RingSink::DefaultCapacity);

// What a saved log holds: a first line naming the program, its version and the time of saving,
// then the lines the ring keeps.
std::string communicationLogText(const log::RingSink& ring);

} // namespace fw::app
