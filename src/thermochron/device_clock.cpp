/*
 * Converts between the loggers' BCD clock registers and DeviceDateTime values. bcdTimeToString
 * reads register bytes in order, seconds first when present and the day of week only for format 0
 * with seconds. It builds a display text and returns the decoded time, or a fixed fallback time
 * when a field is invalid. packClockFormat0 and packClockFormat1 go the other way through
 * clockFields, which rounds to whole seconds and BCD-encodes each field. Format 1 leaves out the
 * day-of-week byte.
 */
#include "thermochron/device_clock.h"

#include <cmath>

namespace fw {

namespace {

constexpr std::string_view DayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

struct Digits {
    int tens;
    int units;
    bool valid() const { return tens <= 9 && units <= 9; }
    int value() const { return tens * 10 + units; }
};

Digits digits(uint8_t byte, uint8_t tensMask) {
    return {(byte >> 4) & tensMask, byte & 0x0F};
}

void appendDigits(std::string& text, Digits d) {
    text += char('0' + d.tens);
    text += char('0' + d.units);
}

} // namespace

// A nonzero position gives the high nibble and zero the low one, as an ASCII digit. Example: 0x47
// gives '4' for position 1 and '7' for position 0.
char bcd(uint8_t byte, int position) {
    return static_cast<char>(0x30 + (position != 0 ? byte >> 4 : byte & 0x0F));
}

// Two decimal digits into one byte. Example: 59 becomes 5 x 16 + 9 = 0x59.
uint8_t toBcd(int n) {
    return static_cast<uint8_t>((n / 10) * 16 + (n % 10));
}

// Byte 1 is Sunday through 7 Saturday; any other value gives an empty name.
std::string_view clockDayName(int dayOfWeekByte) {
    if (dayOfWeekByte < 1 || dayOfWeekByte > 7) return {};
    return DayNames[dayOfWeekByte - 1];
}

DeviceDateTime bcdTimeToString(std::span<const uint8_t> time, bool haveSeconds, bool is2000,
                               std::string& returnString, int format,
                               std::string_view userPattern) {
    std::size_t at = 0;
    // Reading past the end yields 0 but still advances, so a short span decodes with zero fields.
    auto next = [&]() -> uint8_t { return at < time.size() ? time[at++] : (++at, 0); };

    const bool withDay = haveSeconds && format == 0;
    const uint8_t secondsByte = haveSeconds ? next() : 0;
    const uint8_t minutesByte = next();
    const uint8_t hoursByte = next();
    const uint8_t dayByte = withDay ? next() : 0;
    const uint8_t dateByte = next();
    // Bit 7 is the century flag and is masked off; the century comes from is2000 instead.
    const uint8_t monthByte = next() & 0x7F;
    const uint8_t yearByte = next();

    std::string text = " ";
    if (withDay) {
        text += clockDayName(dayByte);
        text += "  ";
    }

    // The tens masks limit each field to its register bits: 3 bits for month, 4 for date and year.
    Digits month = digits(monthByte, 0x07);
    appendDigits(text, month);
    text += '/';
    Digits date = digits(dateByte, 0x0F);
    appendDigits(text, date);
    text += '/';
    text += is2000 ? "20" : "19";
    Digits year = digits(yearByte, 0x0F);
    appendDigits(text, year);
    text += "  ";

    // Bit 6 selects 12-hour mode. In that mode bit 5 is PM and only bit 4 is the hour's tens,
    // hence mask 0x01 rather than 0x03.
    const bool twelveHour = (hoursByte & 0x40) != 0;
    Digits hours = digits(hoursByte, twelveHour ? 0x01 : 0x03);
    const bool pm = twelveHour && (hoursByte & 0x20) != 0;
    appendDigits(text, hours);
    text += ':';
    Digits minutes = digits(minutesByte, 0x0F);
    appendDigits(text, minutes);
    Digits seconds{0, 0};
    if (haveSeconds) {
        seconds = digits(secondsByte, 0x0F);
        text += ':';
        appendDigits(text, seconds);
        // AM/PM is appended only when seconds are present.
        if (twelveHour) text += pm ? "PM" : "AM";
    }

    returnString = text + " ";
    int monthValue = month.value();
    int dateValue = date.value();
    // A zero month or date means the clock was never set. The text says so, and the values become
    // 1 so a date can still be encoded.
    if (monthValue == 0 || dateValue == 0) {
        returnString = "not started yet";
        if (monthValue == 0) monthValue = 1;
        if (dateValue == 0) dateValue = 1;
    }

    bool valid = month.valid() && date.valid() && year.valid() && hours.valid() &&
                 minutes.valid() && seconds.valid();
    int hourValue = hours.value();
    if (twelveHour) {
        // 12-hour registers hold 1..12; 12 AM is midnight, 12 PM noon.
        valid = valid && hourValue >= 1 && hourValue <= 12;
        // Example: 12 PM gives 12 % 12 + 12 = 12, 12 AM gives 0, and 3 PM gives 15.
        hourValue = hourValue % 12 + (pm ? 12 : 0);
    }
    if (valid) {
        auto value = encodeDateTime({(is2000 ? 2000 : 1900) + year.value(), monthValue, dateValue,
                                     hourValue, minutes.value(), seconds.value(), 0});
        if (value) return *value;
    }
    // Invalid digits, an out-of-range 12-hour value or a date encodeDateTime refuses all end here.
    // If the pattern does not parse either, the result is 0.
    return parseDateTime("01/01/70 01:00:00", userPattern).value_or(0.0);
}

namespace {

struct ClockFields {
    uint8_t seconds, minutes, hours, dayOfWeek, date, month, year;
};

std::optional<ClockFields> clockFields(DeviceDateTime value) {
    if (!std::isfinite(value)) return std::nullopt;
    // Registers count whole seconds: round to the nearest one.
    auto c = decodeDateTime(value);
    if (!c) return std::nullopt;
    // Half a second or more is rounded up by adding the missing milliseconds in days, then
    // re-decoded. Example: 12:00:00.600 plus 400 ms gives 12:00:01.
    if (c->millisecond >= 500) {
        double rounded = value + (value >= 0 ? 1.0 : -1.0) * (1000 - c->millisecond) / 86400000.0;
        c = decodeDateTime(rounded);
        if (!c) return std::nullopt;
    }
    // Two BCD digits plus the century bit cover only 1900-2099; other years give nullopt.
    if (c->year < 1900 || c->year > 2099) return std::nullopt;
    auto day = encodeDate(c->year, c->month, c->day);
    if (!day) return std::nullopt;
    return ClockFields{
        toBcd(c->second),    toBcd(c->minute),
        toBcd(c->hour),      static_cast<uint8_t>(dayOfWeek(*day)),
        toBcd(c->day),       static_cast<uint8_t>(toBcd(c->month) | (c->year >= 2000 ? 0x80 : 0)),
        toBcd(c->year % 100)};
}

} // namespace

std::optional<std::array<uint8_t, 7>> packClockFormat0(DeviceDateTime value) {
    auto f = clockFields(value);
    if (!f) return std::nullopt;
    return std::array<uint8_t, 7>{f->seconds, f->minutes, f->hours, f->dayOfWeek,
                                  f->date,    f->month,   f->year};
}

std::optional<std::array<uint8_t, 6>> packClockFormat1(DeviceDateTime value) {
    auto f = clockFields(value);
    if (!f) return std::nullopt;
    return std::array<uint8_t, 6>{f->seconds, f->minutes, f->hours, f->date, f->month, f->year};
}

} // namespace fw
