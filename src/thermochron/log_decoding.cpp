/*
 * Turns a logger's memory image into a ResultsRecord: timed readings with converted values, and
 * for the DS1921 the histogram and alarm periods. decodeLog clears the record, then chooses
 * decodeSmall for the DS1921 image or decodeLarge for the DS1922/DS1923 image. Both paths place
 * the ring buffer with ringPlacement, read the calibration table from user page 14, and time each
 * sample from the mission start. decodeLarge sizes the log with largeLogLayout. On the DS1923 it
 * adds humidity to the same rows through one HumidityCompensation whose drift state carries from
 * row to row, so rows are fed in time order.
 */
#include "thermochron/log_decoding.h"

#include "thermochron/calibration_table.h"
#include "thermochron/ds1922_registers.h"
#include "thermochron/models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace fw {

namespace {

// Date-times the rest of the program can show: 1 January 0001 to 31 December 9999
// 23:59:59. Anything else (not a number, out of range) is brought inside.
constexpr double EarliestTime = -693593.0;
constexpr double LatestTime = 2958465.0 + 86399.0 / 86400.0;

// NaN becomes 0 rather than a bound, because std::clamp would return NaN unchanged.
double clampTime(double t) {
    if (std::isnan(t)) return 0;
    return std::clamp(t, EarliestTime, LatestTime);
}

// User memory page 14 (device 0x01C0-0x01DF) of the image in use.
std::span<const uint8_t> page14(const ThermochronImages& images, bool large) {
    // Both ramPages arrays hold device address 0 at index 0, so they must reach 0x1E0 bytes.
    if (large) return std::span<const uint8_t>(images.ds1922.ramPages).subspan(0x1C0, 32);
    return std::span<const uint8_t>(images.ds1921.ramPages).subspan(0x1C0, 32);
}

void takeCalibrationTable(const ThermochronImages& images, bool large, int family,
                          ResultsRecord& record, CalibrationTable& table) {
    // The table's pairs and its present and corrupt flags are recorded even when the table is not
    // applied.
    table = readCalibrationTable(page14(images, large), family);
    record.offsets = table.pairs;
    record.calibrationTablePresent = table.present;
    record.calibrationTableCorrupt = table.corrupt;
}

// Times of readings: start + rate x sample number, in days.
struct Clock {
    double start = 0;
    double step = 0; // days per sample
    // Clamped, so a huge sample number or rate gives the last showable date-time instead of an
    // out-of-range value.
    double at(int64_t sampleNumber) const { return clampTime(start + step * double(sampleNumber)); }
};

// pow(2.54, -3.502 j) for j = 0..DriftHours; beyond that the terms are below what a double
// holds and add nothing.
constexpr int DriftHours = 400;
// The table is built once, on first use.
const std::array<double, DriftHours + 1>& driftFactors() {
    static const auto table = [] {
        std::array<double, DriftHours + 1> t{};
        for (int j = 0; j <= DriftHours; ++j)
            t[j] = std::pow(2.54, -3.502 * j);
        return t;
    }();
    return table;
}

void fillSummaryBase(ResultsRecord& record, int family, double start, int32_t rate, bool seconds,
                     bool rollover, int32_t high, int32_t low) {
    record.mission.family = family;
    // Only the start is clamped; the other fields are stored as given.
    record.mission.missionStart = clampTime(start);
    record.mission.sampleRate = rate;
    record.mission.sampleRateSeconds = seconds;
    record.mission.rolloverEnabled = rollover;
    record.mission.highThreshold = high;
    record.mission.lowThreshold = low;
}

void decodeSmall(ThermochronImages& images, int modelCode, double offsetC,
                 const ThermochronOptions& options, ResultsRecord& record) {
    const auto& s = images.ds1921;
    record.tcHighRes = false;

    CalibrationTable table;
    takeCalibrationTable(images, false, FamilyDS1921, record, table);
    // The table is applied only when it is usable and has at least one pair in use, and only the
    // first `used` pairs are passed.
    const bool applyTable = table.usable() && table.used > 0;
    record.calibrationTableApplied = applyTable;
    // Every count a DS1921 log byte can hold, corrected once.
    std::array<int32_t, 256> corrected;
    // Correcting all 256 possible bytes up front makes each sample a lookup.
    for (int c = 0; c < 256; ++c)
        corrected[c] =
            applyTable ? applyCalibration(c, std::span(table.pairs).first(table.used)) : c;

    constexpr int32_t capacity = 2048;
    // The placement uses lastMissionCount, the count recorded when the image was filled, not
    // missionCount.
    const RingPlacement ring = ringPlacement(s.lastMissionCount, capacity, s.rolloverEnabled);
    record.entries = ring.entries;
    record.itemLog.numberReadings = ring.entries;
    record.itemLog.startOffset = ring.startOffset;
    fillSummaryBase(record, FamilyDS1921, s.missionStartDate, s.sampleRate, false,
                    s.rolloverEnabled, s.highThreshold, s.lowThreshold);
    record.mission.missionCount = std::max(s.lastMissionCount, 0);
    record.mission.capacity = capacity;
    // Only more than 2048 samples means the log wrapped; exactly 2048 fills it.
    record.mission.rolloverOccurred = s.lastMissionCount > capacity;

    // The rate is in minutes: 10 minutes is 10/1440 ≈ 0.0069 days per sample.
    const Clock clock{clampTime(s.missionStartDate), double(s.sampleRate) / 1440.0};
    // A log byte has 256 values: convert each once.
    std::array<double, 256> value;
    for (int v = 0; v < 256; ++v)
        value[v] =
            tcCountToFloat(corrected[v], modelCode, offsetC, 0, 0, 0, false, options.tempFormat);
    for (int32_t i = 0; i < ring.entries; ++i) {
        // Reading i sits at slot startSlot + i, wrapped once. With startSlot 100, reading 1948 is
        // slot 0. When startSlot equals capacity (no wrap), reading i is slot i.
        int32_t p = i + ring.startSlot;
        if (p >= capacity) p -= capacity;
        const uint8_t raw = s.tempLog[p];
        const int32_t count = corrected[raw];
        record.itemLog.readings[i] = count;
        Reading& row = record.readings[i];
        // Sample numbers go on from startOffset, the number of overwritten samples, so times stay
        // right after a wrap.
        row.sampleNumber = ring.startOffset + i;
        row.time = clock.at(int64_t(ring.startOffset) + i);
        row.count = count;
        row.humidityCount = 0;
        row.value = value[raw];
        row.humidity = 0;
    }
    record.readingCount = ring.entries;
}

void decodeLarge(ThermochronImages& images, int modelCode, double offsetC,
                 const ThermochronOptions& options, ResultsRecord& record,
                 LogDecodeReport& report) {
    const auto& s = images.ds1922;

    CalibrationTable table; // read and checked; the DS1922/DS1923 readings do not use it
    takeCalibrationTable(images, true, FamilyDS1922, record, table);

    // Factory coefficients are computed only when calibrating with no offset allowed; otherwise
    // they are cleared before the conversions below read them.
    if (options.calibrate && !options.offsetAllowed) {
        calcCoefficients(images, modelCode);
        record.factoryCalibrationApplied = true;
    } else {
        clearCoefficients(images);
    }
    // The coefficients in use are recorded whichever branch ran.
    record.tempA = images.tempA;
    record.tempB = images.tempB;
    record.tempC = images.tempC;
    record.humA = images.humA;
    record.humB = images.humB;
    record.humC = images.humC;

    // The mission control byte is read from ramPages at its device address 0x213.
    const LargeLogLayout layout = largeLogLayout(modelCode, s.ramPages[ds1922::RegMissionControl]);
    const bool twoByte = layout.temperatureTwoByte;
    record.tcHighRes = twoByte;
    // A DS1923 mission with temperature logging off has capacity 0, and so no temperature rows.
    record.temperatureLogged = layout.temperatureCapacity > 0;

    const RingPlacement ring =
        ringPlacement(s.missionCount, layout.temperatureCapacity, s.rolloverEnabled);
    record.entries = ring.entries;
    record.itemLog.numberReadings = ring.entries;
    record.itemLog.startOffset = ring.startOffset;

    // A seconds rate needs both the format '1' mark and units value 2; otherwise the rate is in
    // minutes.
    report.secondsSampleRate = s.format == '1' && s.sampleRateUnits == 2;
    fillSummaryBase(record, FamilyDS1922, s.missionStartDate, s.sampleRate,
                    report.secondsSampleRate, s.rolloverEnabled, s.highThreshold, s.lowThreshold);
    record.mission.missionCount = std::max(s.missionCount, 0);
    record.mission.capacity = layout.temperatureCapacity;
    record.mission.rolloverOccurred = s.missionCount > layout.temperatureCapacity;

    // A rate of 30 is 30/86400 days per sample in seconds, or 30/1440 in minutes.
    const double unitsPerDay = report.secondsSampleRate ? 86400.0 : 1440.0;
    const double start = clampTime(s.missionStartDate);
    const Clock clock{start, double(s.sampleRate) / unitsPerDay};
    const auto& log = s.tempLog;
    const TempFormat format = options.tempFormat;
    const double a = images.tempA, b = images.tempB, c = images.tempC;
    // One-byte samples have 256 values: convert each once (two-byte samples one by one).
    std::array<double, 256> value8, celsius8;
    if (!twoByte)
        for (int v = 0; v < 256; ++v) {
            value8[v] = tcCountToFloat(v, modelCode, offsetC, c, b, a, false, format);
            celsius8[v] = countToC(v, modelCode, offsetC, c, b, a, false);
        }
    // Celsius for humidity compensation. Two-byte counts are converted on each call; one-byte
    // counts are looked up, masked to 8 bits.
    const auto celsiusOf = [&](int32_t count) {
        return twoByte ? countToC(count, modelCode, offsetC, c, b, a, true)
                       : celsius8[count & 0xFF];
    };

    for (int32_t i = 0; i < ring.entries; ++i) {
        int32_t p = i + ring.startSlot;
        if (p >= layout.temperatureCapacity) p -= layout.temperatureCapacity;
        // Two-byte samples keep the upper 8 bits in the first byte and the lower 3 at the top of
        // the second: 0x64, 0xE0 give 807.
        const int32_t count = twoByte ? log[2 * p] * 8 + log[2 * p + 1] / 32 : log[p];
        record.itemLog.readings[i] = count;
        Reading& row = record.readings[i];
        row.sampleNumber = ring.startOffset + i;
        row.time = clock.at(int64_t(ring.startOffset) + i);
        row.count = count;
        row.humidityCount = 0;
        row.value = twoByte ? tcCountToFloat(count, modelCode, offsetC, c, b, a, true, format)
                            : value8[count];
        row.humidity = 0;
    }
    record.readingCount = ring.entries;

    // No humidity logging: the record stays temperature-only.
    if (layout.humidityCapacity == 0) return;

    // DS1923 humidity: the same rows, a third value each.
    record.hasHumidity = true;
    record.humidityHighRes = layout.humidityTwoByte;
    // Humidity has its own ring, sized by its own capacity, over the same mission count.
    const RingPlacement hring =
        ringPlacement(s.missionCount, layout.humidityCapacity, s.rolloverEnabled);
    record.humidityEntries = hring.entries;
    record.humidityLog.numberReadings = hring.entries;
    record.humidityLog.startOffset = hring.startOffset;

    // Compensation needs each row's temperature, so it applies only when temperature is logged as
    // well.
    const bool compensate = options.calibrate && record.temperatureLogged;
    record.humidityCompensated = compensate;
    HumidityCompensation compensation;
    const int32_t h = layout.humidityOffset;
    const bool hTwoByte = layout.humidityTwoByte;
    std::array<double, 256> humidity8;
    if (!hTwoByte)
        for (int v = 0; v < 256; ++v)
            humidity8[v] = humidityFromCount(v, false, record.humA, record.humB, record.humC);
    for (int32_t i = 0; i < hring.entries; ++i) {
        int32_t p = i + hring.startSlot;
        if (p >= layout.humidityCapacity) p -= layout.humidityCapacity;
        // Humidity samples start at byte humidityOffset of tempLog. A two-byte sample takes 8 bits
        // from the first byte and 4 from the top of the second: 0x9C, 0x40 give 156*16 + 4 = 2500.
        const int32_t count = hTwoByte ? log[h + 2 * p] * 16 + log[h + 2 * p + 1] / 16 : log[h + p];
        record.humidityLog.readings[i] = count;
        Reading& row = record.readings[i];
        // Rows past the temperature rows occur only when humidity entries outnumber temperature
        // entries, as when temperature logging is off.
        if (i >= record.readingCount) {
            // A humidity-only mission: the rows exist for the humidity alone.
            row.sampleNumber = hring.startOffset + i;
            row.time = clock.at(int64_t(hring.startOffset) + i);
            row.count = 0;
            row.value = 0;
        }
        row.humidityCount = count;
        double rh = hTwoByte ? humidityFromCount(count, true, record.humA, record.humB, record.humC)
                             : humidity8[count];
        // Each row's temperature comes from its own count in the temperature log.
        if (compensate) rh = compensation.apply(rh, celsiusOf(row.count), row.time);
        row.humidity = rh;
    }
    // readingCount covers whichever log has more rows.
    record.readingCount = std::max(record.readingCount, hring.entries);
    // Drift terms skipped as not finite are passed back to the caller.
    report.failedDriftTerms = compensation.failedTerms();
}

} // namespace

