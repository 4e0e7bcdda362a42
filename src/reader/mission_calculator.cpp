/*
 * Computes the values and texts the Settings tab shows while a mission is composed, as free
 * functions with no shared state. logDuration multiplies the sample rate by the model's log size,
 * splits the time into weeks, days, hours and minutes, and dates the rollover. delayTexts and
 * delayStartText render a start delay. convertRateUnit and keepTemperature carry a rate or a limit
 * across a unit or model change. trackClick decides which slider thumb a click on the track moves.
 */
#include "reader/mission_calculator.h"

#include "core/date_time.h"
#include "core/translate.h"
#include "reader/mission_request.h"
#include "thermochron/models.h"

#include <algorithm>
#include <cstdlib>

namespace fw {

namespace {

// "12:Weeks" / "1 :Day": the number, the separator, the word and an "s" unless it is 1.
std::string counted(long long n, const char* separator, const std::string& word, bool plural) {
    // The plural "s" is added only when `plural` is set and n is not 1, so zero is plural: 0 gives
    // "0 :Days".
    std::string text = std::to_string(n);
    text += separator;
    text += word;
    if (plural && n != 1) text += 's';
    return text;
}

} // namespace

LogDuration logDuration(int rate, bool seconds, int modelCode, bool highResolution, double now) {
    LogDuration d;
    // A rate below 1 counts as 1, so a zero rate still gives a nonzero duration.
    const long long r = std::max(rate, 1);
    d.readings = missionRanges(modelCode).logSize(highResolution, isHumidityModel(modelCode));
    // b is the number of rate units in one minute, 60 for seconds and 1 for minutes; every divisor
    // below is scaled by b, so the split is always in minutes.
    const long long b = seconds ? 60 : 1;
    const long long t = r * d.readings; // in the chosen unit
    // Device date-time counts days, so t / b gives minutes and / 1440 gives days; for example,
    // rate 10 minutes with 2048 readings is 20480 minutes, about 14.2 days.
    d.rolloverAt = now + double(t) / 1440.0 / double(b);
    long long rest = t;
    // A week is 10080 minutes; 20480 minutes gives 2 weeks, rest 320, which gives 0 days, 5 hours
    // and 20 minutes.
    d.split.weeks = rest / (b * 10080);
    rest %= b * 10080;
    d.split.days = rest / (b * 1440);
    rest %= b * 1440;
    d.split.hours = rest / (b * 60);
    // Seconds left below a whole minute are dropped.
    d.split.minutes = (rest % (b * 60)) / b;
    d.containText = "The " + std::to_string(d.readings) + " log readings will contain ";
    d.weeks = counted(d.split.weeks, ":", translate("Week", "RSWeeks"), true);
    d.days = counted(d.split.days, " :", translate("Day", "RSDays"), true);
    d.hours = counted(d.split.hours, " :", translate("Hour", "RSHours"), true);
    d.minutes = counted(d.split.minutes, " :", translate("Minute", "RSMinutes"), true);
    return d;
}

DelayTexts delayTexts(long long minutes) {
    DelayTexts t;
    // Singular words throughout; 1565 minutes gives 1 day, then 125 % 1440 / 60 = 2 hours, then
    // 1565 % 60 = 5 minutes.
    t.days = counted(minutes / 1440, " :", translate("Day", "RSDays"), false);
    t.hours = counted((minutes % 1440) / 60, " :", translate("Hour", "RSHours"), false);
    t.minutes = counted(minutes % 60, " :", translate("Minute", "RSMinutes"), false);
    return t;
}

std::string delayStartText(long long minutes, double now, const std::string& format) {
    // A zero or negative delay reads as an immediate start.
    if (minutes <= 0) return translate("immediately", "RSImmediately");
    return translate("at", "RSAT ") + " " + formatDateTime(format, now + double(minutes) / 1440.0);
}

int convertRateUnit(int rate, bool fromSeconds, bool toSeconds) {
    if (fromSeconds == toSeconds) return rate;
    // Integer division truncates and is held at 1: 90 seconds gives 1 minute, and so does 30
    // seconds.
    if (fromSeconds) return std::max(rate / 60, 1);
    return rate * 60;
}

int keepTemperature(int count, int oldModel, int newModel) {
    if (oldModel == newModel) return count;
    // The count is turned into °C with the old model's scale and back into a count with the new
    // model's scale.
    return tempCToCount(newModel, countToBaseC(count, oldModel, false));
}

TrackClick trackClick(int minimum, int maximum, int x, int width, int trackOffset, int low,
                      int high) {
    TrackClick c;
    // span is the track's pixel width. A click at x <= 9, or a track with no width, maps to value
    // 0; for example, 0..255 on width 270 with offset 10 gives span 250, and x = 135 gives 255 *
    // 125 / 250 = 127.
    const int span = width - 2 * trackOffset;
    const int v = x <= 9 || span <= 0 ? 0 : (maximum - minimum) * (x - 10) / span;
    // A click near a thumb returns with value 0 and thumb None.
    c.nearThumb = std::abs(v - low) < 5 || std::abs(v - high) < 5;
    if (c.nearThumb) return c;
    c.value = v;
    if (v < low) {
        c.thumb = TrackClick::Thumb::Low;
    } else if (v > high) {
        c.thumb = TrackClick::Thumb::High;
    } else {
        // Between the thumbs, a click in the outer thirds picks the nearer thumb and one in the
        // middle third moves none; for low 60 and high 150 the third is 30, so 80 moves Low, 130
        // moves High and 100 moves nothing.
        const int third = (high - low) / 3;
        if (v < low + third)
            c.thumb = TrackClick::Thumb::Low;
        else if (v > high - third)
            c.thumb = TrackClick::Thumb::High;
    }
    return c;
}

} // namespace fw
