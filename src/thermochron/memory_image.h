#pragma once
// Memory images of Thermochron loggers and the collector's mission records.
//
// These records are also the results-file format: each one is a fixed little-endian
// layout. The fields below hold the values in natural C++ types; readFrom()/writeTo()
// move them to and from the on-disk bytes field by field at their offsets (see
// memory_image.cpp). Padding bytes are written as zero.

#include "core/date_time.h"
#include <array>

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
    static constexpr std::size_t OldLayoutSize = 19216; // older files without ramPages

    std::array<int16_t, 9> rom{};            // 0: registration bytes, family first, CRC at [7]
    std::array<uint8_t, 2050> tempLog{};     // 18: device 0x1000-0x17FF, 2 spare
    std::array<uint16_t, 129> histogram{};   // 2068: [0..63] = device 0x0800-0x087F
    std::array<uint8_t, 98> tempAlarms{};    // 2326: device ds1921::AlarmStamps on, 2 spare
    std::array<int32_t, 64> histData{};      // 2424
    std::array<uint8_t, 16392> logData{};    // 2680: not used
    DeviceDateTime currentDate = 0;          // 19072
    bool ongoingMission = false;             // 19080
    bool rolloverEnabled = false;            // 19081
    std::array<char, 18> timeAlarmSetting{}; // 19082: NUL-terminated, at most 12 characters
    int32_t clockAlarmMode = 0;              // 19100
    int32_t missionCount = 0;                // 19104
    int32_t deviceCount = 0;                 // 19108
    int32_t sampleRate = 0;                  // 19112: minutes
    int32_t lastMissionCount = 0;            // 19116
    DeviceDateTime missionStartDate = 0;     // 19120
    bool rolloverOccurred = false;           // 19128
    int32_t missionDelay = 0;                // 19132: minutes
    bool twentyFourHourMode = false;         // 19136
    bool afterMidday = false;                // 19137
    int32_t highThreshold = 0;               // 19140: raw count
    double highThresholdF = 0;               // 19144
    double highThresholdC = 0;               // 19152
    int32_t lowThreshold = 0;                // 19160
    double lowThresholdF = 0;                // 19168
    double lowThresholdC = 0;                // 19176
    int32_t forceTemperature = 0;            // 19184
    double forceTemperatureF = 0;            // 19192
    double forceTemperatureC = 0;            // 19200
    bool tempConditionalHigh = false;        // 19208
    bool tempConditionalLow = false;         // 19209
    bool tempAlarmHigh = false;              // 19210
    bool tempAlarmLow = false;               // 19211
    bool timeConditional = false;            // 19212
    bool timeAlarm = false;                  // 19213
    std::array<uint8_t, 512> ramPages{};     // 19214: device 0x0000-0x01FF

    // Normally bytes.size() is Size or OldLayoutSize. A shorter record (the old layout)
    // only replaces the bytes it holds: whatever lies beyond it (most of ramPages for the
    // old layout) keeps its value. Bytes beyond Size are ignored.
    void readFrom(std::span<const uint8_t> bytes);
    void writeTo(std::span<uint8_t, Size> bytes) const;
    std::vector<uint8_t> toBytes() const;

    bool operator==(const Ds1921State&) const = default;
};

// Image of a family 0x41 logger (DS1922L/T/E, DS1923).
struct Ds1922State {
    static constexpr std::size_t Size = 9016;

    std::array<int16_t, 9> rom{};            // 0
    DeviceDateTime downloaded = 0;           // 24: not used
    char format = 0;                         // 32: '1' once registers are decoded
    uint8_t sampleRateUnits = 0;             // 33: 2 = seconds, 0 = minutes
    std::array<uint8_t, 62> otherStuff{};    // 34: not used
    std::array<uint8_t, 640> ramPages{};     // 96: device 0 to the calibration page's end
    std::array<uint8_t, 8196> tempLog{};     // 736: device 0x1000-0x2FFF, 4 spare
    int32_t readings = 0;                    // 8932: not used
    uint16_t lastTemperature = 0;            // 8936
    bool temperatureLowAlarmEnable = false;  // 8938
    bool temperatureHighAlarmEnable = false; // 8939
    bool temperatureLowAlarmExists = false;  // 8940
    bool temperatureHighAlarmExists = false; // 8941
    bool batteryOnResetAlarm = false;        // 8942
    bool conversion12Bit = false;            // 8943
    bool startOnTemperatureAlarm = false;    // 8944
    bool startOnTemperaturePending = false;  // 8945
    DeviceDateTime currentDate = 0;          // 8952
    bool ongoingMission = false;             // 8960
    bool rolloverEnabled = false;            // 8961
    bool rolloverOccurred = false;           // 8962
    int32_t missionCount = 0;                // 8964
    int32_t deviceCount = 0;                 // 8968
    int32_t sampleRate = 0;                  // 8972
    int32_t lastMissionCount = 0;            // 8976
    DeviceDateTime missionStartDate = 0;     // 8984
    int32_t missionDelay = 0;                // 8992: minutes, -1 waiting for an alarm start
    bool twentyFourHourMode = false;         // 8996
    bool afterMidday = false;                // 8997
    int32_t highThreshold = 0;               // 9000
    int32_t lowThreshold = 0;                // 9004
    int32_t forceTemperature = 0;            // 9008