// Suppose rollover is on and the count exceeds the capacity. The oldest kept sample is then in
// slot n mod capacity, and n - capacity samples were overwritten: n = 2100 with capacity 2048
// gives startSlot 52, startOffset 52 and 2048 entries. Otherwise startSlot is capacity and entries
// is min(n, capacity). Negative counts read as 0, and a capacity of 0 or less returns the default
// placement.
RingPlacement ringPlacement(int64_t samples, int32_t capacity, bool rollover) {
    RingPlacement ring;
    if (capacity <= 0) return ring;
    const int64_t n = std::max<int64_t>(samples, 0);
    ring.startSlot = capacity;
    if (rollover && n > capacity) {
        ring.startSlot = int32_t(n % capacity);
        ring.startOffset = int32_t(std::min<int64_t>(n - capacity, INT32_MAX));
    }
    ring.entries = int32_t(std::min<int64_t>(n, capacity));
    return ring;
}

// Control bits: 0x04 two-byte temperature (TLFS), 0x01 temperature on (ETL), 0x02 humidity on
// (EHL), 0x08 two-byte humidity (HLFS). Models without humidity read only 0x04.
LargeLogLayout largeLogLayout(int modelCode, uint8_t control) {
    LargeLogLayout layout;
    const bool tempTwoByte = control & 0x04;
    layout.temperatureTwoByte = tempTwoByte;
    if (!isHumidityModel(modelCode)) {
        layout.temperatureCapacity = tempTwoByte ? 4096 : 8192;
        return layout;
    }
    const bool tempOn = control & 0x01;
    const bool humOn = control & 0x02;
    const bool humTwoByte = control & 0x08;
    // When both logs are on they share the 8192 bytes: 4096 samples each when both are one-byte,
    // 2048 each when both are two-byte, and 2560 each when mixed.
    if (!tempOn)
        layout.temperatureCapacity = 0;
    else if (!humOn)
        layout.temperatureCapacity = tempTwoByte ? 4096 : 8192;
    else
        layout.temperatureCapacity = tempTwoByte == humTwoByte ? (tempTwoByte ? 2048 : 4096) : 2560;

    // humidityOffset is a byte offset into tempLog, just after the temperature samples: 2560
    // two-byte temperature samples end at byte 5120.
    if (humOn) {
        layout.humidityTwoByte = humTwoByte;
        if (!tempOn) {
            layout.humidityCapacity = humTwoByte ? 4096 : 8192;
            layout.humidityOffset = 0;
        } else if (!tempTwoByte && !humTwoByte) {
            layout.humidityCapacity = 4096;
            layout.humidityOffset = 4096;
        } else if (tempTwoByte && !humTwoByte) {
            layout.humidityCapacity = 2560;
            layout.humidityOffset = 5120;
        } else if (!tempTwoByte && humTwoByte) {
            layout.humidityCapacity = 2560;
            layout.humidityOffset = 2560;
        } else {
            layout.humidityCapacity = 2048;
            layout.humidityOffset = 4096;
        }
    }
    return layout;
}

