// Register decoding of both families, the DS1921 clock alarm, the collector moves and the
// stored offset block.

#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "thermochron/family_decoder.h"
#include "thermochron/models.h"
#include "thermochron/offset_block.h"
#include "thermochron/results_file.h"
#include "thermochron/status_decoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace fw {
namespace {

using test::ResultsFileBuilder;

// Builds register pages byte by byte at device addresses, wraps them in a ThermochronImages tagged
// with a family, runs decodeRegisters and checks the decoded DS1921 or DS1922 status fields
// against the bytes written. Other tests call decodeClockAlarm and summarizeStatus directly and
// load collector-layout results files through a ResultsFile that has decodeRegisters installed as
// its register decoder. The remaining tests round-trip offsets through readOffsetBlock and
// makeOffsetBlock and look up per-family decoders. The helper at dereferences encodeDateTime's
// result, so every date passed to it must be one that function encodes.
DeviceDateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return *encodeDateTime(CivilDateTime{y, mo, d, h, mi, s, 0});
}

// Register page bytes by device address (0x0200-0x023F).
struct Pages {
    // The two 32-byte register pages back to back: index 0 is address 0x200 and index 32 is 0x220.
    // The array is value-initialised, so any register a test leaves unset reads as zero.
    std::array<uint8_t, 64> bytes{};
    // Takes a device address rather than an offset, so tests can write r[0x20D]; only addresses
    // 0x200 to 0x23F map into the array.
    uint8_t& operator[](int address) { return bytes[address - 0x200]; }
    // Writes consecutive bytes upward from address; for example, set(0x212, {0x34, 0x12}) fills
    // 0x212 with 0x34 and 0x213 with 0x12.
    void set(int address, std::initializer_list<uint8_t> values) {
        for (uint8_t v : values)
            (*this)[address++] = v;
    }
    // Copies the first 32 bytes into registerPage1 and the last 32 into registerPage2 of a freshly
    // made image tagged with the family; every other image field keeps its default.
    std::unique_ptr<ThermochronImages> images(int family) const {
        auto images = std::make_unique<ThermochronImages>();
        images->familyCode = family;
        std::memcpy(images->registerPage1.data(), bytes.data(), 32);
        std::memcpy(images->registerPage2.data(), bytes.data() + 32, 32);
        return images;
    }
};

