/*
 * Computes run statistics over a table's rows. tableStatistics has tableRun pick and time-stamp
 * the rows. computeStatistics then parses each temperature cell and accumulates the minimum,
 * maximum, mean, mean kinetic temperature, an RI index through the product factor, and ice days.
 * MktSum accumulates a mean kinetic temperature reading by reading for any activation energy.
 * formatStatistic and formatIceDays render results with trailing zeros trimmed.
 */
#include "analysis/statistics.h"

#include "core/date_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace fw {

namespace {

constexpr double ActivationOverGas = 9982.68; // 83 kJ/mol over the gas constant, kelvin
// The Kelvin offset used by every MKT here is 273.1, not 273.15.
constexpr double KelvinOffset = 273.1;

// riProductFactor reads each entry's factor; an index outside the table falls back to the first
// entry.
constexpr std::array<RiProduct, RiProductTypeCount> Products = {{
    {"Carcase", 6.5, 51.7, 0.993, 0.198207918582296},
    {"Boxed Trim", 6.5, 51.7, 0.993, 0.198207918582296},
    {"Primal (slowest cooling point is lean)", 5.4, 86.5, 0.993, 0.169371200663718},
    {"Primal (slowest cooling point is fat)", 6.8, 0, 0.99, 0.196999080848916},
    {"Offal", 6.8, 51.0, 0.99, 0.191353699928819},
    {"Separated meat", 6.8, 51.0, 0.99, 0.191353699928819},
}};

// Only spaces and tabs are trimmed.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

const std::array<RiProduct, RiProductTypeCount>& riProducts() {
    return Products;
}

double riProductFactor(int productType) {
    if (productType < 0 || productType >= RiProductTypeCount) productType = 0;
    return Products[static_cast<std::size_t>(productType)].factor;
}

std::optional<double> temperatureCellValue(std::string_view cell, std::string_view unitText) {
    cell = trimmed(cell);
    // A trailing unit text is removed before parsing: " 21.5 °C" with unit text "°C" gives 21.5.
    if (!unitText.empty() && cell.size() >= unitText.size() &&
        cell.substr(cell.size() - unitText.size()) == unitText)
        cell = trimmed(cell.substr(0, cell.size() - unitText.size()));
    if (cell.empty()) return std::nullopt;
    // from_chars takes no leading plus, so it is dropped first: "+3" gives 3.
    if (cell.front() == '+') cell.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // The whole cell must be a finite number, so "3x", "inf" and "nan" are rejected.
    if (ec != std::errc{} || end != cell.data() + cell.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Statistics computeStatistics(std::span<const StatisticsRow> rows, const StatisticsInput& input) {
    Statistics s;
    s.rows = static_cast<int>(rows.size());
    // These are sentinels that any real reading replaces; they are copied out only when some
    // reading counted.
    double minimum = 99999999, maximum = -9999999, sum = 0, mktSum = 0, riLog = 0;
    double iceDays = 0, previousTime = 0;
    const double factor = riProductFactor(input.productType);
    // The MKT term and the RI step's logarithm depend on the temperature alone, and a run
    // holds few distinct temperatures: each is worked out once.
    struct Terms {
        double mkt = 0;   // e^(-E / (Tc + 273.1)); 0 at or below -273.1 °C
        double riLog = 0; // ln(1 + u / 60) of the RI step, 0 outside 4.14 < Tc < 49.55
        bool riStep = false;
    };
    // Keyed by the exact °C value, so 10.0 and 10.0000001 are worked out separately.
    std::unordered_map<double, Terms> known;
    known.reserve(512);
    auto termsOf = [&](double tc) -> const Terms& {
        auto [it, added] = known.try_emplace(tc);
        if (added) {
            Terms& t = it->second;
            const double kelvin = tc + KelvinOffset;
            if (kelvin > 0) t.mkt = std::exp(-ActivationOverGas / kelvin);
            // Example with the first product's factor at 10 °C: u ≈ 0.198 × 0.2345 × 5.86 × (1 -
            // e^-10.4) ≈ 0.272, so riLog ≈ ln(1.00454) ≈ 0.00453.
            if (tc > 4.14 && tc < 49.55) {
                const double u =
                    factor * 0.2345 * (tc - 4.14) * (1 - std::exp(0.2636 * (tc - 49.55)));
                t.riLog = std::log1p(u / 60);
                t.riStep = true;
            }
        }
        return it->second;
    };
    for (const StatisticsRow& row : rows) {
        const double t = row.time;
        // The first row seeds the previous time, so it adds no time step. Rows whose time stays 0,
        // as tableRun gives outside the absolute format, keep every step at 0, which leaves ri at
        // 1 and iceDays at 0.
        if (previousTime == 0) previousTime = t;
        const std::optional<double> value = temperatureCellValue(row.temperature, input.unitText);
        if (!value) {
            // The time step runs on to the next reading that counts.
            ++s.skipped;
            continue;
        }
        const double shown = *value; // in the display unit
        ++s.count;
        minimum = std::min(minimum, shown);
        maximum = std::max(maximum, shown);
        sum += shown;
        // 50 °F gives (50 - 32) / 1.8 = 10 °C. The display value itself feeds min, max and mean.
        const double tc = input.unit == TempFormat::Fahrenheit ? (shown - 32) / 1.8 : shown;
        const Terms& terms = termsOf(tc);
        const double delta = t - previousTime;
        // RI product x (1 + u / 60)^(24 delta), kept as its logarithm.
        if (terms.riStep && delta > 0) riLog += 24 * delta * terms.riLog;
        // Each day at tc adds (1 + 0.1 tc)^2, so half a day at 10 °C adds 4 × 0.5 = 2.
        if (delta > 0) iceDays += (1 + 0.1 * tc) * (1 + 0.1 * tc) * delta;
        // Every counted reading enters the MKT mean equally, whatever its time step.
        mktSum += terms.mkt;
        previousTime = t;
    }
    if (s.count > 0) {
        s.min = minimum;
        s.max = maximum;
        s.mean = sum / s.count;
        const double mean = mktSum / s.count;
        // The MKT inverts the mean of e^(-E/T): if every reading is 25 °C, the mean is
        // e^(-9982.68/298.1) and the result is 25 again. Readings all at or below -273.1 °C give a
        // zero mean and a result of -273.1.
        s.mkt = mean > 0 ? ActivationOverGas / -std::log(mean) - KelvinOffset : -KelvinOffset;
    }
    // Continuing the 10 °C example over one day, riLog is 24 × 0.00453 ≈ 0.109 and ri ≈ e^0.218 ≈
    // 1.24. With no RI step, ri is 1.
    s.ri = std::exp(2 * riLog); // the index is the product squared
    s.iceDays = iceDays;
    return s;
}

TableRun tableRun(const ReadingsTable& table, const ThermochronOptions& options, int first,
                  int last) {
    TableRun run;
    const int rowCount = table.rowCount();
    if (rowCount == 0) return run;
    // Rows may be given in either order and are clamped to the table, so first -5 and last 99 on a
    // 10-row table cover rows 0..9.
    if (first > last) std::swap(first, last);
    first = std::clamp(first, 0, rowCount - 1);
    last = std::clamp(last, 0, rowCount - 1);
    const DateTimePattern pattern(options.absoluteTimeFormat);
    run.rows.reserve(static_cast<std::size_t>(last - first + 1));
    for (int r = first; r <= last; ++r) {
        const std::string_view timeCell = table.cell(r, 0);
        double t = 0;
        // Only the absolute time format is parsed; an unparseable or empty cell gives time 0.
        if (options.timeFormat == TimeFormat::Absolute && !timeCell.empty())
            t = pattern.parse(timeCell).value_or(0);
        run.rows.push_back(StatisticsRow{t, table.cell(r, 1)});
    }
    // The range texts are the time cells of the clamped first and last rows.
    run.fromText = std::string(table.cell(first, 0));
    run.toText = std::string(table.cell(last, 0));
    return run;
}

int lastAnalysableRow(const ReadingsTable& table) {
    const int last = table.rowCount() - 1;
    if (last < 0) return -1;
    // A last row with an empty temperature cell is left out, so 10 rows with row 9 empty give 8.
    // Only that one row is dropped.
    return table.cell(last, 1).empty() ? last - 1 : last;
}

Statistics tableStatistics(const ReadingsTable& table, const ThermochronOptions& options, int first,
                           int last, int productType) {
    const TableRun run = tableRun(table, options, first, last);
    StatisticsInput input;
    input.unit = options.tempFormat;
    // The unit text is stripped from cells only when units are shown in them (showUnits 1).
    if (options.showUnits == 1) input.unitText = options.unitText;
    input.productType = productType;
    Statistics s = computeStatistics(run.rows, input);
    s.fromText = run.fromText;
    s.toText = run.toText;
    return s;
}

// Divides the activation energy in kJ/mol by the gas constant in kJ/(mol K). An input of 83 gives
// about 9982.7, the value computeStatistics fixes.
MktSum::MktSum(double activationEnergy) : activationOverGas_(activationEnergy / 8.314472e-3) {}

void MktSum::add(double celsius) {
    const double kelvin = celsius + KelvinOffset;
    if (kelvin > 0) sum_ += std::exp(-activationOverGas_ / kelvin);
    // A reading at or below -273.1 °C adds nothing to the sum but still counts, which lowers the
    // mean.
    ++count_;
}

double MktSum::value() const {
    // No readings give a zero mean and so a result of -273.1.
    const double mean = count_ > 0 ? sum_ / count_ : 0;
    return mean > 0 ? activationOverGas_ / -std::log(mean) - KelvinOffset : -KelvinOffset;
}

namespace {

std::string formatDecimals(double value, int minDecimals, int maxDecimals) {
    char buffer[64];
    // The value is printed at maxDecimals, then trailing zeros are cut back to minDecimals.
    // formatStatistic(21.5) goes from 21.50 to 21.5, and formatStatistic(3) stays 3.0.
    std::snprintf(buffer, sizeof buffer, "%.*f", maxDecimals, value);
    std::string text = buffer;
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return text;
    std::size_t keep = text.size();
    while (keep > point + 1 + static_cast<std::size_t>(minDecimals) && text[keep - 1] == '0')
        --keep;
    // With minDecimals 0, a bare point is dropped too, so formatIceDays(2) goes from 2.0 to 2.
    if (keep == point + 1) --keep;
    text.resize(keep);
    // A negative value that rounds to zero loses its sign: formatStatistic(-0.001) gives 0.0.
    if (text == "-0" || text == "-0.0") text.erase(0, 1);
    return text;
}

} // namespace

std::string formatStatistic(double value) {
    return formatDecimals(value, 1, 2);
}

std::string formatIceDays(double value) {
    return formatDecimals(value, 0, 1);
}

} // namespace fw
