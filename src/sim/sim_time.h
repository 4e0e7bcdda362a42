#pragma once
// Civil time for the simulated network. Logger clocks are naive local times (no time zone):
// seconds counted from 1970-01-01 00:00:00 as if every day had 86,400 seconds, on the
// program's calendar (core/date_time.h).

#include <cstdint>
#include <optional>
#include <string_view>

namespace fw::sim {

struct CivilTime {
    int year = 2000, month = 1, day = 1; // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
};

CivilTime civilFromSeconds(int64_t seconds);
int64_t secondsFromCivil(const CivilTime& t);
// Day of week 1..7 with 1 = Sunday.
int dayOfWeek(int64_t seconds);

// "2026-12-01T08:00:00" (seconds optional, a space instead of 'T' accepted).
std::optional<int64_t> parseIsoTime(std::string_view text);

// The local wall-clock time now, as naive seconds (milliseconds in the fraction).
double wallClockNow();

uint8_t toBcd(int value);
// -1 when the byte is not valid BCD.
int fromBcd(uint8_t value);

} // namespace fw::sim
