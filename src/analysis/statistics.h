#pragma once
// The statistics of a run of readings: count, minimum, maximum, average, mean kinetic
// temperature, refrigeration index and ice days. They are computed from the readings table's
// text, so they match what the user sees (display unit, calibration, rounding).
//
// A temperature cell that is not a number is skipped and counted; it never enters the
// minimum, average or MKT. A reading at or below -273.1 °C adds nothing to the MKT sum (its
// term tends to 0 there), so nothing divides by zero.

#include "thermochron/models.h"
#include "thermochron/readings_table.h"
#include "thermochron/thermochron_options.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The refrigeration index's product types, in the order of the setup window's list.
inline constexpr int RiProductTypeCount = 6;
struct RiProduct {
    std::string_view name; // the list text
    double value1, value2, value3;
    double factor; // the only figure that enters the index
};
const std::array<RiProduct, RiProductTypeCount>& riProducts();
// The product factor of a product type; type 0's for an index outside the list.
double riProductFactor(int productType);

// One row of the run: the time (days since 30/12/1899; 0 when the cell has none) and the
// temperature cell's text, unit text included.
struct StatisticsRow {
    double time = 0;
    std::string_view temperature;
};

struct StatisticsInput {
    TempFormat unit = TempFormat::Celsius; // Fahrenheit: MKT, RI and ice days convert to °C
    std::string unitText;                  // removed from the end of a cell when present
    int productType = 0;                   // RI product type
};

struct Statistics {
    int rows = 0;                      // rows in the run
    int count = 0;                     // rows whose temperature is a number
    int skipped = 0;                   // rows whose temperature is not a number
    double min = 0, max = 0, mean = 0; // display unit (0 when count is 0)
    double mkt = 0;                    // °C (display unit when it is Raw)
    double ri = 1;
    double iceDays = 0;
    std::string fromText, toText; // the time cells of the first and last row
};

Statistics computeStatistics(std::span<const StatisticsRow> rows, const StatisticsInput& input);

// Reads a temperature cell: the number left when the unit text is removed from its end.
std::optional<double> temperatureCellValue(std::string_view cell, std::string_view unitText);

// The rows first..last (reading rows of the table, 0-based, inclusive, in either order,
// clipped to the table) with their times read in the options' absolute time format.
struct TableRun {
    std::vector<StatisticsRow> rows;
    std::string fromText, toText;
};
TableRun tableRun(const ReadingsTable& table, const ThermochronOptions& options, int first,
                  int last);

// The last row "All" takes: the table's last row, or the one before it when the last row's
// temperature cell is empty. -1 for an empty table.
int lastAnalysableRow(const ReadingsTable& table);

// The panel's statistics over table rows first..last.
Statistics tableStatistics(const ReadingsTable& table, const ThermochronOptions& options, int first,
                           int last, int productType);

// The mean kinetic temperature of °C readings added one by one, for an activation energy in
// kJ/mol (gas constant 8.314472 J/(mol K), the panel's kelvin offset of 273.1). A reading at
// or below -273.1 °C adds nothing to the sum, as in the panel.
class MktSum {
public:
    static constexpr double DefaultActivationEnergy = 83.14472; // kJ/mol
    explicit MktSum(double activationEnergy = DefaultActivationEnergy);
    void add(double celsius);
    int count() const { return count_; }
    // °C; -273.1 when nothing was added or every term was 0.
    double value() const;

private:
    double activationOverGas_;
    double sum_ = 0;
    int count_ = 0;
};

// Panel texts: "0.0#" (one or two decimals) and "0.#" (ice days).
std::string formatStatistic(double value);
std::string formatIceDays(double value);

} // namespace fw
