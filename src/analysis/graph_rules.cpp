/*
 * Pure arithmetic behind the log graph's controls, working on plain ranges and slider codes
 * without any chart types. Each function takes a range or code and returns a new one; none keeps
 * state. Limit codes are turned into values in the display unit or °C with zero calibration
 * arguments.
 */
#include "analysis/graph_rules.h"

namespace fw {

AxisRange extendLeftAxis(AxisRange automatic, double lowC, double highC, double lowDisplay,
                         double highDisplay) {
    AxisRange r = automatic;
    // It only widens the range. A 2 °C low limit under an automatic 3..7 range moves the lower
    // bound down to the limit's display value.
    if (lowC >= 0 && lowC <= 2.5 && lowDisplay < r.lower) r.lower = lowDisplay;
    if (highC >= 5 && highC <= 10 && highDisplay > r.upper) r.upper = highDisplay;
    return r;
}

int sliderClickCode(int y, int trackLength) {
    // Clicks in the top 10 pixels, and any click when the track has no length, read as 255.
    // Example: y = 110 on a 200-pixel track gives 255 − 25500/200 = 128.
    if (y <= 9) return 255;
    if (trackLength <= 0) return 255;
    // Whole-number division as the track's own arithmetic does it (towards zero).
    return 255 - (255 * (y - 10)) / trackLength;
}

SliderThumb sliderClickThumb(int code, int low, int high) {
    // A difference under 5 either way counts as near, so 4 codes away is near and 5 is not.
    auto near = [](int a, int b) { return a - b < 5 && b - a < 5; };
    if (near(code, low) || near(code, high)) return SliderThumb::None;
    if (code < low) return SliderThumb::Low;
    if (code > high) return SliderThumb::High;
    // Example: low 50 and high 200 give a third of 50. Code 90 moves Low, 160 moves High, and 125
    // moves nothing.
    const double third = (high - low) / 3.0;
    if (code < low + third) return SliderThumb::Low;
    if (code > high - third) return SliderThumb::High;
    return SliderThumb::None;
}

AxisRange stepRightAxis(AxisRange range, AxisStep step) {
    // Worked on 0..100: Expand gives 10..90, Compress gives −10..110, Up gives −10..90, Down gives
    // 10..110.
    const double a = (step == AxisStep::Expand || step == AxisStep::Up) ? -0.1 : 0.1;
    const double r = (range.upper - range.lower) * a;
    if (step == AxisStep::Expand || step == AxisStep::Compress)
        return {range.lower - r, range.upper + r};
    return {range.lower + r, range.upper + r};
}

AxisRange scrollAxis(AxisRange range, double fraction) {
    const double shift = (range.upper - range.lower) * fraction;
    return {range.lower + shift, range.upper + shift};
}

AxisRange zoomAxis(AxisRange range, double percent) {
    // A zero or negative percent leaves the range unchanged, which also avoids dividing by zero.
    if (percent <= 0) return range;
    const double centre = (range.lower + range.upper) / 2;
    // Example: 0..120 at 120 percent has centre 60 and half 50, giving 10..110.
    const double half = (range.upper - range.lower) / 2 * 100 / percent;
    return {centre - half, centre + half};
}

std::optional<double> limitValue(int code, int modelCode, TempFormat format) {
    // Raw codes are shown as they are; only units need a known model.
    if (format == TempFormat::Raw) return code;
    if (!isKnownModel(modelCode)) return std::nullopt;
    return tcCountToFloat(code, modelCode, 0, 0, 0, 0, false, format);
}

double limitCelsius(int code, int modelCode) {
    return countToC(code, modelCode, 0, 0, 0, 0, false);
}

} // namespace fw
