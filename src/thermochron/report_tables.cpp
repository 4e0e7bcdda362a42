/*
 * Turns a readings table into the column-major text tables that reports and exports read, and
 * reads cells back as numbers, times and spreadsheet text. Every numeric cell goes through
 * leadingNumber and numberFromText, so statistics and exports agree on what a cell holds. The
 * daily shapes each run one DailyBuilder. It walks the reading rows in order and opens a day row
 * when a reading's time is 1 or more past the current day's start. It places extreme rows beneath
 * that day row and fills the day row's four values in place when the day closes. reportTable picks
 * the shape and builds the time pattern from the options.
 */
#include "thermochron/report_tables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "thermochron/models.h"

namespace fw {

namespace {

// isFloat() without building a string: what it gathers is always one run of the text.
std::string_view leadingNumber(std::string_view text) {
    // A sign moves start to itself, and each digit or point extends end, so the result runs from
    // the last sign to the last digit or point before the first other character: "-12.5°C" gives
    // "-12.5".
    std::size_t start = 0, end = 0;
    bool seenPoint = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            end = i + 1;
        } else if (c == '.') {
            // A second point rejects the whole cell, not just its tail, so "1.2.3" gives an empty
            // view.
            if (seenPoint) return {};
            seenPoint = true;
            end = i + 1;
        } else if (c == '+' || (c == '-' && i == 0)) {
            start = i;
            end = i + 1;
        } else {
            break;
        }
    }
    // With nothing numeric leading, start and end both stay 0 and the view is empty.
    return text.substr(start, end - start);
}

} // namespace

