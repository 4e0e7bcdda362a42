#pragma once
// The log graph's number rules, apart from any chart library: the left axis extended to a
// cold-chain range, the limits slider's track click, the humidity axis buttons, and the
// limit labels.

#include "thermochron/models.h"

#include <optional>
#include <string>

namespace fw {

struct AxisRange {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// The left axis from its automatic range: a low limit from 0 to 2.5 °C below the automatic
// minimum becomes the minimum; a high limit from 5 to 10 °C above the automatic maximum
// becomes the maximum (so a 2..8 °C range always shows both limit lines). The tests are in
// °C; the bound set is the limit in the display unit (lowDisplay / highDisplay), which the
// automatic range is in.
AxisRange extendLeftAxis(AxisRange automatic, double lowC, double highC, double lowDisplay,
                         double highDisplay);

// The code (0..255, 255 at the top) a click on the vertical limits slider's track stands
// for: y pixels from the slider's top, `trackLength` the slider's height less both track end
// offsets.
int sliderClickCode(int y, int trackLength);

// Which thumb a track click at `code` moves: nothing within 5 codes of either thumb; below
// the low thumb the low one, above the high thumb the high one; between them the low thumb
// in the lower third of the gap, the high one in the upper third, nothing in the middle.
enum class SliderThumb { None, Low, High };
SliderThumb sliderClickThumb(int code, int low, int high);

// The humidity axis buttons.
enum class AxisStep { Expand, Compress, Up, Down };
AxisRange stepRightAxis(AxisRange range, AxisStep step);

// The scroll buttons: the span shifted by `fraction` of itself (0.1 or -0.1).
AxisRange scrollAxis(AxisRange range, double fraction);
// Zoom about the centre: 120 percent zooms in (the span shrinks by 1.2), 80 percent out.
AxisRange zoomAxis(AxisRange range, double percent);

// A limit code as the labels show it: "0.###" in the display unit with the unit text when
// units are shown, the code itself for raw counts; nullopt when the model cannot convert it.
std::optional<double> limitValue(int code, int modelCode, TempFormat format);
// The limit in °C (for the axis rule and the HACCP tests).
double limitCelsius(int code, int modelCode);

} // namespace fw