TEST(DS1921Registers, DecodeEveryField) {
    Pages r;
    r.set(0x200, {0x58, 0x59, 0x23, 0x01, 0x31, 0x92, 0x03}); // clock, century flag set
    r.set(0x207, {0x00, 0x30, 0x11, 0x03});                   // clock alarm Tuesday 11:30:00
    r[0x20B] = 80;                                            // low threshold
    r[0x20C] = 170;                                           // high threshold
    r[0x20D] = 10;                                            // minutes
    r[0x20E] = 0x08 | 0x02 | 0x01;                            // rollover, high search, clock search
    r.set(0x212, {0x34, 0x12});                               // delay 4660
    r[0x214] = 0x20 | 0x02;                                   // mission running, high alarm
    r.set(0x215, {0x05, 0x14, 0x01, 0x82, 0x09});             // start, century flag set
    r.set(0x21A, {0xB8, 0x0B, 0x00});                         // mission samples 3000
    r.set(0x21D, {0x40, 0x42, 0x0F});                         // device samples 1,000,000
    auto images = r.images(FamilyDS1921);
    auto& s = images->ds1921;
    // Set before decoding, so the check at the end shows that decodeRegisters leaves this field as
    // it was.
    s.forceTemperature = 77;
    decodeRegisters(*images);

    // The clock bytes are BCD, from seconds upward: 58 s, 59 min, hour 23, day of week 1, date 31,
    // month 0x92 (the 0x80 century flag plus 12) and year 03. Together they give 2003-12-31
    // 23:59:58.
    EXPECT_DOUBLE_EQ(s.currentDate, at(2003, 12, 31, 23, 59, 58));
    // The start bytes run from minutes upward: 05 min, hour 14, date 01, month 0x82 (century flag
    // plus 2) and year 09, giving 2009-02-01 14:05.
    EXPECT_DOUBLE_EQ(s.missionStartDate, at(2009, 2, 1, 14, 5));
    EXPECT_TRUE(s.ongoingMission);
    EXPECT_TRUE(s.rolloverEnabled);
    EXPECT_TRUE(s.rolloverOccurred); // 3000 > 2048
    EXPECT_EQ(s.missionCount, 3000);
    EXPECT_EQ(s.deviceCount, 1000000);
    EXPECT_EQ(s.sampleRate, 10);
    EXPECT_EQ(s.missionDelay, 4660);
    EXPECT_EQ(s.highThreshold, 170);
    // Threshold counts convert as count / 2 - 40 °C: 170 gives 45 °C (113 °F) and 80 gives 0 °C
    // (32 °F).
    EXPECT_DOUBLE_EQ(s.highThresholdC, 45);
    EXPECT_DOUBLE_EQ(s.highThresholdF, 113);
    EXPECT_EQ(s.lowThreshold, 80);
    EXPECT_DOUBLE_EQ(s.lowThresholdC, 0);
    EXPECT_DOUBLE_EQ(s.lowThresholdF, 32);
    // The conditional flags follow the search bits written at 0x20E, while the alarm flags follow
    // the status byte at 0x214.
    EXPECT_TRUE(s.tempConditionalHigh);
    EXPECT_FALSE(s.tempConditionalLow);
    EXPECT_TRUE(s.timeConditional);
    EXPECT_TRUE(s.tempAlarmHigh);
    EXPECT_FALSE(s.tempAlarmLow);
    EXPECT_FALSE(s.timeAlarm);
    // The hour alarm byte 0x11 decodes as 24-hour mode; the check at the end of the clock alarm
    // test shows that 0x71 in the same register gives 12-hour mode and afternoon.
    EXPECT_TRUE(s.twentyFourHourMode);
    // None of the four alarm bytes carries the 0x80 mask bit, so the decoder reports mode 1 and
    // the text begins with the weekday. This text stops at 12 characters, which cuts 11:30:00
    // short.
    EXPECT_EQ(s.clockAlarmMode, 1);
    EXPECT_STREQ(s.timeAlarmSetting.data(), "Tuesday 11:3");
    EXPECT_EQ(s.forceTemperature, 77); // not decoded
}

// Checks how the mission start's two-digit year gets its century: from the device flag, from the
// below-70 rule or from an estimate made with the clock.
TEST(DS1921Registers, CenturyOfTheMissionStart) {
    struct Case {
        const char* what;
        uint8_t monthByte, yearByte;
        bool running;
        int clockYear; // year byte of the clock (21st century flag set from 2000 on)
        int expectedYear;
    } cases[] = {
        {"device flag", 0x86, 0x95, false, 2003, 2095},
        {"stopped, year below 70", 0x06, 0x69, false, 2003, 2069},
        {"stopped, year 70", 0x06, 0x70, false, 2003, 1970},
        {"running, start estimated after 1999", 0x06, 0x95, true, 2003, 2095},
        {"running, start estimated in 1999", 0x06, 0x05, true, 1999, 1905},
    };
    // For a running mission, the century comes from the estimated start's year. Under a 2003
    // clock, year byte 0x95 decodes as 2095, and under a 1999 clock, 0x05 decodes as 1905. A
    // stopped mission without the flag takes 20xx below 70 and 19xx from 70.
    for (const auto& c : cases) {
        Pages r;
        // The clock year is written as BCD: 2003 gives yy 3 and byte 0x03, while 1999 gives 0x99.
        const int yy = c.clockYear % 100;
        // Sets the clock to 12:00:00 on 15 June, with the 0x80 century flag on the month byte only
        // from 2000 on.
        r.set(0x200, {0x00, 0x00, 0x12, 0x02, 0x15, uint8_t(c.clockYear >= 2000 ? 0x86 : 0x06),
                      uint8_t((yy / 10) << 4 | yy % 10)});
        r[0x20D] = 10;
        r[0x21A] = 100; // 1000 minutes: the estimate stays in the clock's year
        // Status bit 0x20 marks a running mission, which makes the decoder use the estimate
        // instead of the below-70 rule.
        r[0x214] = c.running ? 0x20 : 0;
        // The start is 08:00 on the 1st; only the month and year bytes vary between cases.
        r.set(0x215, {0x00, 0x08, 0x01, c.monthByte, c.yearByte});
        auto images = r.images(FamilyDS1921);
        decodeRegisters(*images);
        auto start = decodeDateTime(images->ds1921.missionStartDate);
        ASSERT_TRUE(start) << c.what;
        EXPECT_EQ(start->year, c.expectedYear) << c.what;
        EXPECT_EQ(start->month, 6) << c.what;
        // The clock keeps the logger's time; the estimate is only for the century.
        EXPECT_EQ(decodeDateTime(images->ds1921.currentDate)->day, 15) << c.what;
    }
}

