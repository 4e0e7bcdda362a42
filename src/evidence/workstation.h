#pragma once
// Who and where this workstation is, and its time: what seals and audit entries record.

#include <ctime>
#include <string>

namespace fw::evidence {

struct WorkstationTime {
    std::string utc;          // "YYYY-MM-DDTHH:MM:SSZ"
    int utcOffsetMinutes = 0; // local time minus UTC
    std::string timeZone;     // the zone's name ("Europe/Berlin"), or its abbreviation
};

WorkstationTime workstationTime(std::time_t at);
WorkstationTime workstationTimeNow();

// The host's name and the operating-system user ("" when unknown).
std::string hostName();
std::string userName();

} // namespace fw::evidence