// Compensates the reading for temperature, then subtracts a drift that grows with each whole hour
// since the reading that first went above 70 %RH. hours_, start_ and drift_ carry between calls,
// and any compensated value at or below 70 resets them.
double HumidityCompensation::apply(double rh, double celsius, DeviceDateTime time) {
    // Temperature compensation.
    const double l = celsius - 25;
    // l is the distance from 25 °C. At 25 °C, l = 0 and both branches return 0.0307 rh / 0.0307 =
    // rh.
    const double numerator = 0.0035 * l + 0.0307 * rh - 0.000043 * l * l;
    if (celsius <= 15)
        rh = numerator / (0.0307 - 0.00005 * l - 0.000002 * l * l);
    else
        rh = numerator / (0.0307 + 0.00001 * l - 0.000002 * l * l);

    // Saturation drift: grows with every whole hour spent above 70 %RH.
    if (rh <= 70) {
        drift_ = 0;
        hours_ = -1;
    } else if (hours_ < 0) {
        // The first reading above 70 starts the hour count, with no drift yet.
        start_ = time;
        hours_ = 0;
        drift_ = 0;
    } else {
        // Elapsed whole hours since start_, rounded to nearest: 1.6 hours gives 2.
        double hours = std::nearbyint((time - start_) * 24);
        // A NaN elapsed time keeps the previous hour count, so no terms are added.
        if (std::isnan(hours)) hours = double(hours_);
        hours = std::clamp(hours, -1e9, 1e9);
        const int64_t n = int64_t(hours);
        const auto& factor = driftFactors();
        // scale is 1 at 25 °C and 1.1 at 35 °C; the drift term is divided by it.
        const double scale = (celsius - 25) / 100 + 1;
        // Only hours not yet counted are added, and none past DriftHours: going from hour 0 to
        // hour 2 adds the terms for j = 1 and 2.
        for (int64_t j = hours_ + 1; j <= std::min<int64_t>(n, DriftHours); ++j) {
            const double term = 0.0156 * rh * factor[j] / scale;
            if (!std::isfinite(term)) {
                ++failed_; // skip the term
                continue;
            }
            drift_ += term;
        }
        // n is stored even past DriftHours, so later calls add no more terms.
        hours_ = n;
    }
    return rh - drift_;
}

