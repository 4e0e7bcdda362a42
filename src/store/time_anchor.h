#pragma once
// Where a results file's times stand against UTC, for both programs: the logger clock's offset
// recorded by the file's seal at its download (or by the download's entry in the trail in
// use), or, for a file downloaded before seals, the offset of this computer's zone at the
// logger's clock as downloaded, marked assumed; and the line a report prints to say which
// clock its times are on.

#include "core/date_time.h"
#include "thermochron/thermochron_options.h"

#include <optional>
#include <string>

namespace fw {

// The logger's clock as downloaded into `file`; nullopt when the file does not load or the
// clock holds no date.
std::optional<DeviceDateTime> loggerClockOf(const std::string& file);

struct ClockAnchor {
    int offsetMinutes = 0;
    std::optional<int> driftSeconds;
    bool assumed = true;
};
ClockAnchor clockAnchorOf(const std::string& file);

// "Times on the logger's clock", "Times in UTC", "Times in local time (ZONE)".
std::string timeBasisLine(TimeBasis basis);

// "logger", "utc", "local" (as `export --time` takes them) and back; nullopt for another word.
const char* timeBasisName(TimeBasis basis);
std::optional<TimeBasis> timeBasisNamed(const std::string& name);

} // namespace fw
