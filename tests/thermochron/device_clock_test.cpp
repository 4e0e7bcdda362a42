/*
 * Tests the clock helpers. bcdTimeToString turns BCD clock register bytes into display text and a
 * day-based date value. Format 0 has seven bytes (seconds, minutes, hour, weekday, date, month,
 * year) and format 1 has six, with no weekday. The 12-hour mode, the century choice, the "not
 * started yet" state for a cleared clock or month, and a fallback value for dates that display but
 * are not valid are all covered. Further tests check the single-digit helpers and day names, and
 * that packClockFormat0 and packClockFormat1 produce bytes that read back to the same value.
 */
#include "thermochron/device_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace fw {
namespace {

// Encodes a civil date and unwraps the result, so only real dates may be passed.
DeviceDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return encodeDateTime({y, mo, d, h, mi, s, 0}).value();
}

// The value returned when the bytes spell a date or time that does not exist, such as the 32nd of
// a month, 29 February 2023, hour 24 or a non-decimal digit.
const DeviceDateTime Fallback = at(1970, 1, 1, 1, 0, 0);

// haveSeconds says whether the first byte is seconds (when false, the bytes start at minutes).
// is2000 is the century choice for the two-digit year, and format selects the byte layout.
struct ClockCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool haveSeconds;
    bool is2000;
    int format;
    std::string text;
    DeviceDateTime value;
};

TEST(DeviceClock, ReadsTextAndValue) {
    // Worked example from the "12-hour PM" case: hour byte 0x71 has bit 6 set for 12-hour mode and
    // bit 5 set for PM, and its low digits read 11, so the text shows 11:30:00PM and the value is
    // 23:30. In format 0 the weekday byte picks the name, and the century bit in the month byte is
    // ignored in favour of is2000.
    const ClockCase cases[] = {
        {"format 0, weekday, century flag ignored",
         {0x58, 0x59, 0x23, 0x01, 0x31, 0x92, 0x03},
         true,
         true,
         0,
         " Sunday  12/31/2003  23:59:58 ",
         at(2003, 12, 31, 23, 59, 58)},
        {"format 1, 12-hour PM",
         {0x00, 0x30, 0x71, 0x15, 0x06, 0x12},
         true,
         true,
         1,
         " 06/15/2012  11:30:00PM ",
         at(2012, 6, 15, 23, 30, 0)},
        {"format 1, 12-hour AM at midnight",
         {0x05, 0x00, 0x52, 0x01, 0x01, 0x24},
         true,
         true,
         1,
         " 01/01/2024  12:00:05AM ",
         at(2024, 1, 1, 0, 0, 5)},
        {"format 1, 12-hour PM at noon",
         {0x05, 0x00, 0x72, 0x01, 0x01, 0x24},
         true,
         true,
         1,
         " 01/01/2024  12:00:05PM ",
         at(2024, 1, 1, 12, 0, 5)},
        {"without seconds",
         {0x05, 0x14, 0x01, 0x02, 0x09},
         false,
         true,
         0,
         " 02/01/2009  14:05 ",
         at(2009, 2, 1, 14, 5, 0)},
        {"nineteenth century choice",
         {0x00, 0x00, 0x00, 0x28, 0x02, 0x99},
         true,
         false,
         1,
         " 02/28/1999  00:00:00 ",
         at(1999, 2, 28)},
        {"weekday 0 has no name",
         {0x00, 0x00, 0x12, 0x00, 0x29, 0x82, 0x00},
         true,
         true,
         0,
         "   02/29/2000  12:00:00 ",
         at(2000, 2, 29, 12)},
        {"weekday above 7 has no name",
         {0x00, 0x00, 0x12, 0x09, 0x01, 0x01, 0x00},
         true,
         true,
         0,
         "   01/01/2000  12:00:00 ",
         at(2000, 1, 1, 12)},
        {"cleared clock", {0, 0, 0, 0, 0, 0, 0}, true, true, 0, "not started yet", at(2000, 1, 1)},
        {"cleared month, century flag set",
         {0x00, 0x00, 0x10, 0x15, 0x80, 0x24},
         true,
         true,
         1,
         "not started yet",
         at(2024, 1, 15, 10)},
        {"date 32 is shown but not valid",
         {0x00, 0x00, 0x10, 0x32, 0x01, 0x24},
         true,
         true,
         1,
         " 01/32/2024  10:00:00 ",
         Fallback},
        {"29 February of a common year",
         {0x00, 0x00, 0x10, 0x29, 0x02, 0x23},
         true,
         true,
         1,
         " 02/29/2023  10:00:00 ",
         Fallback},
        {"not BCD: nibble above 9 shows the next character",
         {0x00, 0x4A, 0x10, 0x01, 0x01, 0x24},
         true,
         true,
         1,
         " 01/01/2024  10:4::00 ",
         Fallback},
        {"hour 24",
         {0x00, 0x00, 0x24, 0x01, 0x01, 0x24},
         true,
         true,
         1,
         " 01/01/2024  24:00:00 ",
         Fallback},
        {"12-hour mode hour 0",
         {0x00, 0x00, 0x40, 0x01, 0x01, 0x24},
         true,
         true,
         1,
         " 01/01/2024  00:00:00AM ",
         Fallback},
        {"short buffer reads as zeros",
         {0x00, 0x00, 0x10},
         true,
         true,
         1,
         "not started yet",
         at(2000, 1, 1, 10)},
    };
    for (const auto& c : cases) {
        // Preset so that each case shows the call overwrites the text rather than leaving it as it
        // was.
        std::string text = "previous";
        DeviceDateTime v = bcdTimeToString(c.bytes, c.haveSeconds, c.is2000, text, c.format);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(v, c.value) << c.what;
    }
}

