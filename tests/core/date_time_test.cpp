#include "core/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace fw {
namespace {

DeviceDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    auto v = encodeDateTime({y, mo, d, h, mi, s, ms});
    EXPECT_TRUE(v.has_value()) << y << "-" << mo << "-" << d;
    return v.value_or(0);
}

TEST(DateTimeCalendar, SerialNumbersOfKnownDays) {
    struct Case {
        int y, m, d;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},       {1900, 1, 1, 2},     {1900, 3, 1, 61},
        {1970, 1, 1, 25569}, {2000, 2, 29, 36585},    {2000, 3, 1, 36586}, {2003, 12, 31, 37986},
        {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        auto back = decodeDateTime(c.serial);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->year, c.y);
        EXPECT_EQ(back->month, c.m);
        EXPECT_EQ(back->day, c.d);
    }
}

TEST(DateTimeCalendar, CenturyRulesAndInvalidDates) {
    EXPECT_TRUE(isValidDate(2000, 2, 29));  // divisible by 400
    EXPECT_FALSE(isValidDate(1900, 2, 29)); // divisible by 100 only
    EXPECT_FALSE(isValidDate(2100, 2, 29));
    EXPECT_TRUE(isValidDate(2024, 2, 29));
    EXPECT_FALSE(isValidDate(2023, 2, 29));
    EXPECT_FALSE(isValidDate(2023, 4, 31));
    EXPECT_FALSE(isValidDate(2023, 13, 1));
    EXPECT_FALSE(isValidDate(2023, 0, 1));
    EXPECT_FALSE(isValidDate(2023, 1, 0));
    EXPECT_FALSE(isValidDate(0, 1, 1));
    EXPECT_FALSE(isValidDate(10000, 1, 1));
    EXPECT_FALSE(encodeTime(24, 0, 0));
    EXPECT_FALSE(encodeTime(0, 60, 0));
    EXPECT_FALSE(encodeTime(0, 0, 60));
    EXPECT_FALSE(encodeTime(0, 0, 0, 1000));
    EXPECT_FALSE(encodeTime(-1, 0, 0));
}

TEST(DateTimeCalendar, TimeOfDayRoundTripsToTheMillisecond) {
    CivilDateTime c{2024, 3, 5, 14, 7, 59, 999};
    auto v = encodeDateTime(c);
    ASSERT_TRUE(v);
    EXPECT_EQ(decodeDateTime(*v), c);
    // Just below midnight rounds up into the next day, not to 24:00.
    auto d = decodeDateTime(at(2024, 12, 31) + (86400000.0 - 0.2) / 86400000.0);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, (CivilDateTime{2025, 1, 1, 0, 0, 0, 0}));
}

TEST(DateTimeCalendar, DaysBeforeTheEpochKeepTheTimeForward) {
    // -1.25: 29 December 1899, 06:00.
    auto d = decodeDateTime(-1.25);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, (CivilDateTime{1899, 12, 29, 6, 0, 0, 0}));
    EXPECT_EQ(encodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

TEST(DateTimeCalendar, NonFiniteAndHugeValuesAreInvalid) {
    for (double v :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e300, -1e300, 2958466.0, -693594.5, 9.2e18,
          -9.3e18}) {
        EXPECT_FALSE(decodeDateTime(v)) << v;
        EXPECT_FALSE(isValidDateTime(v)) << v;
        EXPECT_EQ(formatDateTime("dd/mm/yyyy hh:nn:ss", v), "") << v;
        EXPECT_EQ(dayOfWeek(v), 0) << v;
    }
    EXPECT_TRUE(isValidDateTime(2958465.9999));
}

TEST(DateTimeCalendar, DayOfWeek) {
    EXPECT_EQ(dayOfWeek(0), 7);                // Saturday 30 December 1899
    EXPECT_EQ(dayOfWeek(at(2003, 12, 31)), 4); // Wednesday
    EXPECT_EQ(dayOfWeek(at(2024, 3, 5, 23)), 3);
    EXPECT_EQ(dayOfWeek(-1.25), 6); // Friday 29 December 1899
    EXPECT_EQ(dayName(1, true), "Sunday");
    EXPECT_EQ(dayName(7, false), "Sat");
    EXPECT_EQ(monthName(9, false), "Sep");
    EXPECT_EQ(monthName(13, true), "");
}

struct FormatCase {
    const char* pattern;
    const char* expected;
};

