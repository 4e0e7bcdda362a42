/*
 * Checks a MissionRequest against what the logger's family allows, turns a request into the
 * MissionSettings the register image is built from, and keeps part of it in the settings file.
 * missionRanges picks one of two fixed range sets by family. checkMission tests the settings in a
 * fixed order and returns the first refusal as a filled, translated sentence. minutesUntil
 * measures a fixed start the same way for the check and for the conversion.
 */
#include "reader/mission_request.h"

#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"
#include "thermochron/models.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fw {

namespace {

// "{0}" in a translated pattern replaced by each value in turn.
std::string fill(std::string text, std::initializer_list<std::string> values) {
    // Placeholders are numbered by position in `values`; only the first occurrence of each is
    // replaced, and a missing one is skipped.
    int n = 0;
    for (const std::string& v : values) {
        std::string key = "{";
        key += std::to_string(n++);
        key += '}';
        const auto at = text.find(key);
        if (at != std::string::npos) text.replace(at, key.size(), v);
    }
    return text;
}

} // namespace

int MissionRanges::logSize(bool highResolution, bool humidity) const {
    // A family with no resolution choice always logs 2048 readings, whatever the flags.
    if (!resolutionChoice) return 2048;
    const int n = highResolution ? 4096 : 8192;
    // 11 bit gives 4096 readings and 8 bit gives 8192, halved for humidity models: 11-bit humidity
    // gives 2048.
    return humidity ? n / 2 : n;
}

MissionRanges missionRanges(int modelCode) {
    // Fields in declaration order: maxSampleRate, maxDelay, secondsUnit, startOnAlarm,
    // resolutionChoice.
    if (isLargeFamily(modelCode)) return {0x3FFF, 0xFFFFFF, true, true, true};
    return {255, 65535, false, false, false};
}

int64_t minutesUntil(double now, double target) {
    // Written as !(target > now) so that a NaN target also gives 0.
    if (!(target > now)) return 0;
    // Days times 1440 is minutes; half a day gives 720.
    const double minutes = (target - now) * 1440.0;
    // A few microseconds of rounding must not lose a whole minute.
    return static_cast<int64_t>(std::floor(minutes + 1e-6));
}

std::string checkMission(const MissionRequest& r, int modelCode, double now) {
    const MissionRanges m = missionRanges(modelCode);
    const std::string model(partNumber(modelCode));
    // The unit is tested before the rate, so the rate message always names a unit the model takes.
    if (r.seconds && !m.secondsUnit)
        return fill(translate("Sample rate unit: the {0} takes minutes only (seconds need a "
                              "DS1922 or DS1923).",
                              "RSSecondsNotSupported"),
                    {model});
    if (r.sampleRate < 1 || r.sampleRate > m.maxSampleRate)
        return fill(translate("Sample rate {0}: the {1} takes 1 to {2} {3}.", "RSRateRange"),
                    {std::to_string(r.sampleRate), model, std::to_string(m.maxSampleRate),
                     r.seconds ? translate("seconds", "RSSecondsUnit")
                               : translate("minutes", "RSMinutesUnit")});
    if (r.delayType == DelayType::OnAlarm && !m.startOnAlarm)
        return translate("Delay feature not supported by this model.", "RSNotSupported") + " (" +
               fill(translate("Start on alarm needs a DS1922 or DS1923; the {0} cannot.",
                              "RSStartOnAlarmRange"),
                    {model}) +
               ")";
    if ((r.delayType == DelayType::Duration || r.delayType == DelayType::OnAlarm) &&
        (r.delayMinutes < 0 || r.delayMinutes > m.maxDelay))
        return fill(
            translate("Start delay {0} minutes: the {1} takes 0 to {2} minutes.", "RSDelayRange"),
            {std::to_string(r.delayMinutes), model, std::to_string(m.maxDelay)});
    // A start in the past gives 0 minutes and always passes.
    if (r.delayType == DelayType::FixedStart && minutesUntil(now, r.startAt) > m.maxDelay)
        return fill(
            translate("Start time: the {0} can wait at most {1} minutes; that start is "
                      "{2} minutes away.",
                      "RSStartTimeRange"),
            {model, std::to_string(m.maxDelay), std::to_string(minutesUntil(now, r.startAt))});
    // The limits are bounded by 0..255 for every model.
    if (r.lowCount < 0 || r.lowCount > 255 || r.highCount < 0 || r.highCount > 255)
        return translate("Alarm limits: counts must be 0 to 255.", "RSLimitCountRange");
    if (r.lowCount > r.highCount)
        return translate("Alarm limits: the low limit must not be above the high limit.",
                         "RSLimitOrder");
    return {};
}

std::optional<LimitPreset> limitPreset(std::string_view name) {
    // An unknown name gives nullopt.
    for (const LimitPreset& p : {FoodFridge, VaccineFridge, Freezer})
        if (p.name == name) return p;
    return std::nullopt;
}

MissionRequest loadMissionSettings(const IniFile& ini) {
    MissionRequest r;
    r.sampleRate = readIniInteger(settings::mission::SampleRate, &ini, r.sampleRate);
    // Only "Second" selects seconds; any other value means minutes.
    r.seconds = readIniString(settings::mission::TimeUnit, &ini, "Minute") == "Second";
    r.rollover = readIniBool(settings::mission::AllowRollovers, &ini, r.rollover);
    // A missing SampleSize reads as 1, and any nonzero value means 11 bit.
    r.highResolution = readIniInteger(settings::mission::SampleSize, &ini, 1) != 0;
    return r;
}

void storeMissionSettings(IniFile& ini, const MissionRequest& r) {
    writeIniInteger(settings::mission::LowLimit, &ini, r.lowCount);
    writeIniInteger(settings::mission::HighLimit, &ini, r.highCount);
    writeIniInteger(settings::mission::SampleRate, &ini, r.sampleRate);
    writeIniString(settings::mission::TimeUnit, &ini, r.seconds ? "Second" : "Minute");
    writeIniBool(settings::mission::AllowRollovers, &ini, r.rollover);
    writeIniInteger(settings::mission::SampleSize, &ini, r.highResolution ? 1 : 0);
}

MissionSettings missionSettings(const MissionRequest& r, double now) {
    MissionSettings s;
    s.setTime = true;
    // A rate below 1 becomes 1.
    s.sampleRate = std::max(r.sampleRate, 1);
    s.timeUnitsSeconds = r.seconds;
    s.sample12Bit = r.highResolution;
    switch (r.delayType) {
    case DelayType::None:
        break;
    case DelayType::Duration:
        // The value fits in int32 once checkMission has bounded it by maxDelay.
        s.missionStartDelay = static_cast<int32_t>(r.delayMinutes);
        break;
    case DelayType::FixedStart:
        s.missionStartDelay = static_cast<int32_t>(
            std::min<int64_t>(minutesUntil(now, r.startAt), std::numeric_limits<int32_t>::max()));
        break;
    case DelayType::OnAlarm:
        s.missionStartDelay = static_cast<int32_t>(r.delayMinutes);
        s.startOnAlarm = true;
        break;
    }
    s.highThreshold = r.highCount;
    s.lowThreshold = r.lowCount;
    s.respondToHigh = true;
    s.respondToLow = true;
    s.enableRollOver = r.rollover;
    return s;
}

} // namespace fw
