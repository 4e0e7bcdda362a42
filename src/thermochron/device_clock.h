#pragma once
// Device clocks: the packed-BCD clock registers of both Thermochron families, read into a
// display text and a date-time value, and written back from a date-time.
//
// Layouts (bytes in order, each packed BCD, tens in the high nibble):
//   Format 0 with seconds: seconds, minutes, hours, day of week, date, month, year
//                          (DS1921 real-time clock, ds1921::RegRtc)
//   Format 1 with seconds: seconds, minutes, hours, date, month, year
//                          (DS1922/DS1923 real-time clock ds1922::RegRtc and mission
//                          time stamp ds1922::RegMissionStamp)
//   without seconds:       minutes, hours, date, month, year (DS1921 mission time stamp
//                          ds1921::RegMissionStamp)
// Month byte bit 7 is the device's century flag and is ignored: the caller says which century.
// Hours byte bit 6 set: 12-hour mode, bit 5 PM, bit 4 the tens digit; bit 6 clear: 24-hour
// mode, bits 4-5 the tens digit.

#include "core/date_time.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fw {

// The character 0x30 + a nibble of `byte`: the high nibble when Position is not 0, else the low
// one ('0'..'9' for valid BCD, the next characters of the code table otherwise).
char bcd(uint8_t byte, int position);

// (n div 10) x 16 + (n mod 10), kept to 8 bits; meant for 0..99.
uint8_t toBcd(int n);

// Day-of-week register value 1 (Sunday) .. 7 (Saturday) to its name; empty for anything else.
std::string_view clockDayName(int dayOfWeekByte);

// The fallback value of an unreadable clock: "01/01/70 01:00:00" read with the user's date and
// time pattern, or 0 when that pattern cannot read it.
inline constexpr std::string_view DefaultClockPattern = "dd/mm/yy hh:nn:ss";

// Reads a clock. returnString receives the display text (" Sunday  12/31/2003  23:59:58 ",
// month first as the registers hold it), or "not started yet" when month or date is 0.
// Returns the date-time value; when the registers hold no valid date or time (a nibble above 9,
// day 32, ...) the fallback value above. A 12-hour clock counts the afternoon: 11:30 PM is
// 23:30. Bytes beyond the end of `Time` read as 0.
DeviceDateTime bcdTimeToString(std::span<const uint8_t> time, bool haveSeconds, bool is2000,
                               std::string& returnString, int format,
                               std::string_view userPattern = DefaultClockPattern);

// Packs a date-time (rounded to the second) into clock registers, hours in 24-hour form and
// the century flag (0x80 in the month byte) set from the year 2000 on. nullopt for an invalid
// value or a year outside 1900-2099.
std::optional<std::array<uint8_t, 7>> packClockFormat0(DeviceDateTime value); // with weekday
std::optional<std::array<uint8_t, 6>> packClockFormat1(DeviceDateTime value);

} // namespace fw