TEST(DateTimeFormat, PatternLetters) {
    const DeviceDateTime v = at(2024, 3, 5, 14, 7, 9, 45);
    const FormatCase cases[] = {
        {"dd/mm/yyyy hh:nn:ss", "05/03/2024 14:07:09"},
        {"d/m/yy h:n:s", "5/3/24 14:7:9"},
        {"dd/mm/yyyy hh:mm", "05/03/2024 14:07"}, // mm after hh is minutes
        {"hh:mm dd/mm/yyyy", "14:07 05/03/2024"}, // ... and only there
        {"DD-MMM-YY HHmm", "05-Mar-24 1407"},     // upper case, no separator
        {"DD/MM/YY HH:MM", "05/03/24 14:07"},
        {"dd/mmm/yyyy hh:nn:ss", "05/Mar/2024 14:07:09"},
        {"dddd d mmmm yyyy", "Tuesday 5 March 2024"},
        {"ddd", "Tue"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"s.z", "9.45"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"hh:nn a/p", "02:07 p"},
        {"hh:nn ampm", "02:07 PM"},
        {"yyyy-mm-dd'T'hh:nn:ss", "2024-03-05T14:07:09"},
        {"\"day\" d", "day 5"},
        {"yyyymmdd_hhnnss", "20240305_140709"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(c.pattern, v), c.expected) << c.pattern;
}

TEST(DateTimeFormat, TwelveHourClockAtMidnightAndNoon) {
    EXPECT_EQ(formatDateTime("h:nn am/pm", at(2024, 1, 1, 0, 5)), "12:05 am");
    EXPECT_EQ(formatDateTime("h:nn am/pm", at(2024, 1, 1, 12, 5)), "12:05 pm");
    EXPECT_EQ(formatDateTime("h:nn am/pm", at(2024, 1, 1, 11, 59)), "11:59 am");
    EXPECT_EQ(formatDateTime("hh:nn", at(2024, 1, 1, 0, 5)), "00:05");
}

TEST(DateTimeParse, ReadsWhatTheFormatterWrites) {
    const char* patterns[] = {
        "dd/mm/yyyy hh:nn:ss",    "dd/mm/yyyy hh:mm",       "DD-MMM-YY HHmm",
        "dd/mmm/yyyy hh:nn:ss",   "dddd d mmmm yyyy hh:nn", "hh:nn:ss.zzz dd/mm/yyyy",
        "h:nn:ss am/pm d/m/yyyy", "yyyy-mm-dd'T'hh:nn:ss",  "d/m/yy h:n a/p",
        "yyyymmdd_hhnnss",        "mm/dd/yyyy ampm hh:nn",
    };
    const DeviceDateTime values[] = {at(2024, 3, 5, 14, 7, 9, 45), at(1999, 12, 31, 0, 0, 0),
                                     at(2000, 2, 29, 12, 30, 1), at(2049, 1, 1, 23, 59, 59)};
    for (const char* pattern : patterns) {
        for (DeviceDateTime v : values) {
            std::string text = formatDateTime(pattern, v);
            auto back = parseDateTime(text, pattern);
            ASSERT_TRUE(back) << pattern << " <" << text << ">";
            // Parsed back to what the pattern shows: re-formatting gives the same text.
            EXPECT_EQ(formatDateTime(pattern, *back), text) << pattern;
        }
    }
}

TEST(DateTimeParse, Values) {
    EXPECT_EQ(parseDateTime("05/03/2024 14:07:09", "dd/mm/yyyy hh:nn:ss"),
              at(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(parseDateTime("05/03/2024 14:07", "dd/mm/yyyy hh:mm"), at(2024, 3, 5, 14, 7));
    EXPECT_EQ(parseDateTime("05-mar-24 1407", "DD-MMM-YY HHmm"), at(2024, 3, 5, 14, 7));
    EXPECT_EQ(parseDateTime("1/3/2024 9:05", "dd/mm/yyyy hh:nn"), at(2024, 3, 1, 9, 5));
    EXPECT_EQ(parseDateTime("  05/March/2024  ", "dd/mmm/yyyy"), at(2024, 3, 5));
    EXPECT_EQ(parseDateTime("01/01/70 01:00:00", "dd/mm/yy hh:nn:ss"), 25569 + 1.0 / 24);
    EXPECT_EQ(parseDateTime("12:00 am", "hh:nn am/pm"), 0.0);
    EXPECT_EQ(parseDateTime("12:30 PM", "hh:nn am/pm"), 0.5 + 30.0 / 1440);
    EXPECT_EQ(parseDateTime("11:00 p", "h:nn a/p"), 23.0 / 24);
    EXPECT_EQ(parseDateTime("06:00", "hh:nn"), 0.25); // time only: date part 0
    EXPECT_EQ(parseDateTime("Mar 2024", "mmm yyyy"), at(2024, 3, 1));
    EXPECT_EQ(parseDateTime("31/12/99", "dd/mm/yy"), at(1999, 12, 31));
    EXPECT_EQ(parseDateTime("31/12/49", "dd/mm/yy"), at(2049, 12, 31));
    EXPECT_EQ(parseDateTime("05/03/2024 14:07:09.5", "dd/mm/yyyy hh:nn:ss.z"),
              at(2024, 3, 5, 14, 7, 9, 5));
}

TEST(DateTimeParse, RejectsGarbage) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "dd/mm/yyyy"},
        {"garbage", "dd/mm/yyyy"},
        {"05/03/2024 extra", "dd/mm/yyyy"},
        {"05/03", "dd/mm/yyyy"},
        {"05-03-2024", "dd/mm/yyyy"},
        {"31/02/2024", "dd/mm/yyyy"},
        {"29/02/1900", "dd/mm/yyyy"},
        {"05/13/2024", "dd/mm/yyyy"},
        {"00/01/2024", "dd/mm/yyyy"},
        {"05/03/2024 24:00", "dd/mm/yyyy hh:nn"},
        {"05/03/2024 12:60", "dd/mm/yyyy hh:nn"},
        {"13:00 pm", "hh:nn am/pm"},
        {"00:30 am", "hh:nn am/pm"},
        {"10:00 xm", "hh:nn am/pm"},
        {"05/Foo/2024", "dd/mmm/yyyy"},
        {"Funday 5", "dddd d"},
        {"05/03/0000", "dd/mm/yyyy"},
        {"05/03", "dd/mm"}, // no year
        {"123/03/2024", "dd/mm/yyyy"},
        {"05/03/2024", ""},
    };
    for (const auto& [text, pattern] : cases)
        EXPECT_FALSE(parseDateTime(text, pattern)) << "<" << text << "> with " << pattern;
}