LogDecodeReport decodeLog(ThermochronImages& images, int modelCode, double offsetC,
                          const ThermochronOptions& options, ResultsRecord& record) {
    LogDecodeReport report;
    // Clearing first leaves nothing from an earlier decode; decodeLarge may then compute
    // coefficients afresh.
    record.clear();
    clearCoefficients(images);
    record.modelCode = modelCode;
    record.tcOffset = offsetC;
    record.format = options.tempFormat;
    // The image in use decides the path: a DS1922/DS1923 whose configuration byte names no
    // model (code 0) still has its readings in the large image, not in the DS1921 one.
    const bool large = images.familyCode == FamilyDS1922 ||
                       (images.familyCode != FamilyDS1921 && isLargeFamily(modelCode));
    if (large)
        decodeLarge(images, modelCode, offsetC, options, record, report);
    else
        decodeSmall(images, modelCode, offsetC, options, record);
    return report;
}

// Bins are four counts wide: bin 10's lower edge is count 40.
void decodeHistogram(const ThermochronImages& images, ResultsRecord& record) {
    const auto& h = images.ds1921.histogram;
    for (int b = 0; b < 64; ++b)
        record.histogram[b] = HistogramBin{h[b], 4 * b};
    record.hasHistogram = true;
}

void decodeAlarms(const ThermochronImages& images, ResultsRecord& record) {
    const auto& s = images.ds1921;
    const double start = clampTime(s.missionStartDate);
    const double step = double(s.sampleRate) / 1440.0;
    record.alarmCount = 0;
    // 24 four-byte entries: the first 12 are low alarms and the last 12 high. A length of 0 marks
    // an unused entry, which is skipped.
    for (int e = 0; e < 24; ++e) {
        const uint8_t* entry = &s.tempAlarms[4 * e];
        // First sample number in three bytes, low byte first; the length in samples is the fourth
        // byte.
        const int32_t first = entry[0] | entry[1] << 8 | entry[2] << 16;
        const int32_t length = entry[3];
        if (length == 0) continue;
        AlarmPeriod& period = record.alarms[record.alarmCount++];
        period.entry = e;
        period.direction = e < 12 ? AlarmDirection::Low : AlarmDirection::High;
        period.firstSample = first;
        period.length = length;
        // Sample numbers count from 1, so sample 1 is at the mission start. With a 10-minute rate
        // and length 3, the period ends 20 minutes after it begins.
        const double begin = start + step * (double(first) - 1);
        period.start = clampTime(begin);
        period.end = clampTime(begin + step * (double(length) - 1));
    }
    record.hasAlarms = true;
}

int64_t histogramValue(const HistogramBin& bin, HistogramFormat format, int32_t sampleRate,
                       int32_t missionCount) {
    switch (format) {
    case HistogramFormat::Count:
        return bin.count;
    case HistogramFormat::Duration:
        // Count times the sample rate, in the rate's units.
        return int64_t(bin.count) * sampleRate;
    case HistogramFormat::Percentage:
        // Truncated: 7 of 30 samples gives 700/30 = 23.
        return missionCount > 0 ? int64_t(bin.count) * 100 / missionCount : 0;
    }
    // Reached only for a format value outside the listed cases.
    return bin.count;
}

std::string histogramLabel(const HistogramBin& bin, int modelCode, bool highRes,
                           const TempDisplay& display) {
    // Raw shows the edge count itself; other formats convert it with offset and coefficients of 0.
    std::string text = display.format == TempFormat::Raw
                           ? std::to_string(bin.lowerEdgeCount)
                           : formatNumber3(tcCountToFloat(bin.lowerEdgeCount, modelCode, 0, 0, 0, 0,
                                                          highRes, display.format));
    // Units are appended only when showUnits is exactly 1.
    if (display.showUnits == 1) text += display.unitText;
    return text;
}

} // namespace fw
