#pragma once
// Resampling several series onto one time grid, for comparing downloads side by side.
//
// Each series keeps a cursor on its points. Row k of the grid has the time first + k * step;
// for each series the cursor skips every point before (time - step/2); a point then found
// before (time + step/2) is the series' value in that row and the cursor moves past it,
// otherwise the row has no value for the series (NoReading). A series whose cursor has
// passed its last point is finished.
//
// The walk fills rows while their time lies before `last` (the first row is always filled)
// and stops after a row at whose start every series had finished, so a range beyond all
// series ends with one row of empty cells. At most MaxResampledRows rows are filled; a range
// and step that would need more are refused with a message rather than cut short.
//
// Times are days since 30/12/1899.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw {

inline constexpr double NoReading = -9999;
inline constexpr int MaxResampledRows = 19999;

struct ResampleSeries {
    std::string title;
    std::vector<double> x; // ascending times
    std::vector<double> y;
};

enum class IntervalUnit { Seconds, Minutes };

// The grid step in days of `interval` seconds or minutes.
double gridStep(int interval, IntervalUnit unit);

struct ResampledTable {
    std::vector<std::string> titles; // one per series with points, in order
    std::vector<double> times;       // one per row
    std::vector<double> values;      // rows * titles.size(), row by row; NoReading when empty

    std::size_t rows() const { return times.size(); }
    std::size_t columns() const { return titles.size(); }
    double value(std::size_t row, std::size_t column) const {
        return values[row * titles.size() + column];
    }
};

struct ResampleOutcome {
    std::optional<ResampledTable> table;
    std::string message; // why there is no table (translated)
};

// Series without points take no column. The step must be positive.
ResampleOutcome resample(std::span<const ResampleSeries> series, double first, double last,
                         double step);

// The table as text: "Date/Time", then a tab and each title; one line per row (CR LF before
// it) with the time as "dd/mmm/yyyy hh:nn:ss", a tab, and each value (shortest general
// form) followed by a tab, or only the tab for an empty cell.
std::string resampledText(const ResampledTable& table);
// The same table as comma-separated values: the same times and numbers, commas between the
// cells (none after the last), titles quoted when they hold a comma or a quote.
std::string resampledCsv(const ResampledTable& table);

// The points of one series that a range analysis takes: from its first point at or after
// `from`, each point while its time lies before `to`.
struct RangePoints {
    std::size_t begin = 0, end = 0; // indexes into the series' points
};
RangePoints pointsInRange(std::span<const double> x, double from, double to);

} // namespace fw
