// The formatter against a plain reference over many values: the calendar from std::chrono,
// the time of day from the value rounded to the millisecond, digits from snprintf.

#include "core/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace fw {
namespace {

struct Fields {
    int year, month, day, weekday; // weekday 0 = Sunday
    int hour, minute, second, milli;
};

// Days since 30 December 1899 (the fraction adds time in magnitude, also before that day),
// rounded to the nearest millisecond.
Fields referenceFields(double value) {
    double whole = std::trunc(value);
    long long ms = std::llround(std::fabs(value - whole) * 86'400'000.0);
    long long serial = static_cast<long long>(whole);
    if (ms == 86'400'000) {
        ms = 0;
        ++serial;
    }
    using namespace std::chrono;
    const sys_days date = sys_days{year{1899} / December / 30} + days{serial};
    const year_month_day ymd{date};
    return {int(ymd.year()),          int(unsigned(ymd.month())),
            int(unsigned(ymd.day())), int(weekday{date}.c_encoding()),
            int(ms / 3'600'000),      int(ms / 60'000 % 60),
            int(ms / 1000 % 60),      int(ms % 1000)};
}

std::string sprint(const char* format, auto... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

const char* const Days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                            "Thursday", "Friday", "Saturday"};
const char* const Months[] = {"January",   "February", "March",    "April",
                              "May",       "June",     "July",     "August",
                              "September", "October",  "November", "December"};

int twelve(int hour) {
    return hour % 12 == 0 ? 12 : hour % 12;
}

struct ReferenceCase {
    const char* pattern;
    std::function<std::string(const Fields&)> expected;
};

const std::vector<ReferenceCase>& referenceCases() {
    static const std::vector<ReferenceCase> cases = {
        {"dd/mm/yyyy hh:mm:ss",
         [](const Fields& f) {
             return sprint("%02d/%02d/%04d %02d:%02d:%02d", f.day, f.month, f.year, f.hour,
                           f.minute, f.second);
         }},
        {"d/m/yy h:n:s.z",
         [](const Fields& f) {
             return sprint("%d/%d/%02d %d:%d:%d.%d", f.day, f.month, f.year % 100, f.hour, f.minute,
                           f.second, f.milli);
         }},
        {"yyyy-mm-dd'T'hh:nn:ss.zzz",
         [](const Fields& f) {
             return sprint("%04d-%02d-%02dT%02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour,
                           f.minute, f.second, f.milli);
         }},
        {"dddd d mmmm yyyy h:nn am/pm",
         [](const Fields& f) {
             return sprint("%s %d %s %04d %d:%02d %s", Days[f.weekday], f.day, Months[f.month - 1],
                           f.year, twelve(f.hour), f.minute, f.hour >= 12 ? "pm" : "am");
         }},
        {"ddd dd-mmm-yy HH:nn A/P",
         [](const Fields& f) {
             return sprint("%.3s %02d-%.3s-%02d %02d:%02d %s", Days[f.weekday], f.day,
                           Months[f.month - 1], f.year % 100, twelve(f.hour), f.minute,
                           f.hour >= 12 ? "P" : "A");
         }},
        {"hh:nn ampm", [](const Fields& f) {
             return sprint("%02d:%02d %s", twelve(f.hour), f.minute, f.hour >= 12 ? "PM" : "AM");
         }}};
    return cases;
}

std::vector<double> sampleValues() {
    std::vector<double> values;
    // Readings a mission takes: a start with seconds, then 1 s, 1 min, 10 min, 255 min apart,
    // computed as the readings are (start + n * interval), across midnights and a leap day.
    const double start = *encodeDateTime({2024, 2, 28, 23, 57, 13, 0});
    for (double minutes : {1.0 / 60, 1.0, 10.0, 255.0})
        for (int n = 0; n < 2000; ++n)
            values.push_back(start + n * minutes / 1440.0);
    // Just below and above whole milliseconds, seconds and midnight.
    for (double base : {0.0, 45356.0, -1.0, 36585.0, 2958464.0, -693593.0})
        for (double ms :
             {0.0, 0.4, 0.5, 0.6, 999.5, 59'999.5, 86'399'999.4, 86'399'999.5, 86'399'999.9})
            values.push_back(base + (base < 0 ? -1 : 1) * ms / 86'400'000.0);
    // Anywhere from year 1 to 9999, negative serials included.
    std::mt19937_64 random(20240312);
    std::uniform_real_distribution<double> anywhere(-693593.0, 2958465.99);
    for (int i = 0; i < 8000; ++i)
        values.push_back(anywhere(random));
    return values;
}

TEST(DateTimeFormatReference, ManyValuesAndPatterns) {
    const std::vector<double> values = sampleValues();
    for (const ReferenceCase& c : referenceCases()) {
        const DateTimePattern pattern(c.pattern);
        std::string appended = "prefix";
        int failures = 0;
        for (double v : values) {
            ASSERT_TRUE(isValidDateTime(v)) << v;
            const std::string expected = c.expected(referenceFields(v));
            const std::string text = pattern.format(v);
            if (text != expected && ++failures <= 5)
                ADD_FAILURE() << c.pattern << " of " << std::hexfloat << v << ": <" << text
                              << "> expected <" << expected << ">";
            // Appending gives the same text after what the buffer already holds.
            appended.resize(6);
            EXPECT_TRUE(pattern.appendTo(appended, v));
            if (appended.substr(6) != text && ++failures <= 5)
                ADD_FAILURE() << c.pattern << " appendTo of " << v << ": <" << appended << ">";
        }
        EXPECT_EQ(failures, 0) << c.pattern;
        EXPECT_EQ(formatDateTime(c.pattern, values[1]), pattern.format(values[1]));
    }
}

TEST(DateTimeFormatReference, InvalidValuesAppendNothing) {
    const DateTimePattern pattern("dd/mm/yyyy hh:nn:ss");
    for (double v :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -693594.5, 2958466.0, 2958465.9999999999}) {
        std::string out = "kept";
        EXPECT_FALSE(pattern.appendTo(out, v)) << v;
        EXPECT_EQ(out, "kept") << v;
    }
}

} // namespace
} // namespace fw