TEST(DS1921Registers, ClockAlarmModesAndTexts) {
    struct Case {
        uint8_t sec, min, hour, day;
        bool h24, pm;
        int mode;
        const char* text;
    } cases[] = {
        {0x80, 0x00, 0x00, 0x00, false, true, 5, "PM"},
        {0x80, 0x00, 0x00, 0x00, false, false, 5, "AM"},
        {0x80, 0x00, 0x00, 0x00, true, false, 5, ""},
        {0x15, 0x80, 0x00, 0x00, false, false, 4, "15AM"},
        {0x00, 0x30, 0x80, 0x00, true, false, 3, "30:00"},
        {0x00, 0x30, 0x71, 0x80, false, true, 2, "11:30:00PM"}, // 12-hour: bits 0-4
        {0x00, 0x30, 0x23, 0x80, true, false, 2, "23:30:00"},   // 24-hour: bits 0-5
        {0x00, 0x30, 0x11, 0x03, true, false, 1, "Tuesday 11:3"},
        {0x45, 0x59, 0x71, 0x07, false, true, 1, "Saturday 11:"},
    };
    // The mode is set by the first register, counting up from seconds, that carries the 0x80 mask:
    // seconds give 5, minutes 4, hours 3, day 2 and none 1. The text shows only the fields below
    // that mask, with AM or PM added in 12-hour mode. Day 3 reads as Tuesday and day 7 as
    // Saturday.
    for (const auto& c : cases) {
        const ClockAlarm alarm = decodeClockAlarm(c.sec, c.min, c.hour, c.day, c.h24, c.pm);
        EXPECT_EQ(alarm.mode, c.mode) << c.text;
        EXPECT_EQ(alarm.text, c.text);
    }
    // The 12/24-hour mode and the afternoon flag come from the hour alarm register.
    Pages r;
    // The masked seconds give mode 5, so the text is only the meridiem; the hour alarm byte 0x71
    // decodes as 12-hour mode and afternoon.
    r.set(0x207, {0x80, 0x00, 0x71, 0x00});
    auto images = r.images(FamilyDS1921);
    decodeRegisters(*images);
    EXPECT_FALSE(images->ds1921.twentyFourHourMode);
    EXPECT_TRUE(images->ds1921.afterMidday);
    EXPECT_STREQ(images->ds1921.timeAlarmSetting.data(), "PM");
}

