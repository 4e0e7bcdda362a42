#pragma once
// MissionCalculator: the texts the Settings tab computes while the user composes a mission
// (how long the log lasts and when it would roll over, the start delay split up, the delay a
// fixed start gives), the sample rate across a unit switch, limits kept at their temperatures
// across a change of model, and the rule of a click on the limits slider's track.

#include <string>

namespace fw {

// Whole weeks, days, hours and minutes.
struct DurationSplit {
    long long weeks = 0, days = 0, hours = 0, minutes = 0;
};

struct LogDuration {
    int readings = 0;                        // samples the log holds
    DurationSplit split;                     // how long they last
    double rolloverAt = 0;                   // now + that time (device date-time)
    std::string containText;                 // "The 2048 log readings will contain "
    std::string weeks, days, hours, minutes; // "2:Weeks", "0 :Days", "5 :Hours", ...
};

// The log of a model at a sample rate (minutes, or seconds when `seconds`; 1 when below 1).
LogDuration logDuration(int rate, bool seconds, int modelCode, bool highResolution, double now);

// A delay in minutes as the Settings tab shows it: "1 :Day", "2 :Hour", "5 :Minute" (no
// plural, translated words).
struct DelayTexts {
    std::string days, hours, minutes;
};
DelayTexts delayTexts(long long minutes);
// "immediately", or "at" + the date and time of now + minutes in the user's format.
std::string delayStartText(long long minutes, double now, const std::string& dateTimeFormat);

// The sample rate after a unit switch: seconds to minutes divides by 60 (at least 1),
// minutes to seconds multiplies by 60.
int convertRateUnit(int rate, bool fromSeconds, bool toSeconds);

// A limit count of one model moved to another so that it keeps its temperature.
int keepTemperature(int count, int oldModel, int newModel);

// A click on the limits slider's track at x (pixels) of a slider `width` wide whose track
// begins `trackOffset` pixels in. Which thumb moves where, if any.
struct TrackClick {
    enum class Thumb { None, Low, High } thumb = Thumb::None;
    int value = 0;
    bool nearThumb = false; // within 5 counts of a thumb (the slider drags that thumb)
};
TrackClick trackClick(int minimum, int maximum, int x, int width, int trackOffset, int low,
                      int high);

} // namespace fw
