#pragma once
// The results record: the mission of the logger (or results file) on screen, decoded once
// from its memory image. Readings in time order with their sample numbers, times, counts,
// displayed temperatures and (DS1923) humidity; the histogram and the alarm periods of a
// DS1921; and a summary of the mission the readings belong to.
//
// The record is rebuilt by every decode (log_decoding.h) and owned by the results state
// (results_state.h). It is large (a full mission is stored in place, no allocation per
// decode): keep it in a std::unique_ptr or inside an object that lives long.
//
// The readings table, the text export, the graph, statistics and reports all read the
// readings from here; nothing else keeps a copy of them.

#include "thermochron/memory_image.h"
#include "thermochron/models.h"

#include <array>
#include <cstdint>
#include <span>

namespace fw {

// Largest number of readings a mission can hold (DS1922 with one-byte samples).
inline constexpr int MaxReadings = 8192;

// Raw sample counts of one decode, oldest first. numberReadings readings are kept;
// startOffset is the sample number of the oldest kept reading (0 unless the log rolled over).
struct ItemLogRecord {
    int32_t itemId = 0; // not used
    int32_t numberReadings = 0;
    int32_t startOffset = 0;
    std::array<int32_t, MaxReadings + 1> readings{};
};

// One pair of the user calibration table: at raw count `count` add `offset` counts.
// An unused pair has count -1 and offset 0.
struct CalibrationPair {
    int32_t count = -1;
    int32_t offset = 0;
    friend bool operator==(const CalibrationPair&, const CalibrationPair&) = default;
};
inline constexpr int MaxCalibrationPairs = 8;
using OffsetsTable = std::array<CalibrationPair, MaxCalibrationPairs>;

// One row of the readings: reading i of the record.
struct Reading {
    DeviceDateTime time = 0;   // when the sample was taken (clamped to years 1..9999)
    int32_t sampleNumber = 0;  // startOffset + i
    int32_t count = 0;         // temperature count, after the user calibration table
    int32_t humidityCount = 0; // DS1923 humidity count (12-bit when humidityHighRes)
    double value = 0;          // temperature in the display unit (ResultsRecord::format)
    double humidity = 0;       // %RH (DS1923 only), compensated when humidityCompensated
};

struct HistogramBin {
    int32_t count = 0;          // samples in the bin
    int32_t lowerEdgeCount = 0; // raw count of the bin's lower edge (4 x bin number)
};

enum class AlarmDirection { Low, High };

// A DS1921 temperature alarm period (one entry of the alarm time stamps).
struct AlarmPeriod {
    DeviceDateTime start = 0;
    DeviceDateTime end = 0;
    AlarmDirection direction = AlarmDirection::Low;
    int32_t firstSample = 0; // sample number the alarm began at, counted from 1
    int32_t length = 0;      // samples
    int entry = 0;           // 0..11 low, 12..23 high
};

// What the readings belong to: taken from the image when the log was decoded.
struct MissionSummary {
    int family = 0;                  // FamilyDS1921 or FamilyDS1922
    DeviceDateTime missionStart = 0; // clamped like the reading times
    int32_t sampleRate = 0;          // in minutes, or seconds when sampleRateSeconds
    bool sampleRateSeconds = false;
    int32_t missionCount = 0; // samples counter the log belongs to (may exceed the log)
    int32_t capacity = 0;     // temperature samples the log holds for this mission
    bool rolloverEnabled = false;
    bool rolloverOccurred = false; // more samples were taken than the log holds
    int32_t highThreshold = 0;     // raw counts
    int32_t lowThreshold = 0;
};

struct ResultsRecord {
    // --- Temperature samples ------------------------------------------------------------
    ItemLogRecord itemLog;                   // temperature counts, oldest first
    int32_t entries = 0;                     // temperature readings (= itemLog.numberReadings)
    int32_t modelCode = 0;                   // model code the readings were converted with
    bool tcHighRes = false;                  // temperature counts are 11-bit samples
    double tcOffset = 0;                     // stored offset in °C applied to the readings
    TempFormat format = TempFormat::Celsius; // unit of Reading::value

    // --- Corrections --------------------------------------------------------------------
    OffsetsTable offsets{};                 // user calibration table, ascending by count
    bool calibrationTablePresent = false;   // page 14 held a table (byte 0 = 0x22)
    bool calibrationTableCorrupt = false;   // ... whose check byte did not match (ignored)
    bool calibrationTableApplied = false;   // the table corrected the counts (DS1921 only)
    bool factoryCalibrationApplied = false; // coefficients computed for this decode
    double tempA = 0, tempB = 0, tempC = 0; // factory coefficients used (0 when cleared)
    double humA = 0, humB = 0, humC = 0;

    // --- Humidity (DS1923) --------------------------------------------------------------
    bool hasHumidity = false;         // the mission logged humidity
    bool temperatureLogged = true;    // false: a humidity-only mission; value/count are 0
    ItemLogRecord humidityLog;        // humidity counts, oldest first
    int32_t humidityEntries = 0;      // (= humidityLog.numberReadings)
    bool humidityHighRes = false;     // humidity counts are 12-bit samples
    bool humidityCompensated = false; // temperature and saturation compensation applied

    // --- Rows ---------------------------------------------------------------------------
    // readingCount = max(Entries, humidityEntries); rows 0..readingCount-1 are valid.
    std::array<Reading, MaxReadings> readings{};
    int32_t readingCount = 0;
    std::span<const Reading> rows() const { return {readings.data(), std::size_t(readingCount)}; }

    // --- DS1921 histogram and alarms ----------------------------------------------------
    bool hasHistogram = false; // decoded (family 0x21 only)
    std::array<HistogramBin, 64> histogram{};
    bool hasAlarms = false; // decoded (family 0x21 only)
    std::array<AlarmPeriod, 24> alarms{};
    int alarmCount = 0; // periods in entry order, empty entries skipped
    std::span<const AlarmPeriod> alarmPeriods() const {
        return {alarms.data(), std::size_t(alarmCount)};
    }

    MissionSummary mission;

    // Forget everything (a decode starts from here).
    void clear();
};

inline void ResultsRecord::clear() {
    // Keep the big arrays in place: only the counts say how much of them is valid, and
    // the decode overwrites every slot it declares valid. The raw Readings arrays are
    // zeroed as the log decoding's preparation demands.
    itemLog.itemId = 0;
    itemLog.numberReadings = 0;
    itemLog.startOffset = 0;
    itemLog.readings.fill(0);
    humidityLog.itemId = 0;
    humidityLog.numberReadings = 0;
    humidityLog.startOffset = 0;
    humidityLog.readings.fill(0);
    entries = 0;
    modelCode = 0;
    tcHighRes = false;
    tcOffset = 0;
    format = TempFormat::Celsius;
    offsets.fill(CalibrationPair{});
    calibrationTablePresent = calibrationTableCorrupt = calibrationTableApplied = false;
    factoryCalibrationApplied = false;
    tempA = tempB = tempC = humA = humB = humC = 0;
    hasHumidity = false;
    temperatureLogged = true;
    humidityEntries = 0;
    humidityHighRes = false;
    humidityCompensated = false;
    readingCount = 0;
    hasHistogram = false;
    histogram.fill(HistogramBin{});
    hasAlarms = false;
    alarmCount = 0;
    mission = MissionSummary{};
}

} // namespace fw
