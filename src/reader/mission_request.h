#pragma once
// MissionRequest: the mission a user asks for, in the user's terms (the Settings tab, or the
// options of frostwick-cli program): how it is checked against the model of the logger on the
// reader, and how it becomes the mission record the register image is built from.
//
// A setting the model cannot take is refused with a sentence that names the setting and what
// the model allows; nothing is clamped silently.

#include "thermochron/memory_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

class IniFile;

// The four kinds of start ("Delay type").
enum class DelayType {
    None = 0,       // immediate start
    Duration = 1,   // after delayMinutes
    FixedStart = 2, // at startAt
    OnAlarm = 3,    // at the first temperature alarm (DS1922/DS1923), after delayMinutes
};

struct MissionRequest {
    int sampleRate = 5;         // minutes, or seconds when `seconds`
    bool seconds = false;       // DS1922/DS1923 only
    bool highResolution = true; // 11-bit temperatures (DS1922/DS1923; a DS1921 has 8 bits)
    DelayType delayType = DelayType::None;
    int64_t delayMinutes = 0; // Duration and OnAlarm
    double startAt = 0;       // FixedStart: device date-time (days since 30 December 1899)
    bool rollover = true;
    int lowCount = 2; // alarm thresholds as raw counts of the model
    int highCount = 255;
};

// What a family can take.
struct MissionRanges {
    int maxSampleRate;     // 255 (DS1921) or 16383 (DS1922/DS1923)
    int64_t maxDelay;      // minutes: 65535 or 16777215
    bool secondsUnit;      // the rate may count seconds
    bool startOnAlarm;     // "On temperature alarm" start
    bool resolutionChoice; // 8 or 11 bit
    int logSize(bool highResolution, bool humidity) const;
};
MissionRanges missionRanges(int modelCode);

// Whole minutes from `now` to `target` (fraction dropped); 0 when target has passed.
int64_t minutesUntil(double now, double target);

// Empty when the model can take the mission (a fixed start counted from `now`); else one
// sentence naming the first setting it cannot take and its allowed range.
std::string checkMission(const MissionRequest& request, int modelCode, double now);

// The mission record of a request at `now` (device date-time): the clock is set, both
// temperature alarms respond, a rate of 0 becomes 1, a fixed start in the past starts at once.
MissionSettings missionSettings(const MissionRequest& request, double now);

// The limit presets, in °C whatever the display unit.
struct LimitPreset {
    std::string_view name; // "food", "vaccine", "freezer"
    double lowC, highC;
};
inline constexpr LimitPreset FoodFridge{"food", 0, 5};
inline constexpr LimitPreset VaccineFridge{"vaccine", 2, 8};
inline constexpr LimitPreset Freezer{"freezer", -40, -10};
std::optional<LimitPreset> limitPreset(std::string_view name);

// The settings a mission is programmed with, as the Start button stores them in the settings
// file (section Global: SampleRate, TimeUnit "Minute"/"Second", AllowRollovers, SampleSize
// 0 = 8 bit, 1 = 11 bit, LowLimit and HighLimit as counts), and read back as the Settings tab
// starts with them: rate 5 minutes, rollover on, 11 bit, unless the file says otherwise.
// Limits and delays are not read.
MissionRequest loadMissionSettings(const IniFile& ini);
void storeMissionSettings(IniFile& ini, const MissionRequest& request);

} // namespace fw
