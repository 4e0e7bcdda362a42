#pragma once
// frostwick-cli monitor --port PORT [--interval SECONDS] [--once] [--json]
// [--download-every HOURS -o FOLDER] [--metrics FILE]: watches every logger on a 1-Wire network
// as the online logger list does. Each scan prints every logger with its registration,
// description, model, state, current temperature and alarm; with --json one object per scan
// holding a `loggers` list (keys registration, description, model, state, temperature_c,
// temperature_time: when it was measured, on the logger's clock, alarm: "high", "low",
// "missing" or null). A running logger's temperature is its latest sample, DS1921 included.
// A logger seen before that misses two scans in a row is "missing".
//
// --once: one scan, and the exit status says what it found, as a monitoring check does: 0
// every logger in range, 1 an alarm, 3 no reader. Without it the scans go on every --interval
// seconds (default 100) until SIGINT or SIGTERM (exit 0).
// --download-every HOURS -o FOLDER: every running logger whose last download (kept per logger
// in the per-machine store) lies more than HOURS back is downloaded into FOLDER after the scan.
// --metrics FILE: after each scan the temperatures and alarms in the Prometheus text format,
// written atomically.

#include "cli/cli.h"
#include "reader/online_watch.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw::cli {

int runMonitor(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The monitor's own options.
struct MonitorArgs {
    int intervalSeconds = 100;                // --interval, 1 to 65535
    bool once = false;                        // --once
    std::optional<double> downloadEveryHours; // --download-every, 0 to 255
    std::string folder;                       // -o: given exactly with --download-every
    std::string metrics;                      // --metrics
};
// Takes the monitor's own options out of `args` into `m`; the rest goes to `rest`, for the
// device verbs' parser. False with `error` set on a bad option.
bool takeMonitorArgs(std::span<const std::string> args, MonitorArgs& m,
                     std::vector<std::string>& rest, std::string& error);

// The Prometheus text of the watched loggers (for --metrics).
std::string monitorMetrics(const OnlineWatch& watch);

} // namespace fw::cli
