#pragma once
// Mission status decoding: the register pages of a logger (registerPage1, and registerPage2 for
// the DS1922/DS1923 family) turned into the decoded fields of the memory image - clock,
// mission start, counters, sample interval, thresholds, flags - and a summary of those
// fields for the details text and the command line.

#include "thermochron/memory_image.h"

#include <cstdint>
#include <string>

namespace fw {

// Register decoding of a DS1921 (registerPage1 = ds1921::RegisterPage) into ds1921.
// forceTemperature and its °C/°F values keep what the image holds.
void decodeRegistersDS1921(ThermochronImages& images);

// Register decoding of a DS1922/DS1923 (registerPage1, registerPage2 = ds1922::RegisterPage2) into
// ds1922. The log capacity behind rolloverOccurred comes from the model code of
// the configuration byte (ds1922::RegConfiguration).
void decodeRegistersDS1922(ThermochronImages& images);

// The decoding of the family in images.familyCode (DS1921 unless it is 0x41). This is the
// RegisterDecoder the collector moves and the results file take.
void decodeRegisters(ThermochronImages& images);

// The DS1921 clock alarm: clockAlarmMode (1-5) and its text (at most 12 characters) from
// the alarm registers (ds1921::RegAlarm to ds1921::RegAlarmDay) and the hour mode.
struct ClockAlarm {
    int mode = 1;
    std::string text;
};
ClockAlarm decodeClockAlarm(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t day,
                            bool twentyFourHourMode, bool afterMidday);

// The temperature log capacity of a DS1922/DS1923 mission: with two-byte samples 2,048 for
// a humidity model, else 4,096; with one-byte samples 4,096 for a humidity model, else 8,192.
int largeLogCapacity(int modelCode, bool twoByteSamples);

// The decoded status of the image in use, in plain values (for the details text, the
// command line and anything else that describes the mission without converting counts).
struct DecodedStatus {
    int family = 0;    // FamilyDS1921 / FamilyDS1922; 0 when no image
    int modelCode = 0; // getType
    double clock = 0;  // currentDate (device date-time)
    bool missionRunning = false;
    int32_t sampleRate = 0;
    bool sampleRateSeconds = false; // the sample rate counts seconds (else minutes)
    double missionStart = 0;        // missionStartDate
    int32_t missionCount = 0;
    int32_t deviceCount = 0;
    int32_t lastMissionCount = 0;
    bool rolloverEnabled = false;
    bool rolloverOccurred = false;
    int32_t highThreshold = 0; // raw counts
    int32_t lowThreshold = 0;
    int32_t missionDelay = 0;    // minutes; -1 waiting for a temperature alarm (DS1922/DS1923)
    bool highResolution = false; // conversion12Bit (DS1922/DS1923)
    int32_t lastTemperature = 0; // lastTemperature (DS1922/DS1923)
    bool twentyFourHourMode = false;
    int clockAlarmMode = 0;     // DS1921
    std::string clockAlarmText; // DS1921
};

DecodedStatus summarizeStatus(const ThermochronImages& images);

} // namespace fw
