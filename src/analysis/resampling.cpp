/*
 * Puts several series on one time grid. resample walks the rows, keeping one Cursor per series
 * with points, and returns either the table or a translated refusal. resampledText and
 * resampledCsv render a table through the shared tableText. pointsInRange picks one series' index
 * range for an analysis.
 */
#include "analysis/resampling.h"

#include "core/date_time.h"
#include "core/translate.h"
#include "thermochron/table_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fw {

namespace {

// Tracks the next unread point of one series; active turns false once the index passes the last
// point.
struct Cursor {
    const ResampleSeries* series = nullptr;
    std::size_t index = 0;
    bool active = false;
};

std::string tooManyRowsMessage() {
    return withArgument(translate("The range and interval need more than %1 rows. Choose a "
                                  "larger interval or a shorter range.",
                                  "RSMultigraphTooManyRows"),
                        std::to_string(MaxResampledRows));
}

} // namespace

double gridStep(int interval, IntervalUnit unit) {
    // For example, 30 seconds is 30 / 86400 days and 15 minutes is 15 / 1440.
    return interval * (unit == IntervalUnit::Seconds ? 1.0 / 86400.0 : 1.0 / 1440.0);
}

ResampleOutcome resample(std::span<const ResampleSeries> series, double first, double last,
                         double step) {
    ResampleOutcome outcome;
    ResampledTable table;
    std::vector<Cursor> cursors;
    for (const ResampleSeries& s : series) {
        // Only points with both a time and a value count. A series with none gets no cursor and no
        // column.
        const std::size_t count = std::min(s.x.size(), s.y.size());
        if (count == 0) continue;
        cursors.push_back({&s, 0, true});
        table.titles.push_back(s.title);
    }
    // A zero, negative or NaN step is refused with the too-many-rows message before any row is
    // built.
    if (!(step > 0)) {
        outcome.message = tooManyRowsMessage();
        return outcome;
    }
    const double half = step / 2;
    for (std::size_t row = 0;; ++row) {
        // The check comes before a row is added, so a table never holds more than MaxResampledRows
        // rows. Reaching the limit discards the whole table.
        if (row == static_cast<std::size_t>(MaxResampledRows)) {
            outcome.message = tooManyRowsMessage();
            return outcome;
        }
        // Computed from the start rather than summed, so that long grids do not drift.
        const double time = first + static_cast<double>(row) * step;
        bool anyActive = false;
        table.times.push_back(time);
        for (Cursor& c : cursors) {
            const std::size_t count = std::min(c.series->x.size(), c.series->y.size());
            // Read before the cursor moves, so the row in which a series finishes still counts as
            // active.
            anyActive = anyActive || c.active;
            while (c.active && c.series->x[c.index] < time - half) {
                if (++c.index >= count) c.active = false;
            }
            // Each row's window runs from time - half up to, but not including, time + half. At a
            // 1-minute step, a point 29 s after the row time is taken, while one 30 s after goes
            // to the next row. Only the first point in a window is taken; the next row's skip loop
            // drops any others.
            if (c.active && c.series->x[c.index] < time + half) {
                table.values.push_back(c.series->y[c.index]);
                if (++c.index >= count) c.active = false;
            } else {
                table.values.push_back(NoReading);
            }
        }
        const double next = first + static_cast<double>(row + 1) * step;
        if (!(next < last) || !anyActive) break;
    }
    outcome.table = std::move(table);
    return outcome;
}

namespace {

// The tab form ends every cell with its separator; the comma form puts one between cells.
std::string tableText(const ResampledTable& table, bool csv) {
    const char separator = csv ? ',' : '\t';
    std::string text = "Date/Time";
    for (const std::string& title : table.titles) {
        text += separator;
        if (csv)
            appendCsvCell(text, title, CsvCell::Text);
        else
            text += title;
    }
    const DateTimePattern pattern("dd/mmm/yyyy hh:nn:ss");
    for (std::size_t r = 0; r < table.rows(); ++r) {
        text += "\r\n";
        pattern.appendTo(text, table.times[r]);
        // The tab form puts a separator after the time and after each cell; the comma form puts
        // one before each cell.
        if (!csv) text += separator;
        for (std::size_t c = 0; c < table.columns(); ++c) {
            if (csv) text += separator;
            const double v = table.value(r, c);
            if (v != NoReading) {
                char buffer[32];
                // Up to 15 significant digits with no trailing zeros, so 21.5 prints as 21.5.
                std::snprintf(buffer, sizeof buffer, "%.15g", v);
                text += buffer;
            }
            if (!csv) text += separator;
        }
    }
    // Only the comma form ends with a line break.
    if (csv) text += "\r\n";
    return text;
}

} // namespace

std::string resampledText(const ResampledTable& table) {
    return tableText(table, false);
}

std::string resampledCsv(const ResampledTable& table) {
    return tableText(table, true);
}

RangePoints pointsInRange(std::span<const double> x, double from, double to) {
    RangePoints r;
    // lower_bound needs x in ascending order; begin is the first index with x at or after from.
    r.begin = static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), from) - x.begin());
    r.end = r.begin;
    // A to at or before from gives an empty range.
    while (r.end < x.size() && x[r.end] < to)
        ++r.end;
    return r;
}

} // namespace fw