// Shared DS1922 register set in which only the configuration byte at 0x226 varies; the rollover
// test changes it to change the capacity.
Pages ds1922Pages(uint8_t configuration) {
    Pages r;
    r.set(0x200, {0x00, 0x30, 0x71, 0x15, 0x86, 0x12}); // 15/06/2012 11:30:00 PM
    // Two-byte little-endian rate: 44 + 1 × 256 = 300.
    r.set(0x206, {44, 1});                              // 300
    r[0x208] = 0x50;                                    // low threshold
    r[0x209] = 0x9B;                                    // high threshold
    r.set(0x20C, {0xE0, 0xA4});                         // latest conversion
    r[0x212] = 0x02;                                    // seconds
    r[0x213] = 0x14;                                    // rollover, 11-bit samples
    r[0x215] = 0x02;                                    // mission running
    r.set(0x216, {0x01, 0x00, 0x01});                   // delay 65537
    r.set(0x219, {0x00, 0x00, 0x12, 0x01, 0x01, 0x24}); // start 01/01/2024 12:00:00
    r[0x226] = configuration;
    return r;
}

TEST(DS1922Registers, DecodeEveryField) {
    Pages r = ds1922Pages(0x40);
    r.set(0x220, {0xFF, 0x0F, 0x00}); // 4095 samples
    r.set(0x223, {0x80, 0x84, 0x1E}); // 2,000,000
    auto images = r.images(FamilyDS1922);
    decodeRegisters(*images);
    const auto& s = images->ds1922;
    EXPECT_EQ(s.format, '1');
    EXPECT_DOUBLE_EQ(s.currentDate, at(2012, 6, 15, 23, 30));
    EXPECT_DOUBLE_EQ(s.missionStartDate, at(2024, 1, 1, 12, 0));
    EXPECT_TRUE(s.twentyFourHourMode);
    EXPECT_TRUE(s.ongoingMission);
    EXPECT_TRUE(s.rolloverEnabled);
    EXPECT_TRUE(s.conversion12Bit);
    EXPECT_EQ(s.sampleRate, 300);
    // Register 0x212 set to 0x02 gives units 2, meaning seconds; the minutes case below gives 0.
    EXPECT_EQ(s.sampleRateUnits, 2);
    EXPECT_EQ(s.missionCount, 4095);
    EXPECT_EQ(s.deviceCount, 2000000);
    // 4095 stays below this configuration's 4096-sample two-byte capacity, so no rollover is
    // reported.
    EXPECT_FALSE(s.rolloverOccurred);
    EXPECT_EQ(s.missionDelay, 65537);
    EXPECT_EQ(s.highThreshold, 0x9B);
    EXPECT_EQ(s.lowThreshold, 0x50);
    // forceTemperature holds the high conversion byte 0xA4 alone.
    EXPECT_EQ(s.forceTemperature, 0xA4);
    // 11-bit: the high byte's 8 bits and the low byte's top three.
    EXPECT_EQ(s.lastTemperature, 0xA4 * 8 + 7);

    r[0x215] = 0x02 | 0x10; // waiting for a temperature alarm
    r[0x213] = 0x00;        // 8-bit samples
    r[0x212] = 0x00;        // minutes
    images = r.images(FamilyDS1922);
    decodeRegisters(*images);
    // Status bit 0x10 replaces the delay 65537 with -1.
    EXPECT_EQ(images->ds1922.missionDelay, -1);
    // In 8-bit mode only the high byte is kept, giving 164.
    EXPECT_EQ(images->ds1922.lastTemperature, 0xA4);
    EXPECT_EQ(images->ds1922.sampleRateUnits, 0);
    EXPECT_FALSE(images->ds1922.rolloverEnabled);
}

