// Log, histogram and alarm decoding: ring order after rollover, sample sizes and DS1923
// layouts, the user calibration table, humidity compensation, and untrusted images.

#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "thermochron/calibration_table.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"
#include "thermochron/results_file.h"
#include "thermochron/status_decoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace fw {
namespace {

using test::ResultsFileBuilder;

// Date values count days, so a 10-minute sample step is 10/1440 and a 30-second step is 30/86400.
const DeviceDateTime Start = 45000.25; // 15/03/2023 06:00

// One decode's output: the images read from the builder, the record filled by decodeLog and the
// report that decodeLog returns.
struct Decoded {
    std::unique_ptr<ThermochronImages> images;
    std::unique_ptr<ResultsRecord> record = std::make_unique<ResultsRecord>();
    LogDecodeReport report;
};

Decoded decode(const ResultsFileBuilder& builder, ThermochronOptions options = {}) {
    Decoded d;
    // Unchecked: the decoding must also bear values no file that loads can hold.
    d.images = std::make_unique<ThermochronImages>(builder.load(false));
    // getType picks the model code from the images. The record is filled in place, and the report
    // is kept so that flags such as secondsSampleRate can be checked.
    d.report = decodeLog(*d.images, getType(*d.images), 0, options, *d.record);
    return d;
}

// A DS1921 whose log byte p holds p mod 251 (so positions are told apart over 251 bytes).
ResultsFileBuilder ds1921(int samples, bool rollover) {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    std::vector<uint8_t> log(2048);
    for (int p = 0; p < 2048; ++p)
        log[p] = uint8_t(p % 251);
    b.log(log);
    auto& s = b.state();
    // Both counts are set to the same sample total, so the decoder sees one mission that took
    // every sample.
    s.lastMissionCount = samples;
    s.missionCount = samples;
    s.rolloverEnabled = rollover;
    s.missionStartDate = Start;
    s.sampleRate = 10;
    // Raw threshold counts, checked to be copied unchanged into the record's mission.
    s.highThreshold = 120;
    s.lowThreshold = 60;
    return b;
}

// The DS1921 log holds 2048 bytes. After rollover the oldest reading is at position samples mod
// 2048, and the first sample number is samples - 2048. For example, 3000 samples give startOffset
// 952 and first position 952, while 6144 give 4096 and 0. Without rollover the first 2048 are kept
// from position 0, and a negative count gives no entries.
TEST(LogRing, DS1921ReadingsInTimeOrder) {
    struct Case {
        int samples;
        bool rollover;
        int entries, startOffset, firstPosition;
    } cases[] = {
        {0, true, 0, 0, 0},          {10, true, 10, 0, 0},         {2048, true, 2048, 0, 0},
        {2049, true, 2048, 1, 1},    {3000, true, 2048, 952, 952}, {3000, false, 2048, 0, 0},
        {6144, true, 2048, 4096, 0}, {6145, true, 2048, 4097, 1},  {-5, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto d = decode(ds1921(c.samples, c.rollover));
        const auto& r = *d.record;
        ASSERT_EQ(r.entries, c.entries) << c.samples;
        EXPECT_EQ(r.readingCount, c.entries);
        EXPECT_EQ(r.itemLog.numberReadings, c.entries);
        EXPECT_EQ(r.itemLog.startOffset, c.startOffset) << c.samples;
        for (int i = 0; i < c.entries; ++i) {
            // Reading i comes from ring position (first + i) mod 2048 and keeps its mission sample
            // number. Its time is Start plus rate * sample number in minutes.
            const int p = (c.firstPosition + i) % 2048;
            ASSERT_EQ(r.readings[i].count, p % 251) << c.samples << " reading " << i;
            ASSERT_EQ(r.itemLog.readings[i], p % 251);
            ASSERT_EQ(r.readings[i].sampleNumber, c.startOffset + i);
            ASSERT_NEAR(r.readings[i].time, Start + 10.0 * (c.startOffset + i) / 1440, 1e-9);
        }
        // itemLog.readings ends with a zero entry just past the last reading.
        EXPECT_EQ(r.itemLog.readings[c.entries], 0);
        EXPECT_EQ(r.mission.highThreshold, 120);
        EXPECT_EQ(r.mission.lowThreshold, 60);
        // rolloverOccurred follows samples > 2048 even when rollover is disabled. The 3000-sample
        // case without rollover still expects true.
        EXPECT_EQ(r.mission.rolloverOccurred, c.samples > 2048);
    }
}

TEST(LogRing, DS1921ValuesInTheDisplayUnit) {
    ThermochronOptions options;
    auto b = ds1921(3, false);
    b.log({0, 81, 250});
    // DS1921 counts convert as count * 0.5 - 40 °C: count 81 gives 0.5 °C, and in Fahrenheit 32.9.
    // Raw keeps the count itself.
    for (auto [format, expected] :
         {std::pair{TempFormat::Celsius, std::array{-40.0, 0.5, 85.0}},
          std::pair{TempFormat::Fahrenheit, std::array{-40.0, 32.9, 185.0}},
          std::pair{TempFormat::Raw, std::array{0.0, 81.0, 250.0}}}) {
        options.tempFormat = format;
        auto d = decode(b, options);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(d.record->readings[i].value, expected[i], 1e-9);
        EXPECT_EQ(d.record->format, format);
    }
}

// A DS1922L: two-byte samples hold sample k as k mod 2048; one-byte samples k mod 256.
ResultsFileBuilder ds1922(int samples, bool rollover, bool twoByte) {
    auto b = ResultsFileBuilder::forModel(model::DS1922L);
    std::vector<uint8_t> log(8192);
    // In two-byte samples the first byte holds the top eight bits of an 11-bit count and the next
    // byte its low three bits in bits 7-5. Setting bits 4-0 checks that the decoder ignores them.
    for (int k = 0; k < (twoByte ? 4096 : 8192); ++k) {
        if (twoByte) {
            log[2 * k] = uint8_t((k % 2048) >> 3);
            log[2 * k + 1] = uint8_t((k % 8) << 5 | 0x1F); // low bits below the sample ignored
        } else {
            log[k] = uint8_t(k);
        }
    }
    // Bit 2 of the control byte at 0x213 selects two-byte temperature samples, which halves the
    // capacity from 8192 to 4096.
    b.log(log).device(0x213, {uint8_t(twoByte ? 0x04 : 0x00)});
    auto& s = b.big();
    s.missionCount = samples;
    s.rolloverEnabled = rollover;
    s.missionStartDate = Start;
    s.sampleRate = 30;
    s.highThreshold = 140;
    s.lowThreshold = 90;
    return b;
}

// Same ring rule as the DS1921 with capacity 4096 or 8192. For example, 20000 one-byte samples
// give startOffset 20000 - 8192 = 11808 and first position 20000 mod 8192 = 3616. Two-byte counts
// are 11-bit, hence k mod 2048.
TEST(LogRing, DS1922SampleSizes) {
    struct Case {
        bool twoByte;
        int samples;
        bool rollover;
        int entries, startOffset, firstPosition;
    } cases[] = {
        {true, 5000, true, 4096, 904, 904}, {true, 4096, true, 4096, 0, 0},
        {true, 4097, true, 4096, 1, 1},     {true, 12288, true, 4096, 8192, 0},
        {true, 5000, false, 4096, 0, 0},    {false, 8192, true, 8192, 0, 0},
        {false, 8193, true, 8192, 1, 1},    {false, 20000, true, 8192, 11808, 3616},
        {false, 100, true, 100, 0, 0},
    };
    for (const auto& c : cases) {
        auto d = decode(ds1922(c.samples, c.rollover, c.twoByte));
        const auto& r = *d.record;
        const int capacity = c.twoByte ? 4096 : 8192;
        ASSERT_EQ(r.entries, c.entries) << c.samples;
        EXPECT_EQ(r.itemLog.startOffset, c.startOffset) << c.samples;
        EXPECT_EQ(r.tcHighRes, c.twoByte);
        EXPECT_EQ(r.mission.capacity, capacity);
        EXPECT_EQ(r.mission.highThreshold, 140);
        EXPECT_EQ(r.mission.lowThreshold, 90);
        for (int i = 0; i < c.entries; ++i) {
            const int k = (c.firstPosition + i) % capacity;
            ASSERT_EQ(r.readings[i].count, c.twoByte ? k % 2048 : k % 256) << c.samples << " " << i;
            ASSERT_NEAR(r.readings[i].time, Start + 30.0 * (c.startOffset + i) / 1440, 1e-9);
        }
    }
}

TEST(LogRing, DS1922SecondsAndConversion) {
    auto b = ds1922(2, false, true);
    // Seconds are used only when the format byte is '1' and the units value is 2. The second
    // reading is then 30 seconds after Start, not 30 minutes.
    b.big().format = '1';
    b.big().sampleRateUnits = 2;
    b.log({164, 0, 164, 0x80}); // 1312 = 41 °C, 1316 = 41.25 °C
    auto d = decode(b);
    EXPECT_TRUE(d.report.secondsSampleRate);
    EXPECT_NEAR(d.record->readings[1].time, Start + 30.0 / 86400, 1e-9);
    EXPECT_DOUBLE_EQ(d.record->readings[0].value, 41);
    EXPECT_DOUBLE_EQ(d.record->readings[1].value, 41.25);

    // Minutes unless the registers were decoded ("1") and say seconds.
    b.big().format = 0;
    EXPECT_FALSE(decode(b).report.secondsSampleRate);
}

// A configuration byte of no known model gives type 0. The DS1922 log is decoded all the same, and
// the stale DS1921 fields planted in the images are not read.
TEST(LogRing, UnknownDS1922ModelDecodesItsOwnLog) {
    auto b = ds1922(3, false, false);
    b.device(0x226, {0x00}); // configuration byte of no known model: code 0
    b.log({7, 8, 9});
    Decoded d;
    d.images = std::make_unique<ThermochronImages>(b.load());
    d.images->ds1921.lastMissionCount = 2048; // a DS1921 seen before
    d.images->ds1921.tempLog.fill(0xAA);
    ASSERT_EQ(getType(*d.images), 0);
    decodeLog(*d.images, 0, 0, {}, *d.record);
    ASSERT_EQ(d.record->readingCount, 3);
    EXPECT_EQ(d.record->readings[2].count, 9);
    // The family comes from the image that was decoded, not from the leftover DS1921 counts.
    EXPECT_EQ(d.record->mission.family, FamilyDS1922);
}

// The DS1923 log holds 8192 bytes, shared between the logs the control byte enables. Their
// capacities are equal, and the humidity log starts after the temperature log. For example, 0x07
// (both on, two-byte temperature) gives 2560 entries each: temperature fills 5120 bytes, so
// humidity starts at 5120 and ends at 7680. With 0x0B, one-byte temperature ends at 2560.
TEST(DS1923Layout, CapacitiesAndHumidityPlacement) {
    struct Case {
        uint8_t control; // bit 0 temperature, bit 1 humidity, bit 2/3 two-byte T/H
        int tCapacity, hCapacity, hOffset;
    } cases[] = {
        {0x00, 0, 0, 0},          {0x01, 8192, 0, 0},       {0x05, 4096, 0, 0},
        {0x02, 0, 8192, 0},       {0x0A, 0, 4096, 0},       {0x03, 4096, 4096, 4096},
        {0x07, 2560, 2560, 5120}, {0x0B, 2560, 2560, 2560}, {0x0F, 2048, 2048, 4096},
    };
    for (const auto& c : cases) {
        const auto layout = largeLogLayout(model::DS1923, c.control);
        EXPECT_EQ(layout.temperatureCapacity, c.tCapacity) << int(c.control);
        EXPECT_EQ(layout.humidityCapacity, c.hCapacity) << int(c.control);
        EXPECT_EQ(layout.humidityOffset, c.hOffset) << int(c.control);

        // A full mission that wrapped by one sample: reading 0 comes from position 1 of
        // each log, the last reading from position 0.
        const bool hTwo = c.control & 0x08, tTwo = c.control & 0x04;
        std::vector<uint8_t> log(8192);
        const int tCap = c.tCapacity, hCap = c.hCapacity;
        for (int k = 0; k < tCap; ++k) {
            if (tTwo) {
                // Two-byte temperature keeps 11 bits, as in the DS1922 builder. Two-byte humidity
                // keeps 12 bits, split 8 + 4, hence the masks of 2048 and 4096 below.
                log[2 * k] = uint8_t(k >> 3);
                log[2 * k + 1] = uint8_t((k & 7) << 5);
            } else {
                log[k] = uint8_t(k);
            }
        }
        for (int k = 0; k < hCap; ++k) {
            if (hTwo) {
                log[c.hOffset + 2 * k] = uint8_t(k >> 4);
                log[c.hOffset + 2 * k + 1] = uint8_t((k & 15) << 4);
            } else {
                log[c.hOffset + k] = uint8_t(k);
            }
        }
        auto b = ResultsFileBuilder::forModel(model::DS1923);
        b.log(log).device(0x213, {c.control});
        const int capacity = std::max(tCap, hCap);
        // One sample past capacity with rollover enabled makes each enabled log wrap by exactly
        // one position.
        b.big().missionCount = capacity + 1;
        b.big().rolloverEnabled = true;
        b.big().sampleRate = 1;
        b.big().missionStartDate = Start;
        auto d = decode(b);
        const auto& r = *d.record;
        // readingCount is the larger of the two capacities, while entries and humidityEntries
        // count each log on its own.
        ASSERT_EQ(r.readingCount, capacity) << int(c.control);
        EXPECT_EQ(r.entries, tCap);
        EXPECT_EQ(r.hasHumidity, hCap > 0);
        EXPECT_EQ(r.humidityEntries, hCap);
        EXPECT_EQ(r.temperatureLogged, tCap > 0);
        // Control 0x00 enables no log, so there are no rows to check.
        if (capacity == 0) continue;
        const auto tMask = [](int k, bool two) { return two ? k % 2048 : k % 256; };
        const auto hMask = [](int k, bool two) { return two ? k % 4096 : k % 256; };
        if (tCap > 0) {
            EXPECT_EQ(r.readings[0].count, tMask(1, tTwo)) << int(c.control);
            EXPECT_EQ(r.readings[tCap - 1].count, 0) << int(c.control);
            EXPECT_EQ(r.readings[tCap / 2].count, tMask(tCap / 2 + 1, tTwo)) << int(c.control);
        }
        if (hCap > 0) {
            EXPECT_EQ(r.readings[0].humidityCount, hMask(1, hTwo)) << int(c.control);
            EXPECT_EQ(r.readings[hCap - 1].humidityCount, 0) << int(c.control);
            EXPECT_EQ(r.readings[hCap / 2].humidityCount, hMask(hCap / 2 + 1, hTwo))
                << int(c.control);
            EXPECT_EQ(r.humidityHighRes, hTwo);
            // Rows of a humidity-only mission still carry their sample numbers and times.
            EXPECT_EQ(r.readings[hCap - 1].sampleNumber, hCap);
            EXPECT_NEAR(r.readings[hCap - 1].time, Start + double(hCap) / 1440, 1e-9);
        }
    }
}

// applyCalibration draws a line between neighbouring (count, correction) pairs, extends the end
// segments beyond the pairs, and adds the rounded correction to the count. For example, with the
// two pairs, 250 gets 3 - 4 * 1.5 = -3, giving 247. With three pairs, 200 extends the last segment
// to -8, giving 192. A single pair adds its correction everywhere, and no pairs leave the count
// unchanged. Two pairs at the same count add the second correction on both sides.
TEST(CalibrationTable, InterpolatesBetweenAndBeyondThePairs) {
    const CalibrationPair two[] = {{100, 3}, {200, -1}};
    const CalibrationPair three[] = {{50, 2}, {100, 0}, {150, -4}};
    const CalibrationPair one[] = {{120, 2}};
    const CalibrationPair same[] = {{100, 2}, {100, 5}};
    struct Case {
        std::span<const CalibrationPair> pairs;
        int count, expected;
    } cases[] = {
        {two, 150, 151},   {two, 100, 103},   {two, 250, 247},  {two, 50, 55},
        {two, 200, 199},   {two, 125, 127}, // -0.25 + 2.25
        {two, 175, 175},                    // -0.75 + 0.75
        {three, 75, 76},   {three, 125, 123}, {three, 50, 52},  {three, 0, 4},
        {three, 200, 192}, {one, 0, 2},       {one, 255, 257},  {{}, 77, 77},
        {same, 100, 105},  {same, 90, 95},    {same, 110, 115},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyCalibration(c.count, c.pairs), c.expected) << c.count;
    // Corrections of exactly one half go to the even neighbour.
    const CalibrationPair halves[] = {{100, 0}, {180, 1}};
    // 140 is halfway along a slope of 1/80, so its correction is +0.5, which rounds to even 0. 220
    // gets +1.5, which rounds to 2.
    EXPECT_EQ(applyCalibration(140, halves), 140); // +0.5 -> 0
    EXPECT_EQ(applyCalibration(220, halves), 222); // +1.5 -> 2
}

TEST(CalibrationTable, ReadsSortsAndChecks) {
    // Pairs written out of order come back ascending; every one of the seven used.
    const CalibrationPair pairs[] = {{200, -1}, {30, 5},  {100, 3}, {250, 0},
                                     {10, 1},   {150, 2}, {90, -3}};
    // makeCalibrationTable writes the pairs to a page in the order given. The reader returns all
    // seven sorted by count, and marks the unused slot with count -1.
    auto page = makeCalibrationTable(pairs);
    auto table = readCalibrationTable(page, FamilyDS1921);
    ASSERT_TRUE(table.usable());
    ASSERT_EQ(table.used, 7);
    for (int k = 1; k < 7; ++k)
        EXPECT_LT(table.pairs[k - 1].count, table.pairs[k].count);
    EXPECT_EQ(table.pairs[0], (CalibrationPair{10, 1}));
    EXPECT_EQ(table.pairs[7].count, -1);

    // Flipping one bit of byte 15 makes the table present but corrupt. None of its pairs are used,
    // and every slot is reset to -1.
    page[15] ^= 1;
    table = readCalibrationTable(page, FamilyDS1921);
    EXPECT_TRUE(table.present);
    EXPECT_TRUE(table.corrupt);
    EXPECT_EQ(table.used, 0);
    EXPECT_EQ(table.pairs[0].count, -1);

    // DS1922/DS1923: a pair is used when its offset byte is set (count 0 allowed).
    const CalibrationPair zeroCount[] = {{0, 4}};
    // For the DS1922 family a pair with count 0 still counts as used; the DS1921 reading of the
    // same page is corrupt.
    table = readCalibrationTable(makeCalibrationTable(zeroCount), FamilyDS1922);
    EXPECT_EQ(table.used, 1);
    table = readCalibrationTable(makeCalibrationTable(zeroCount), FamilyDS1921);
    EXPECT_TRUE(table.corrupt); // the reader skips the pair the writer summed
}

TEST(CalibrationTable, CorrectsDS1921ReadingsOnly) {
    const CalibrationPair pairs[] = {{100, 3}, {200, -1}};
    // The same two pairs as the interpolation cases, placed on user page 14. The four logged
    // counts come back corrected to the values worked out there.
    auto b = ds1921(4, false);
    b.log({150, 100, 250, 50});
    b.userPage(14, makeCalibrationTable(pairs));
    auto d = decode(b);
    EXPECT_TRUE(d.record->calibrationTableApplied);
    const int expected[] = {151, 103, 247, 55};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.record->readings[i].count, expected[i]);
    // The value is computed from the corrected count, not the raw 150.
    EXPECT_DOUBLE_EQ(d.record->readings[0].value, 151 * 0.5 - 40);

    auto page = makeCalibrationTable(pairs);
    // A corrupt table is not applied, so the raw count remains.
    page[15] ^= 0x80;
    b.userPage(14, page);
    d = decode(b);
    EXPECT_TRUE(d.record->calibrationTableCorrupt);
    EXPECT_FALSE(d.record->calibrationTableApplied);
    EXPECT_EQ(d.record->readings[0].count, 150);

    // The DS1922 reads the table but does not apply it.
    auto big = ds1922(1, false, false);
    big.log({150}).userPage(14, makeCalibrationTable(pairs));
    d = decode(big);
    EXPECT_TRUE(d.record->calibrationTablePresent);
    EXPECT_FALSE(d.record->calibrationTableApplied);
    EXPECT_EQ(d.record->readings[0].count, 150);
}

TEST(LogFactoryCalibration, ComputedOnlyWhenAskedAndNoOffsetAllowed) {
    auto b = ds1922(1, false, false);
    b.log({164});
    // Reference points 1 °C off at 20 °C and 40 °C (pairs are H/2 + L/512 - 41).
    b.device(0x240, {122, 0, 124, 0, 162, 0, 164, 0});
    struct Case {
        bool calibrate, offsetAllowed, applied;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const auto& c : cases) {
        ThermochronOptions options;
        options.calibrate = c.calibrate;
        options.offsetAllowed = c.offsetAllowed;
        auto d = decode(b, options);
        EXPECT_EQ(d.record->factoryCalibrationApplied, c.applied);
        EXPECT_EQ(d.images->tempB != 0 || d.images->tempC != 0, c.applied);
        if (c.applied)
            EXPECT_NE(d.record->readings[0].value, 41.0);
        else
            EXPECT_DOUBLE_EQ(d.record->readings[0].value, 41.0);
    }
}

// Each case's expected value is the formula written next to it: 25 °C is the neutral point, 15 °C
// and below use the cold branch, and warmer readings use the warm branch.
TEST(HumidityCompensation, TemperatureCorrection) {
    struct Case {
        double rh, celsius, expected;
    } cases[] = {
        {50, 25, 50},             // no correction at 25 °C
        {50, 5, 1.4478 / 0.0309}, // cold branch (T <= 15)
        {50, 15, (-0.035 + 1.535 - 0.0043) / (0.0307 + 0.0005 - 0.0002)},
        {50, 35, 1.5657 / 0.0306}, // warm branch
    };
    for (const auto& c : cases) {
        HumidityCompensation comp;
        EXPECT_NEAR(comp.apply(c.rh, c.celsius, Start), c.expected, 1e-9) << c.celsius;
    }
}

// While humidity stays above 70 %RH, each counted hour adds a term 0.0156 * rh * 2.54^(-3.502 * n)
// to the amount subtracted. The expectations show no terms at 0.4 h, one at 1.0 and 1.4 h, and
// three at 2.6 h after the stretch started. HumidityCompensation keeps this state between calls,
// so calls must come in time order.
TEST(HumidityCompensation, SaturationDriftGrowsEveryWholeHourAbove70) {
    HumidityCompensation comp;
    const double term1 = 0.0156 * 80 * std::pow(2.54, -3.502);
    const double term2 = 0.0156 * 80 * std::pow(2.54, -7.004);
    const double term3 = 0.0156 * 80 * std::pow(2.54, -10.506);
    const double hour = 1.0 / 24;
    EXPECT_DOUBLE_EQ(comp.apply(80, 25, Start), 80);              // start of the stretch
    EXPECT_DOUBLE_EQ(comp.apply(80, 25, Start + 0.4 * hour), 80); // no whole hour yet
    EXPECT_NEAR(comp.apply(80, 25, Start + hour), 80 - term1, 1e-12);
    EXPECT_NEAR(comp.apply(80, 25, Start + 1.4 * hour), 80 - term1, 1e-12); // still hour 1
    EXPECT_NEAR(comp.apply(80, 25, Start + 2.6 * hour), 80 - term1 - term2 - term3, 1e-12);
    // Back below 70 %RH: the drift is gone, and a new stretch starts from zero.
    EXPECT_DOUBLE_EQ(comp.apply(60, 25, Start + 4 * hour), 60);
    EXPECT_DOUBLE_EQ(comp.apply(80, 25, Start + 5 * hour), 80);
    EXPECT_NEAR(comp.apply(80, 25, Start + 6 * hour), 80 - term1, 1e-12);
    // A term that cannot be computed (temperature -75 °C divides by zero) is skipped.
    HumidityCompensation broken;
    broken.apply(80, -75, Start);
    const double rh = broken.apply(80, -75, Start + 2 * hour);
    // Either a finite or a NaN result is accepted here; what is checked is that each of the two
    // calls counts one failed term.
    EXPECT_TRUE(std::isfinite(rh) || std::isnan(rh));
    EXPECT_EQ(broken.failedTerms(), 2);
}

TEST(HumidityCompensation, AppliedToDS1923ReadingsWhenCalibrating) {
    auto b = ResultsFileBuilder::forModel(model::DS1923);
    std::vector<uint8_t> log(8192);
    log[0] = 92;     // temperature 5 °C
    log[4096] = 120; // humidity count
    // Control 0x03 turns on both logs with one-byte samples, 4096 entries each, so humidity starts
    // at byte 4096.
    b.log(log).device(0x213, {0x03});
    b.big().missionCount = 1;
    b.big().missionStartDate = Start;
    // The expected raw humidity uses zero coefficients, matching a decode that does not calibrate.
    const double raw = humidityFromCount(120, false, 0, 0, 0);
    auto plain = decode(b);
    EXPECT_NEAR(plain.record->readings[0].humidity, raw, 1e-9);
    EXPECT_FALSE(plain.record->humidityCompensated);

    ThermochronOptions options;
    options.calibrate = true;
    options.tempFormat = TempFormat::Raw; // compensation uses °C whatever the display unit
    auto compensated = decode(b, options);
    HumidityCompensation comp;
    // The expected value recomputes the temperature and humidity from the coefficients the decode
    // left in the images, then runs them through a fresh compensator starting at Start.
    const double celsius = countToC(92, model::DS1923, 0, compensated.images->tempC,
                                    compensated.images->tempB, compensated.images->tempA, false);
    const double hum = humidityFromCount(120, false, compensated.images->humA,
                                         compensated.images->humB, compensated.images->humC);
    EXPECT_TRUE(compensated.record->humidityCompensated);
    EXPECT_NEAR(compensated.record->readings[0].humidity, comp.apply(hum, celsius, Start), 1e-9);
    EXPECT_NE(compensated.record->readings[0].humidity, raw);
}

// Bin 10 starts at count 40 (4 counts per bin), which is -20 °C, -4 °F or 40 raw. histogramValue
// turns 100 samples into 1000 minutes at the 10-minute rate. It gives 25 % of 400 and 33 of 300,
// the fraction being dropped, and 0 when the total is 0 rather than dividing.
TEST(Histogram, BinsValuesAndLabels) {
    auto b = ds1921(400, false);
    std::vector<uint16_t> bins(64);
    bins[10] = 100;
    bins[63] = 300;
    b.histogram(bins);
    auto images = std::make_unique<ThermochronImages>(b.load());
    auto record = std::make_unique<ResultsRecord>();
    decodeHistogram(*images, *record);
    EXPECT_TRUE(record->hasHistogram);
    EXPECT_EQ(record->histogram[10].count, 100);
    EXPECT_EQ(record->histogram[10].lowerEdgeCount, 40);
    EXPECT_EQ(record->histogram[0].count, 0);

    const auto& bin = record->histogram[10];
    EXPECT_EQ(histogramValue(bin, HistogramFormat::Count, 10, 400), 100);
    EXPECT_EQ(histogramValue(bin, HistogramFormat::Duration, 10, 400), 1000);
    EXPECT_EQ(histogramValue(bin, HistogramFormat::Percentage, 10, 400), 25);
    EXPECT_EQ(histogramValue(bin, HistogramFormat::Percentage, 10, 300), 33);
    EXPECT_EQ(histogramValue(bin, HistogramFormat::Percentage, 10, 0), 0);

    TempDisplay display;
    EXPECT_EQ(histogramLabel(bin, model::DS1921G, false, display), "-20");
    display.showUnits = 1;
    EXPECT_EQ(histogramLabel(bin, model::DS1921G, false, display), "-20\xC2\xB0"
                                                                   "C");
    display = TempDisplay{TempFormat::Fahrenheit, 0, "F"};
    EXPECT_EQ(histogramLabel(bin, model::DS1921G, false, display), "-4");
    display.format = TempFormat::Raw;
    EXPECT_EQ(histogramLabel(bin, model::DS1921G, false, display), "40");
}

// Each 4-byte entry at 0x0220 holds a 3-byte little-endian first sample and a length byte. Entries
// 0 to 11 are low alarms, and entry 12 onward are high ones. Entry 0 starts at sample 10, that is
// (10 - 1) * 10 = 90 minutes after Start, and its 3 samples end 20 minutes later. The length-0
// entry 5 is skipped, leaving three alarms in entry order.
TEST(Alarms, PeriodsInEntryOrder) {
    auto b = ds1921(400, false);
    b.device(0x0220, {0x0A, 0x00, 0x00, 0x03});          // low entry 0
    b.device(0x0220 + 4 * 5, {0x05, 0x00, 0x00, 0x00});  // low entry 5: empty
    b.device(0x0220 + 4 * 12, {0x01, 0x01, 0x00, 0x01}); // high entry 12: sample 257
    b.device(0x0220 + 4 * 23, {0xFF, 0xFF, 0xFF, 0xFF}); // high entry 23
    auto images = std::make_unique<ThermochronImages>(b.load());
    auto record = std::make_unique<ResultsRecord>();
    decodeAlarms(*images, *record);
    ASSERT_EQ(record->alarmCount, 3);
    const auto& low = record->alarms[0];
    EXPECT_EQ(low.direction, AlarmDirection::Low);
    EXPECT_NEAR(low.start, Start + 90.0 / 1440, 1e-9);
    EXPECT_NEAR(low.end, Start + 110.0 / 1440, 1e-9);
    const auto& high = record->alarms[1];
    EXPECT_EQ(high.direction, AlarmDirection::High);
    EXPECT_EQ(high.entry, 12);
    EXPECT_EQ(high.firstSample, 257);
    // Sample 257 starts 256 * 10 = 2560 minutes after Start, and with a length of 1 its end equals
    // its start.
    EXPECT_NEAR(high.start, Start + 2560.0 / 1440, 1e-9);
    EXPECT_DOUBLE_EQ(high.end, high.start);
    EXPECT_EQ(record->alarms[2].firstSample, 0xFFFFFF);
    EXPECT_EQ(record->alarms[2].length, 255);
}

// Images from results files are untrusted: whatever they hold decodes within bounds.
TEST(UntrustedImages, HostileFieldsDecodeWithinBounds) {
    // NaN and infinite start dates, zero, negative and extreme rates, and extreme sample counts
    // are run through a DS1921 and through a DS1923. The DS1923 has every control bit set, an
    // all-FF log and seconds units. The count must stay within 0 to MaxReadings, and each row must
    // still have a valid date, with calibration on as well.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double start;
        int rate, samples;
    } cases[] = {
        {nan, 10, 3000},
        {inf, 10, 100},
        {-inf, 10, 100},
        {1e300, 255, 2048},
        {Start, 0, 5000},
        {Start, -7, 10},
        {Start, INT32_MAX, INT32_MAX},
        {Start, 1, INT32_MIN},
    };
    ThermochronOptions options;
    options.calibrate = true;
    for (const auto& c : cases) {
        auto small = ds1921(c.samples, true);
        small.state().missionStartDate = c.start;
        small.state().sampleRate = c.rate;
        auto big = ResultsFileBuilder::forModel(model::DS1923);
        big.device(0x213, {0x1F});
        std::vector<uint8_t> log(8192, 0xFF);
        big.log(log);
        big.big().missionStartDate = c.start;
        big.big().sampleRate = c.rate;
        big.big().missionCount = c.samples;
        big.big().rolloverEnabled = true;
        big.big().format = '1';
        big.big().sampleRateUnits = 2;
        for (const auto* builder : {&small, &big}) {
            auto d = decode(*builder, options);
            const auto& r = *d.record;
            ASSERT_LE(r.readingCount, MaxReadings);
            ASSERT_GE(r.readingCount, 0);
            for (const auto& row : r.rows())
                ASSERT_TRUE(isValidDateTime(row.time)) << c.start << " " << c.rate;
        }
    }
}

} // namespace
} // namespace fw