    void readFrom(std::span<const uint8_t, Size> bytes);
    void writeTo(std::span<uint8_t, Size> bytes) const;
    std::vector<uint8_t> toBytes() const;

    bool operator==(const Ds1922State&) const = default;
};

// Collector mission record, family 0x21.
struct HarvexMission {
    static constexpr std::size_t Size = 3192;
    DeviceDateTime downloadDate = 0;     // 0
    std::array<char, 11> pcName{};       // 8
    std::array<uint8_t, 3173> results{}; // 19

    void readFrom(std::span<const uint8_t, Size> bytes);
    void writeTo(std::span<uint8_t, Size> bytes) const;
    std::vector<uint8_t> toBytes() const;

    bool operator==(const HarvexMission&) const = default;
};

// Collector mission record, family 0x41.
struct HarvexMissionBig {
    static constexpr std::size_t Size = 9000;
    DeviceDateTime downloadDate = 0;     // 0
    std::array<char, 11> pcName{};       // 8
    std::array<uint8_t, 8981> results{}; // 19

    void readFrom(std::span<const uint8_t, Size> bytes);
    void writeTo(std::span<uint8_t, Size> bytes) const;
    std::vector<uint8_t> toBytes() const;

    bool operator==(const HarvexMissionBig&) const = default;
};

// The mission to program (in memory only, never written to a file).
struct MissionSettings {
    bool setTime = false;
    int32_t timeAlarmMode = 0;
    int32_t alarmSecond = 0;
    int32_t alarmMinute = 0;
    int32_t alarmHour = 0;
    int32_t alarmDay = 0;
    bool respondToConditional = false;
    int32_t missionStartDelay = 0;
    int32_t sampleRate = 0;
    int32_t highThreshold = 0;
    int32_t lowThreshold = 0;
    bool respondToHigh = false;
    bool respondToLow = false;
    bool enableRollOver = false;
    bool startOnAlarm = false;
    bool sample12Bit = false;
    bool timeUnitsSeconds = false;

    bool operator==(const MissionSettings&) const = default;
};

// Everything the reader engine holds about the logger in use: the images in their
// engine order, the factory calibration coefficients and the register page buffers.
// A results file loads into this block; decoding reads from it.
struct ThermochronImages {
    Ds1921State ds1921;
    Ds1922State ds1922;
    HarvexMission harvexStatus;
    HarvexMissionBig harvexStatusBig;
    MissionSettings mission;
    std::string readerId;
    double tempA = 0, tempB = 0, tempC = 0;
    double humA = 0, humB = 0, humC = 0;
    std::array<uint8_t, 32> registerPage1{}; // ds1921/ds1922::RegisterPage
    std::array<uint8_t, 32> registerPage2{}; // ds1922::RegisterPage2
    std::array<uint8_t, 32> registerPage1ToWrite{};
    std::array<uint8_t, 32> registerPage2ToWrite{};
    int familyCode = 0;        // FamilyDS1921 or FamilyDS1922 for the image in use
    std::string thermochronId; // registration text of the logger in use

    bool operator==(const ThermochronImages&) const = default;
};

// User memory (device 0x0000-0x01FF) of the image in use.
std::span<const uint8_t> userMemory(const ThermochronImages& images);
// Its page 14 (device 0x01C0-0x01DF): a stored offset or the user calibration table.
std::span<const uint8_t> userPage14(const ThermochronImages& images);

} // namespace fw
