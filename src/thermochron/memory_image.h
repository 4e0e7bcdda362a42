#pragma once
// Memory images of Thermochron loggers and the collector's mission records.
//
// These records are also the results-file format: each one is a fixed little-endian
// layout. The fields below hold the values in natural C++ types; readFrom()/writeTo()
// move them to and from the on-disk bytes field by field at their offsets (see
// memory_image.cpp). Padding bytes are written as zero.

#include <array>
#include "core/date_time.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fw {

inline constexpr int FamilyDS1921 = 0x21; // 33
inline constexpr int FamilyDS1922 = 0x41; // 65

// Image of a family 0x21 logger (DS1921 variants).
struct Ds1921State {
    static constexpr std::size_t Size = 19728;
    static constexpr std::size_t OldLayoutSize = 19216; // older files without RAMPages

    std::array<int16_t, 9> ROM{};            // 0: registration bytes, family first, CRC at [7]
    std::array<uint8_t, 2050> TempLog{};     // 18: device 0x1000-0x17FF, 2 spare
    std::array<uint16_t, 129> Histogram{};   // 2068: [0..63] = device 0x0800-0x087F
    std::array<uint8_t, 98> TempAlarms{};    // 2326: device 0x0220-0x027F, 2 spare
    std::array<int32_t, 64> HistData{};      // 2424
    std::array<uint8_t, 16392> LogData{};    // 2680: not used
    DeviceDateTime CurrentDate = 0;          // 19072
    bool OngoingMission = false;             // 19080
    bool RolloverEnabled = false;            // 19081
    std::array<char, 18> TimeAlarmSetting{}; // 19082: NUL-terminated, at most 12 characters
    int32_t ClockAlarmMode = 0;              // 19100
    int32_t MissionCount = 0;                // 19104
    int32_t DeviceCount = 0;                 // 19108
    int32_t SampleRate = 0;                  // 19112: minutes
    int32_t LastMissionCount = 0;            // 19116
    DeviceDateTime MissionStartDate = 0;     // 19120
    bool RolloverOccured = false;            // 19128
    int32_t MissionDelay = 0;                // 19132: minutes
    bool TwentyFourHourMode = false;         // 19136
    bool AfterMidday = false;                // 19137
    int32_t HighThreshold = 0;               // 19140: raw count
    double HighThresholdF = 0;               // 19144
    double HighThresholdC = 0;               // 19152
    int32_t LowThreshold = 0;                // 19160
    double LowThresholdF = 0;                // 19168
    double LowThresholdC = 0;                // 19176
    int32_t ForceTemperature = 0;            // 19184
    double ForceTemperatureF = 0;            // 19192
    double ForceTemperatureC = 0;            // 19200
    bool TempConditionalHigh = false;        // 19208
    bool TempConditionalLow = false;         // 19209
    bool TempAlarmHigh = false;              // 19210
    bool TempAlarmLow = false;               // 19211
    bool TimeConditional = false;            // 19212
    bool TimeAlarm = false;                  // 19213
    std::array<uint8_t, 512> RAMPages{};     // 19214: device 0x0000-0x01FF

    // Normally bytes.size() is Size or OldLayoutSize. A shorter record (the old layout)
    // only replaces the bytes it holds: whatever lies beyond it (most of RAMPages for the
    // old layout) keeps its value. Bytes beyond Size are ignored.
    void readFrom(std::span<const uint8_t> bytes);
    void writeTo(std::span<uint8_t, Size> bytes) const;
    std::vector<uint8_t> toBytes() const;

    bool operator==(const Ds1921State&) const = default;
};

// Image of a family 0x41 logger (DS1922L/T/E, DS1923).
struct Ds1922State {
    static constexpr std::size_t Size = 9016;

