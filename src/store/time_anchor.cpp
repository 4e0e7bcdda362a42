#include "store/time_anchor.h"

#include "core/date_time.h"
#include "evidence/file_evidence.h"
#include "evidence/seal.h"
#include "evidence/workstation.h"
#include "store/audit_trail_store.h"
#include "thermochron/results_file.h"
#include "thermochron/status_decoding.h"

#include <memory>

namespace fw {

std::optional<DeviceDateTime> loggerClockOf(const std::string& file) {
    auto images = std::make_unique<ThermochronImages>();
    ResultsFile results;
    results.setRegisterDecoder(decodeRegisters);
    if (!results.load(file, *images).loaded()) return std::nullopt;
    const double clock = summarizeStatus(*images).clock;
    // A clock that never ran reads as the fallback date of 1970.
    if (!isValidDateTime(clock) || clock < fromUnixSeconds(86400.0 * 365)) return std::nullopt;
    return clock;
}

ClockAnchor clockAnchorOf(const std::string& file) {
    auto seal = evidence::readSeal(file);
    if (!seal)
        seal = evidence::sealFromTrail(AuditTrailStore::inUse(), evidence::absoluteName(file));
    if (seal && seal->clockOffsetMinutes)
        return {*seal->clockOffsetMinutes, seal->clockDriftSeconds, false};
    const auto clock = loggerClockOf(file);
    return {zoneOffsetAtLocal(clock.value_or(nowLocal())).value_or(0), std::nullopt, true};
}

std::string timeBasisLine(TimeBasis basis) {
    switch (basis) {
    case TimeBasis::Logger:
        break;
    case TimeBasis::Utc:
        return "Times in UTC";
    case TimeBasis::Local:
        return std::string("Times in local time (") + evidence::workstationTimeNow().timeZone + ")";
    }
    return "Times on the logger's clock";
}

const char* timeBasisName(TimeBasis basis) {
    return basis == TimeBasis::Utc ? "utc" : basis == TimeBasis::Local ? "local" : "logger";
}

std::optional<TimeBasis> timeBasisNamed(const std::string& name) {
    if (name == "logger") return TimeBasis::Logger;
    if (name == "utc") return TimeBasis::Utc;
    if (name == "local") return TimeBasis::Local;
    return std::nullopt;
}

} // namespace fw