TEST(DateTimeNow, IsAPlausibleLocalTime) {
    DeviceDateTime now = nowLocal();
    auto c = decodeDateTime(now);
    ASSERT_TRUE(c);
    EXPECT_GE(c->year, 2020);
    EXPECT_LE(c->year, 2200);
}

} // namespace
} // namespace fw

namespace fw {
namespace {

TEST(DateTimePattern, CompiledPatternMatchesTheFreeFunctions) {
    const DateTimePattern pattern("dd/mmm/yyyy hh:mm:ss am/pm");
    const DateTimePattern copy = pattern;
    for (double v : {0.0, 45356.58899, -1.25, 2958465.5}) {
        std::string text = formatDateTime("dd/mmm/yyyy hh:mm:ss am/pm", v);
        EXPECT_EQ(copy.format(v), text);
        EXPECT_EQ(pattern.parse(text), parseDateTime(text, "dd/mmm/yyyy hh:mm:ss am/pm"));
    }
    EXPECT_EQ(pattern.format(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_FALSE(pattern.parse("nonsense"));
}

// Offsets of a zone with daylight saving: the hour the clocks go back names two instants (the
// earlier, summer one is taken), the hour they skip none; ISO texts carry the offset.
TEST(DateTimeZones, OffsetsAcrossTheChangesOfTheClocks) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const auto at = [](int month, int day, int hour, int minute) {
        return *encodeDateTime(CivilDateTime{2026, month, day, hour, minute, 0, 0});
    };
    struct Case {
        DeviceDateTime time;
        std::optional<int> atUtc, atLocal;
    } cases[] = {
        {at(10, 25, 0, 30), 120, 120}, // 00:30 UTC is 02:30 summer time
        {at(10, 25, 1, 30), 60, 120},  // 01:30 UTC is 02:30 winter time; 01:30 local is summer
        {at(10, 25, 2, 30), 60, 120},  // local 02:30 comes twice: the first, summer one
        {at(10, 25, 3, 30), 60, 60},   {at(12, 10, 12, 0), 60, 60}, {at(7, 1, 12, 0), 120, 120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zoneOffsetAtUtc(c.time), c.atUtc) << formatDateTime("yyyy-mm-dd hh:nn", c.time);
        EXPECT_EQ(zoneOffsetAtLocal(c.time), c.atLocal)
            << formatDateTime("yyyy-mm-dd hh:nn", c.time);
    }
    // 02:30 on 29 March does not exist there: one of the offsets either side.
    const auto skipped = zoneOffsetAtLocal(at(3, 29, 2, 30));
    EXPECT_TRUE(skipped == 60 || skipped == 120);
    EXPECT_FALSE(zoneOffsetAtUtc(std::nan("")));

    std::string text;
    EXPECT_TRUE(appendIsoDateTime(text, at(10, 25, 1, 30)));
    text += ' ';
    EXPECT_TRUE(appendIsoDateTime(text, at(10, 25, 2, 30), 60));
    text += ' ';
    EXPECT_TRUE(appendIsoDateTime(text, at(1, 5, 6, 0), -330));
    EXPECT_FALSE(appendIsoDateTime(text, std::nan("")));
    EXPECT_EQ(text, "2026-10-25T01:30:00Z 2026-10-25T02:30:00+01:00 2026-01-05T06:00:00-05:30");
    EXPECT_DOUBLE_EQ(toUnixSeconds(fromUnixSeconds(1.8e9)), 1.8e9);

    if (saved)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
} // namespace fw