TEST(DeviceClock, FallbackFollowsTheUserPattern) {
    const std::array<uint8_t, 6> bad = {0x00, 0x00, 0x10, 0x32, 0x01, 0x24};
    std::string text;
    // The fallback value comes from reading the fallback text back through the user's date
    // pattern. A pattern in the same order gives Fallback.
    EXPECT_EQ(bcdTimeToString(bad, true, true, text, 1, "mm/dd/yy hh:nn:ss"), Fallback);
    // A pattern that cannot read the fallback text gives 0.
    EXPECT_EQ(bcdTimeToString(bad, true, true, text, 1, "yyyy-mm-dd hh:nn:ss"), 0.0);
    // Whichever pattern was used, the text keeps the raw display of the bytes, including the
    // invalid date 32.
    EXPECT_EQ(text, " 01/32/2024  10:00:00 ");
}

TEST(DeviceClock, BcdDigitsAndPacking) {
    // bcd returns '0' plus the high nibble when the position is 1, or the low nibble when it is 0.
    // Nibbles above 9 therefore give ':' through '?'.
    EXPECT_EQ(bcd(0x59, 1), '5');
    EXPECT_EQ(bcd(0x59, 0), '9');
    EXPECT_EQ(bcd(0xA3, 1), ':'); // 0x30 + 10
    EXPECT_EQ(bcd(0x3F, 0), '?');
    // toBcd packs the tens digit into the high nibble and the units into the low one, for values 0
    // to 99.
    EXPECT_EQ(toBcd(59), 0x59);
    EXPECT_EQ(toBcd(0), 0x00);
    EXPECT_EQ(toBcd(99), 0x99);
    EXPECT_EQ(toBcd(7), 0x07);
    // Day numbers 1 to 7 name Sunday to Saturday; any other number gives an empty name.
    EXPECT_EQ(clockDayName(1), "Sunday");
    EXPECT_EQ(clockDayName(7), "Saturday");
    EXPECT_EQ(clockDayName(0), "");
    EXPECT_EQ(clockDayName(8), "");
}

TEST(DeviceClock, PackedClockReadsBack) {
    const DeviceDateTime values[] = {at(2003, 12, 31, 23, 59, 58), at(1999, 2, 28, 0, 0, 1),
                                     at(2024, 2, 29, 12, 0, 0), at(2099, 12, 31, 23, 59, 59)};
    for (DeviceDateTime v : values) {
        auto f0 = packClockFormat0(v);
        auto f1 = packClockFormat1(v);
        ASSERT_TRUE(f0 && f1);
        // Format 1 holds the century choice in bit 7 of the month byte. The packer sets it for
        // 20xx years, and that flag is passed back to the reader for both formats.
        bool is2000 = ((*f1)[4] & 0x80) != 0;
        std::string text;
        EXPECT_EQ(bcdTimeToString(*f0, true, is2000, text, 0), v);
        EXPECT_EQ(bcdTimeToString(*f1, true, is2000, text, 1), v);
    }
    // 31 December 2003 fell on a Wednesday, day 4 when Sunday is 1. The packer writes the weekday,
    // while the reader takes the value from the date bytes alone.
    EXPECT_EQ(packClockFormat0(at(2003, 12, 31, 23, 59, 58)),
              (std::array<uint8_t, 7>{0x58, 0x59, 0x23, 0x04, 0x31, 0x92, 0x03}));
    // Rounded to the nearest second, carrying into the next year.
    EXPECT_EQ(packClockFormat1(at(2023, 12, 31, 23, 59, 59) + 0.6 / 86400),
              (std::array<uint8_t, 6>{0x00, 0x00, 0x00, 0x01, 0x81, 0x24}));
    // Only years the century flag can express, 1900 to 2099, can be packed. Values outside that
    // range and NaN give an empty result.
    EXPECT_FALSE(packClockFormat1(at(2100, 1, 1)));
    EXPECT_FALSE(packClockFormat1(at(1899, 12, 31)));
    EXPECT_FALSE(packClockFormat0(std::numeric_limits<double>::quiet_NaN()));
}

} // namespace
} // namespace fw