TEST(DS1922Registers, RolloverOccursAtTheModelsCapacity) {
    struct Case {
        uint8_t configuration, control;
        int samples;
        bool occurred;
    } cases[] = {
        {0x40, 0x04, 4095, false}, {0x40, 0x04, 4096, true},  {0x40, 0x00, 8191, false},
        {0x40, 0x00, 8192, true},  {0x20, 0x04, 2047, false}, {0x20, 0x04, 2048, true},
        {0x20, 0x00, 4095, false}, {0x20, 0x00, 4096, true},
    };
    // Under configuration 0x40, the capacity is 8192 one-byte or 4096 two-byte samples; under 0x20
    // it is 4096 or 2048. Control bit 0x04 halves it. Rollover is reported once the mission count
    // reaches the capacity.
    for (const auto& c : cases) {
        Pages r = ds1922Pages(c.configuration);
        r[0x213] = c.control;
        // The mission count is written little-endian over 0x220 to 0x222.
        r.set(0x220, {uint8_t(c.samples), uint8_t(c.samples >> 8), 0});
        auto images = r.images(FamilyDS1922);
        decodeRegisters(*images);
        EXPECT_EQ(images->ds1922.rolloverOccurred, c.occurred)
            << int(c.configuration) << " " << c.samples;
    }
}

TEST(DecodedStatus, SummaryOfTheImageInUse) {
    auto images = std::make_unique<ThermochronImages>();
    // A default image names no family, so the summary reports family 0.
    EXPECT_EQ(summarizeStatus(*images).family, 0);

    images->familyCode = FamilyDS1921;
    auto& s = images->ds1921;
    s.highThreshold = 150;
    s.lowThreshold = 50;
    s.timeAlarmSetting.fill('A'); // a file without the terminator
    DecodedStatus d = summarizeStatus(*images);
    EXPECT_EQ(d.highThreshold, 150);
    EXPECT_EQ(d.lowThreshold, 50);
    // With no terminator in the field, the text takes all 18 bytes of timeAlarmSetting.
    EXPECT_EQ(d.clockAlarmText, std::string(18, 'A'));

    images->familyCode = FamilyDS1922;
    images->ds1922.sampleRateUnits = 2;
    images->ds1922.highThreshold = 140;
    images->ds1922.lowThreshold = 40;
    d = summarizeStatus(*images);
    // Units 2 mark a rate in seconds, as register value 0x02 did in the DS1922 decode test.
    EXPECT_TRUE(d.sampleRateSeconds);
    EXPECT_EQ(d.highThreshold, 140);
    EXPECT_EQ(d.lowThreshold, 40);
}

TEST(CollectorMoves, DecodeTheRegistersTheCollectorKept) {
    ResultsFile file;
    // Installing decodeRegisters is what turns the loaded register bytes into the status fields
    // checked below.
    file.setRegisterDecoder(decodeRegisters);

    // DS1921: the histogram arrives as the live download stores it.
    auto small = ResultsFileBuilder::forModel(model::DS1921G, ResultsLayout::Harvex);
    small.device(0x20D, {15})
        .device(0x21A, {0x10, 0x27, 0x00})
        .device(0x20B, {60})
        .device(0x20C, {90});
    // Bins are 16-bit, and 0x1234 checks that both bytes land in the same bin.
    const uint16_t bins[] = {0, 7, 0x1234, 0};
    small.histogram(bins);
    auto images = std::make_unique<ThermochronImages>();
    ASSERT_TRUE(file.loadBytes(small.bytes(), *images).loaded());
    EXPECT_EQ(images->familyCode, FamilyDS1921);
    EXPECT_EQ(images->ds1921.missionCount, 10000);
    // After loading, lastMissionCount equals missionCount.
    EXPECT_EQ(images->ds1921.lastMissionCount, 10000);
    EXPECT_EQ(images->ds1921.sampleRate, 15);
    EXPECT_EQ(images->ds1921.lowThreshold, 60);
    EXPECT_EQ(images->ds1921.highThreshold, 90);
    EXPECT_EQ(images->ds1921.histogram[1], 7);
    EXPECT_EQ(images->ds1921.histogram[2], 0x1234);

    auto big = ResultsFileBuilder::forModel(model::DS1923, ResultsLayout::HarvexBig);
    big.device(0x206, {44, 1})
        .device(0x220, {0x34, 0x12, 0x00})
        .device(0x208, {70})
        .device(0x209, {120});
    // The same ResultsFile and image are reused, and the second load switches the family and fills
    // the DS1922 fields.
    ASSERT_TRUE(file.loadBytes(big.bytes(), *images).loaded());
    EXPECT_EQ(images->familyCode, FamilyDS1922);
    EXPECT_EQ(images->ds1922.sampleRate, 300);
    EXPECT_EQ(images->ds1922.missionCount, 0x1234);
    EXPECT_EQ(images->ds1922.lastMissionCount, 0x1234);
    EXPECT_EQ(images->ds1922.lowThreshold, 70);
    EXPECT_EQ(images->ds1922.highThreshold, 120);
    // getType recognises the DS1923 model in the loaded image.
    EXPECT_EQ(getType(*images), model::DS1923);
}