    std::array<int16_t, 9> ROM{};            // 0
    DeviceDateTime Downloaded = 0;           // 24: not used
    char Format = 0;                         // 32: '1' once registers are decoded
    uint8_t SampleRateUnits = 0;             // 33: 2 = seconds, 0 = minutes
    std::array<uint8_t, 62> OtherStuff{};    // 34: not used
    std::array<uint8_t, 640> RAMPages{};     // 96: device 0x0000-0x027F
    std::array<uint8_t, 8196> TempLog{};     // 736: device 0x1000-0x2FFF, 4 spare
    int32_t Readings = 0;                    // 8932: not used
    uint16_t LastTemperature = 0;            // 8936
    bool TemperatureLowAlarmEnable = false;  // 8938
    bool TemperatureHighAlarmEnable = false; // 8939
    bool TemperatureLowAlarmExists = false;  // 8940
    bool TemperatureHighAlarmExists = false; // 8941
    bool BatteryOnResetAlarm = false;        // 8942
    bool Conversion12Bit = false;            // 8943
    bool StartOnTemperatureAlarm = false;    // 8944
    bool StartOnTemperaturePending = false;  // 8945
    DeviceDateTime CurrentDate = 0;          // 8952
    bool OngoingMission = false;             // 8960
    bool RolloverEnabled = false;            // 8961
    bool RolloverOccured = false;            // 8962
    int32_t MissionCount = 0;                // 8964
    int32_t DeviceCount = 0;                 // 8968
    int32_t SampleRate = 0;                  // 8972
    int32_t LastMissionCount = 0;            // 8976
    DeviceDateTime MissionStartDate = 0;     // 8984
    int32_t MissionDelay = 0;                // 8992: minutes, -1 waiting for an alarm start
    bool TwentyFourHourMode = false;         // 8996
    bool AfterMidday = false;                // 8997
    int32_t HighThreshold = 0;               // 9000
    int32_t LowThreshold = 0;                // 9004
    int32_t ForceTemperature = 0;            // 9008

    void readFrom(std::span<const uint8_t, Size> bytes);
    void writeTo(std::span<uint8_t, Size> bytes) const;
    std::vector<uint8_t> toBytes() const;

    bool operator==(const Ds1922State&) const = default;
};

// Collector mission record, family 0x21.
struct HarvexMission {
    static constexpr std::size_t Size = 3192;
    DeviceDateTime DownloadDate = 0;     // 0
    std::array<char, 11> PCName{};       // 8
    std::array<uint8_t, 3173> Results{}; // 19

    void readFrom(std::span<const uint8_t, Size> bytes);
    void writeTo(std::span<uint8_t, Size> bytes) const;
    std::vector<uint8_t> toBytes() const;

    bool operator==(const HarvexMission&) const = default;
};

// Collector mission record, family 0x41.
struct HarvexMissionBig {
    static constexpr std::size_t Size = 9000;
    DeviceDateTime DownloadDate = 0;     // 0
    std::array<char, 11> PCName{};       // 8
    std::array<uint8_t, 8981> Results{}; // 19

    void readFrom(std::span<const uint8_t, Size> bytes);
    void writeTo(std::span<uint8_t, Size> bytes) const;
    std::vector<uint8_t> toBytes() const;

    bool operator==(const HarvexMissionBig&) const = default;
};

// The mission to program (in memory only, never written to a file).
struct MissionSettings {
    bool SetTime = false;
    int32_t TimeAlarmMode = 0;
    int32_t AlarmSecond = 0;
    int32_t AlarmMinute = 0;
    int32_t AlarmHour = 0;
    int32_t AlarmDay = 0;
    bool RespondToConditional = false;
    int32_t MissionStartDelay = 0;
    int32_t SampleRate = 0;
    int32_t HighThreshold = 0;
    int32_t LowThreshold = 0;
    bool RespondToHigh = false;
    bool RespondToLow = false;
    bool EnableRollOver = false;
    bool StartOnAlarm = false;
    bool Sample12Bit = false;
    bool TimeUnitsSeconds = false;

    bool operator==(const MissionSettings&) const = default;
};

// Everything the reader engine holds about the logger in use: the images in their
// engine order, the factory calibration coefficients and the register page buffers.
// A results file loads into this block; decoding reads from it.
struct ThermochronImages {
    Ds1921State ds1921;
    Ds1922State ds1922;
    HarvexMission HarvexStatus;
    HarvexMissionBig HarvexStatusBig;
    MissionSettings mission;
    std::string ReaderID;
    double TempA = 0, TempB = 0, TempC = 0;
    double HumA = 0, HumB = 0, HumC = 0;
    std::array<uint8_t, 32> StatusBuf{};  // device 0x0200-0x021F
    std::array<uint8_t, 32> StatusBuf2{}; // device 0x0220-0x023F
    std::array<uint8_t, 32> WriteStatusBuf{};
    std::array<uint8_t, 32> WriteStatusBuf2{};
    int FamilyCode = 0;        // FamilyDS1921 or FamilyDS1922 for the image in use
    std::string thermochronId; // registration text of the logger in use

    bool operator==(const ThermochronImages&) const = default;
};

} // namespace fw