std::optional<double> numberFromText(std::string_view text) {
    std::string_view digits = leadingNumber(text);
    // std::from_chars accepts no leading '+', so it is dropped here and "+7" reads as 7.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole run must convert: a lone "-" or "." fails from_chars and gives nullopt, and so
    // does a value that is not finite.
    if (ec != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<DeviceDateTime> timeFromText(std::string_view text, const DateTimePattern& pattern) {
    if (text.empty()) return 0.0;
    return pattern.parse(text);
}

namespace {

std::string_view withoutUnit(std::string_view cell, const ThermochronOptions& options) {
    // The unit is removed only when options.showUnits is 1 and the cell really ends with unitText;
    // any other cell comes back unchanged.
    if (options.showUnits != 1 || cell.empty()) return cell;
    const std::size_t n = options.unitText.size();
    if (cell.size() >= n && cell.substr(cell.size() - n) == options.unitText) cell.remove_suffix(n);
    return cell;
}

} // namespace

std::string temperatureSpreadsheetText(std::string_view cell, const ThermochronOptions& options) {
    return std::string(withoutUnit(cell, options));
}

double temperatureNumber(std::string_view cell, const ThermochronOptions& options) {
    return numberFromText(withoutUnit(cell, options)).value_or(-999);
}

std::string spreadsheetDateText(std::string_view cell, const DateTimePattern& pattern) {
    if (cell.empty()) return {};
    const auto t = pattern.parse(cell);
    if (!t) return {};
    return formatDateTime("dd/mmm/yyyy hh:nn", *t);
}

std::string formatDecimals(double value, int minDecimals, int maxDecimals) {
    // Infinities and NaN go to formatNumber3 instead of the digit arithmetic below.
    if (!std::isfinite(value)) return formatNumber3(value);
    const double power = std::pow(10.0, maxDecimals);
    const double direct = value * power;
    const double magnitude = std::fabs(direct);
    // Away from a half, rounding the scaled value directly gives the same digits.
    if (maxDecimals > 0 && maxDecimals < 10 && magnitude < 1e12 &&
        std::fabs(magnitude - std::floor(magnitude) - 0.5) > 1e-6) {
        const long long units = std::llround(direct);
        const unsigned long long mag = static_cast<unsigned long long>(units < 0 ? -units : units);
        const auto scale = static_cast<unsigned long long>(std::llround(power));
        std::string text = units < 0 ? "-" : "";
        text += std::to_string(mag / scale);
        std::string fraction = std::to_string(mag % scale);
        // Leading zeros are restored up to maxDecimals digits: 1.05 at 2 decimals is 105 units,
        // remainder 5, fraction "05".
        fraction.insert(0, static_cast<std::size_t>(maxDecimals) - fraction.size(), '0');
        // Trailing zeros are dropped down to minDecimals, and an emptied fraction takes the point
        // with it: 2.5 gives "2.5", 3.0 gives "3".
        while (static_cast<int>(fraction.size()) > minDecimals && fraction.back() == '0')
            fraction.pop_back();
        if (!fraction.empty()) text += '.' + fraction;
        return text == "-0" ? "0" : text;
    }
    // Halves round away from zero as the text reads (4.125 -> 4.13), after dropping the
    // binary noise of the scaling through 15 significant digits.
    char buffer[64];
    // Printing with %.15g removes the scaling's binary noise. 1.005 * 100 is stored just below
    // 100.5, prints as "100.5", rounds to 101, and the result is "1.01".
    std::snprintf(buffer, sizeof buffer, "%.15g", value * std::pow(10.0, maxDecimals));
    const double scaled = std::round(std::strtod(buffer, nullptr));
    std::snprintf(buffer, sizeof buffer, "%.*f", maxDecimals, scaled / std::pow(10.0, maxDecimals));
    std::string text = buffer;
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        std::size_t keep = text.size();
        while (keep > point + 1 + static_cast<std::size_t>(minDecimals) && text[keep - 1] == '0')
            --keep;
        // When only the point is left after trimming, it goes too.
        if (keep == point + 1) --keep;
        text.resize(keep);
    }
    // A result made only of '-', '0' and '.' is a negative zero and loses its sign: -0.4 with (0,
    // 0) prints "-0" and becomes "0".
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

TextTable allReadingsTable(const ReadingsTable& table) {
    // The table is column-major: out[c] holds column c's cells, one per reading row, with the
    // header left out.
    TextTable out(static_cast<std::size_t>(table.columnCount()));
    for (int c = 0; c < table.columnCount(); ++c) {
        auto& column = out[static_cast<std::size_t>(c)];
        column.reserve(static_cast<std::size_t>(table.rowCount()));
        for (int r = 0; r < table.rowCount(); ++r)
            column.emplace_back(table.cell(r, c));
    }
    return out;
}

namespace {

// These are the accumulators' starting values; any real reading replaces them, which is why a day
// without humidity keeps 100 and 0.
constexpr double StartLow = 99999, StartHigh = -99999, StartLowHum = 100, StartHighHum = 0;

struct DayValues {
    double low = StartLow, high = StartHigh, lowHum = StartLowHum, highHum = StartHighHum;
};

std::string number2(double value) {
    return formatDecimals(value, 0, 2);
}

class DailyBuilder {
public:
    explicit DailyBuilder(bool extremes) : extremes_(extremes), out_(5) {}

    TextTable build(const ReadingsTable& table, const DateTimePattern& pattern, double high,
                    double low) {
        // Only a third column counts as humidity, and a humidity cell that does not read as a
        // number leaves the humidity extremes unchanged.
        const bool humidity = table.columnCount() == 3;
        for (int r = 0; r < table.rowCount(); ++r) {
            const auto t = timeFromText(table.cell(r, 0), pattern);
            const auto temperature = numberFromText(table.cell(r, 1));
            if (!t || !temperature) continue;
            const std::optional<double> hum =
                humidity ? numberFromText(table.cell(r, 2)) : std::nullopt;
            // A reading 1 or more past the current day's start closes that day and opens the next
            // one at its floor, while an earlier time stays in the current day. Example: with day_
            // 45000, a reading at 45000.9 stays and one at 45001.2 opens day 45001.
            if (!dayRow_) {
                startDay(std::floor(*t));
            } else if (*t - day_ >= 1) {
                completeDay();
                values_ = DayValues{};
                startDay(std::floor(*t));
            }
            values_.low = std::min(values_.low, *temperature);
            values_.high = std::max(values_.high, *temperature);
            if (hum) {
                values_.lowHum = std::min(values_.lowHum, *hum);
                values_.highHum = std::max(values_.highHum, *hum);
            }
            if (extremes_ && (*temperature > high || *temperature < low)) {
                std::string time = "  ";
                timeOfDay_.appendTo(time, *t);
                // The humidity cell of an extreme row is copied as the table's text, not
                // reformatted.
                appendRow(
                    {std::move(time), *temperature > high ? number2(*temperature) : std::string(),
                     humidity ? std::string(table.cell(r, 2)) : std::string(),
                     *temperature < low ? number2(*temperature) : std::string(), std::string()});
            }
        }
        // The last day is completed here; when no reading could be read, the table is five empty
        // columns.
        if (dayRow_) completeDay();
        // The table is moved out, so each DailyBuilder serves a single build.
        return std::move(out_);
    }

private:
    void appendRow(std::array<std::string, 5> cells) {
        for (std::size_t c = 0; c < 5; ++c)
            out_[c].push_back(std::move(cells[c]));
    }
    void startDay(double day) {
        day_ = day;
        // dayRow_ keeps the day row's index because extreme rows may follow it before completeDay
        // fills it in place.
        dayRow_ = out_[0].size();
        appendRow({dayPattern_.format(day), {}, {}, {}, {}});
    }
    void completeDay() {
        const std::size_t row = *dayRow_;
        out_[1][row] = number2(values_.high);
        out_[2][row] = number2(values_.lowHum);
        out_[3][row] = number2(values_.low);
        out_[4][row] = number2(values_.highHum);
    }

    bool extremes_;
    DateTimePattern timeOfDay_{"hh:nn:ss"};
    DateTimePattern dayPattern_{"dd/mmm/yy"};
    TextTable out_;
    DayValues values_;
    double day_ = 0;
    std::optional<std::size_t> dayRow_;
};

} // namespace

TextTable dailyTable(const ReadingsTable& table, const DateTimePattern& pattern) {
    return DailyBuilder(false).build(table, pattern, 0, 0);
}

TextTable dailyExtremesTable(const ReadingsTable& table, const DateTimePattern& pattern,
                             double high, double low) {
    return DailyBuilder(true).build(table, pattern, high, low);
}

TextTable reportTable(const ReadingsTable& table, const ThermochronOptions& options,
                      ReportShape shape, double high, double low) {
    const DateTimePattern pattern(options.absoluteTimeFormat);
    switch (shape) {
    case ReportShape::Daily:
        return dailyTable(table, pattern);
    case ReportShape::DailyExtremes:
        return dailyExtremesTable(table, pattern, high, low);
    case ReportShape::AllReadings:
        // AllReadings, and any value outside the enum, fall through to the all-readings table.
        break;
    }
    return allReadingsTable(table);
}

} // namespace fw
