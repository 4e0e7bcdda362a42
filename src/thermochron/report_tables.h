#pragma once
// Report data tables: the readings table turned into text tables of three shapes, which the
// spreadsheet and word-processor exports and the printed reports read.
//
//   all readings          one column per table column, one row per reading, cells as shown
//   daily                 one row per day that has readings (five columns, below)
//   daily with extremes   each day row followed by the day's readings outside the limits
//
// Daily columns:   day row                 extreme row
//   0              the day, "dd/mmm/yy"    two spaces + the reading's time, "hh:nn:ss"
//   1              highest temperature     the temperature when above the high limit
//   2              lowest humidity         the reading's humidity (tables with humidity)
//   3              lowest temperature      the temperature when below the low limit
//   4              highest humidity        empty
// Numbers are written "0.##". Without a humidity column a day row's humidity cells read 100
// and 0. A reading whose time or temperature cell cannot be read is left out of the daily
// shapes (a table of relative times has no days).
//
// The cell conversions below are the one way the exports, the statistics and the database
// read a readings-table cell back, so a cell means the same everywhere.

#include "core/date_time.h"
#include "thermochron/readings_table.h"
#include "thermochron/thermochron_options.h"

#include <optional>
#include <string>
#include <string_view>

namespace fw {

enum class ReportShape { AllReadings = 1, Daily = 2, DailyExtremes = 3 };

// The number of a cell: its leading numeric part as isFloat() takes it ("12.5°C" -> 12.5,
// "1.2.3" -> nothing), read with "." as the decimal point. nullopt when nothing numeric leads.
std::optional<double> numberFromText(std::string_view text);

// The time of a cell read with the absolute time pattern; an empty cell gives 0, a cell the
// pattern cannot read gives nullopt.
std::optional<DeviceDateTime> timeFromText(std::string_view text, const DateTimePattern& pattern);

// A temperature cell as spreadsheet text: with units shown, the unit text removed from its end.
std::string temperatureSpreadsheetText(std::string_view cell, const ThermochronOptions& options);
// A temperature cell as a number (units removed first); -999 when no number leads.
double temperatureNumber(std::string_view cell, const ThermochronOptions& options);
// A time cell as "dd/mm/yyyy hh:nn" with the short month name ("05/Mar/2024 10:15"); empty
// for an empty or unreadable cell.
std::string spreadsheetDateText(std::string_view cell, const DateTimePattern& pattern);

// `value` with between minDecimals and maxDecimals decimals ("0.##" is 0, 2); never "-0".
std::string formatDecimals(double value, int minDecimals, int maxDecimals);

TextTable allReadingsTable(const ReadingsTable& table);
TextTable dailyTable(const ReadingsTable& table, const DateTimePattern& pattern);
// Extremes: temperatures strictly above `high` or strictly below `low` (as read from the table).
TextTable dailyExtremesTable(const ReadingsTable& table, const DateTimePattern& pattern,
                             double high, double low);

// The shape's table, times read with the options' absolute time format.
TextTable reportTable(const ReadingsTable& table, const ThermochronOptions& options,
                      ReportShape shape, double high, double low);

} // namespace fw
