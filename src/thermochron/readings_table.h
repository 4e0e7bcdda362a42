#pragma once
// The readings table: the decoded readings as text, one row per reading, as the Log tab
// shows them and the exports, statistics and reports read them. The window's table view is a
// thin adapter over this model.
//
// Columns: "When" (by the time format), "Reading" (tcCountToString of the count), and for the
// DS1923 "%RH". Grid coordinates put the header in row 0 and reading i in row i + 1; the
// editing operations ("Delete Before", "Delete After") change only the table, never the
// results record.
//
// Cells live in one text buffer (no allocation per cell; rows with the same count share one
// reading text), so a full mission of 8,192 readings builds and exports in well under a
// millisecond.

#include "core/date_time.h"
#include "thermochron/results_record.h"
#include "thermochron/thermochron_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

class ReadingsTable {
public:
    // Rebuilds the table from a decode.
    void build(const ResultsRecord& record, const ThermochronOptions& options);
    void clear();
    // A table of the given cells: `headers` names the columns, each row holds one cell per
    // column (a short row is padded with empty cells, a long one cut).
    void assign(std::vector<std::string> headers,
                const std::vector<std::vector<std::string>>& rows);

    int columnCount() const { return columns_; }
    // Reading rows (without the header).
    int rowCount() const { return static_cast<int>(cells_.size() / (columns_ ? columns_ : 1)); }
    std::string_view headerText(int column) const;
    // Reading row `row` (0-based), column `column`; empty outside the table.
    std::string_view cell(int row, int column) const;

    // Grid coordinates: row 0 is the header, row r >= 1 is reading row r - 1.
    int gridRowCount() const { return rowCount() + 1; }
    std::string_view gridCell(int gridRow, int column) const;

    // The selected rectangle (grid coordinates, inclusive, in any order; clipped to the
    // table) as text: cells joined by tabs, rows by CR LF, no line break after the last row.
    std::string copyText(int gridRow1, int column1, int gridRow2, int column2) const;
    // Every cell, header included ("Copy all", "Table to clipboard").
    std::string copyAllText() const;

    // "Delete Before" on grid row r (a reading row): rows r .. last become rows 1 ...
    // Returns false (table unchanged) when r is not a reading row.
    bool deleteBefore(int gridRow);
    // "Delete After" on grid row r: the table ends at r. False (table unchanged) when r is
    // the last row or not a reading row.
    bool deleteAfter(int gridRow);

    // Appends every reading row as "col0,col1[,col2]" + CR LF (the text export's body).
    void appendRowsCsv(std::string& out) const;
    // Bytes appendRowsCsv() adds.
    std::size_t csvSize() const;

private:
    struct CellRef {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    std::string_view view(const CellRef& ref) const {
        return std::string_view(text_.data() + ref.offset, ref.length);
    }

    int columns_ = 0;
    std::string text_;           // every cell's text, one after another
    std::vector<CellRef> cells_; // row-major, columns_ per row
    std::vector<std::string> headers_;
};

// The histogram table of a decode: one (label, value) row per non-empty bin, labelled and
// valued as the histogram decoding says (histogramLabel, histogramValue). A DS1921 keeps its
// own histogram; for a logger that keeps none the temperature readings are counted into the
// DS1921's bins, 2 °C wide from even degrees, labelled by their lower edge in the display unit
// (°C in raw display), the duration in minutes and the percentage of the readings counted.
std::vector<std::pair<std::string, std::string>>
histogramTableRows(const ResultsRecord& record, const ThermochronOptions& options);

// The histogram table's heading: "Histogram values", saying so when the readings were counted.
std::string histogramHeading(const ResultsRecord& record);

// The leading numeric part of a table cell ("12.5°C" -> "12.5", "-3" -> "-3", "1.2.3" -> "").
std::string isFloat(std::string_view theString);

// A text table (columns of text cells of equal length) as tab-separated text for the
// spreadsheet export: format 1 every column; formats 2 and 3 columns 0, 3, 1 and, with
// humidity, 2 and 4; other formats nothing for the row. Each row ends with CR LF. A column
// the table lacks gives an empty cell.
using TextTable = std::vector<std::vector<std::string>>;
std::string readingsToText(const TextTable& readings, int format, bool isHumidity);

// A time of the logger's clock as the options show absolute times: by `pattern` (made from
// options.absoluteTimeFormat) on the logger's clock, or in ISO 8601 in UTC or in this
// computer's zone (options.timeBasis). False, nothing appended, for an invalid time.
bool appendAbsoluteTime(std::string& out, DeviceDateTime loggerTime, const DateTimePattern& pattern,
                        const ThermochronOptions& options);

// A time of the logger's clock as a time on the basis the options show: itself on the logger's
// clock, UTC, or this computer's wall-clock time at that moment (local; nullopt where the zone
// is unknown).
std::optional<DeviceDateTime> timeOnBasis(DeviceDateTime loggerTime,
                                          const ThermochronOptions& options);

// "0.###" of a value, the same text as formatNumber3(), without going through the C library
// for the common case.
void appendNumber3(std::string& out, double value);

} // namespace fw