TEST(OffsetBlock, ReadsAndWritesTheStoredOffset) {
    struct Case {
        uint8_t hi, lo;
        double offset;
    } cases[] = {{0x01, 0x13, 2.0}, {0x00, 0xEB, -2.0}, {0x00, 0xFF, 0.0}, {0x01, 0x02, 0.3}};
    // Each case stores code = offset × 10 + 255 in two bytes, high byte first. For example, 0x0113
    // = 275 gives 2.0, 0x00EB = 235 gives -2.0, 0x00FF = 255 gives 0 and 0x0102 = 258 gives 0.3.
    for (const auto& c : cases) {
        const uint8_t page[32] = {0x1A, 0x09, 0x45, c.hi, c.lo};
        ASSERT_TRUE(readOffsetBlock(page));
        EXPECT_DOUBLE_EQ(*readOffsetBlock(page), c.offset);
        const auto written = makeOffsetBlock(c.offset);
        EXPECT_EQ(written[3], c.hi);
        EXPECT_EQ(written[4], c.lo);
    }
    // Every offset the spin box offers survives the trip (a truncated code would turn -0.3
    // into -0.4).
    for (int tenths = -20; tenths <= 20; ++tenths) {
        const double offset = tenths * 0.1;
        EXPECT_NEAR(*readOffsetBlock(makeOffsetBlock(offset)), offset, 1e-9) << tenths;
    }
    // Only the first byte differs from a valid block (0x22 instead of 0x1A), and that is enough to
    // reject it.
    const uint8_t table[32] = {0x22, 0x09, 0x45, 0x01, 0x13};
    EXPECT_FALSE(readOffsetBlock(table));
    // Four bytes cannot hold the code's low byte at index 4, so no offset is read.
    const uint8_t shortPage[4] = {0x1A, 0x09, 0x45, 0x01};
    EXPECT_FALSE(readOffsetBlock(shortPage));
}

TEST(FamilyDecoder, EachFamilyHasOneAndUnknownFamiliesNone) {
    for (const int family : {FamilyDS1921, FamilyDS1922}) {
        const FamilyDecoder* decoder = findFamilyDecoder(family);
        ASSERT_NE(decoder, nullptr) << family;
        EXPECT_EQ(decoder->familyCode(), family);
        // familyDecoder returns the very object the lookup found, checked by address.
        EXPECT_EQ(&familyDecoder(family), decoder);
    }
    // Family 0x10 has no decoder, so the lookup returns null.
    EXPECT_EQ(findFamilyDecoder(0x10), nullptr);
    // An image that names no family yet is read as a DS1921, as the engine assumes.
    EXPECT_EQ(familyDecoder(0).familyCode(), FamilyDS1921);
    ThermochronImages unknown;
    unknown.familyCode = 0x10;
    unknown.ds1921.rom[0] = 0x10;
    // A family with no decoder gives family 0 in the summary and type 0, even when the ROM byte
    // matches.
    EXPECT_EQ(summarizeStatus(unknown).family, 0);
    EXPECT_EQ(getType(unknown), 0);
}

} // namespace
} // namespace fw
