#pragma once
// Date-times of the program: a double counting days since 30 December 1899, its fraction the
// time of day (the value stored in memory images and results files). Before that day the
// whole part counts back and the fraction still adds time forward in magnitude
// (-1.25 is 29 December 1899, 06:00), as stored files expect.
//
// One formatter and one parser for the program's date/time patterns serve the whole program
// (readings, exports, details text, file names). Pattern letters are case-blind:
//   d dd ddd dddd     day, day two digits, short / long day name ("Sun", "Sunday")
//   m mm mmm mmmm     month, month two digits, short / long month name ("Mar", "March");
//                     m / mm directly after an h / hh token (separators between them do not
//                     count) means minutes: "hh:mm" is hours and minutes
//   yy yyyy           two-digit / four-digit year (y alone as yy, yyy as yyyy)
//   h hh n nn s ss    hours, minutes, seconds (one letter: no leading zero)
//   z zzz             milliseconds (z: no leading zeros)
//   am/pm a/p         "am"/"pm" or "a"/"p" spelt in the pattern's case; 12-hour clock
//   ampm              "AM"/"PM"; 12-hour clock
//   '...' "..."       quoted literal text
// Any other character (including '/' and ':') is copied as it stands. An am/pm token anywhere
// in the pattern puts every hour token on the 12-hour clock. Names are English.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

using DeviceDateTime = double;

struct CivilDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    friend bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

// Whole days since 1970-01-01 of a proleptic Gregorian date (month 1-12, day 1-31; any year,
// no range check), and back. The calendar under every date of the program and of the
// simulated loggers' clocks.
long long daysFromCivil(int year, int month, int day);
void civilFromDays(long long days, int& year, int& month, int& day);

// Year 1 to 9999.
bool isValidDate(int year, int month, int day);
bool isValidTime(int hour, int minute, int second, int millisecond);
// Finite and between 1 January 0001 00:00 and 31 December 9999 23:59:59.999.
bool isValidDateTime(DeviceDateTime value);

std::optional<DeviceDateTime> encodeDate(int year, int month, int day);
// The fraction of a day; hours 0-23, minutes and seconds 0-59, milliseconds 0-999.
std::optional<DeviceDateTime> encodeTime(int hour, int minute, int second, int millisecond = 0);
std::optional<DeviceDateTime> encodeDateTime(const CivilDateTime& civil);
// Rounded to the millisecond; nullopt for NaN, infinities and values out of range.
std::optional<CivilDateTime> decodeDateTime(DeviceDateTime value);

// 1 = Sunday ... 7 = Saturday; 0 for an invalid value.
int dayOfWeek(DeviceDateTime value);

// English names: month 1-12, day of week 1 (Sunday) - 7; empty outside the range.
std::string_view monthName(int month, bool longForm);
std::string_view dayName(int dayOfWeek, bool longForm);

// The current local date and time of this computer.
DeviceDateTime nowLocal();

// Seconds since 1970-01-01 UTC and the program's date-time on the same (naive) scale, and back.
DeviceDateTime fromUnixSeconds(double seconds);
double toUnixSeconds(DeviceDateTime value);

// The local time zone's offset from UTC (minutes east, daylight saving included) at the UTC
// time `utc`, and at the local time `local` (for a local time a change of the clocks makes
// twice, the earlier one's; for one it skips, one of the two). Nullopt for an
// invalid value.
std::optional<int> zoneOffsetAtUtc(DeviceDateTime utc);
std::optional<int> zoneOffsetAtLocal(DeviceDateTime local);

// ISO 8601 with seconds: "2026-10-25T01:30:00Z" when `offsetMinutes` is nullopt (a UTC time),
// else the time with its offset ("2026-10-25T02:30:00+01:00"). Appends nothing and returns
// false for an invalid value.
bool appendIsoDateTime(std::string& out, DeviceDateTime value,
                       std::optional<int> offsetMinutes = std::nullopt);

// The value written by `pattern`; empty text for an invalid value.
std::string formatDateTime(std::string_view pattern, DeviceDateTime value);
std::string formatDateTime(std::string_view pattern, const CivilDateTime& civil);

// Reads `text` written by `pattern`. Numbers may have fewer digits than the pattern writes
// ("1/3/2024" for "dd/mm/yyyy"); a blank in the pattern matches one or more blanks; month
// names match case-blind in either length; leading and trailing blanks of the text are
// ignored. Everything else must match: a missing field, extra text or an impossible date or
// time gives nullopt. Without date fields the result is a time of day (date part 0); with date
// fields the year is required, a missing day or month counts as 1. Two-digit years 00-49 are
// read as 2000-2049, 50-99 as 1950-1999.
std::optional<DeviceDateTime> parseDateTime(std::string_view text, std::string_view pattern);

// A pattern read once, for formatting or reading many values with it (a readings table):
// the same results as formatDateTime / parseDateTime. Cheap to copy.
class DateTimePattern {
public:
    explicit DateTimePattern(std::string_view pattern);
    std::string format(DeviceDateTime value) const;
    // Appends the text format() gives to `out` (nothing for an invalid value, returning
    // false): for writing many values into one buffer without a string per value.
    bool appendTo(std::string& out, DeviceDateTime value) const;
    std::optional<DeviceDateTime> parse(std::string_view text) const;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace fw
