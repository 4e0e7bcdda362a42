/*
 * Tests computeStatistics on text cells paired with day-number times. The figures checked are the
 * count, min, max, mean, mean kinetic temperature (mkt), the ri index and ice days, which depend
 * on the time steps between rows. Readings keeps cells and times in parallel vectors, hourly
 * spaces them an hour apart from T0, and stats fills a StatisticsInput with the unit, unit text
 * and product type. The file also checks the parsing of single cells and the text shown in the
 * panel.
 */
#include "analysis/statistics.h"

#include "core/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fw {
namespace {

// Times are in days, so an hour is 1/24.
constexpr double Day = 1.0;
constexpr double Hour = 1.0 / 24;
constexpr double T0 = 45000; // any date

// rows() indexes times by the position of each cell, so times must hold at least as many entries
// as cells.
struct Readings {
    std::vector<std::string> cells;
    std::vector<double> times;
    std::vector<StatisticsRow> rows() const {
        std::vector<StatisticsRow> r;
        for (std::size_t i = 0; i < cells.size(); ++i)
            r.push_back({times[i], cells[i]});
        return r;
    }
};

// Cell i is given the time T0 + i hours.
Readings hourly(std::vector<std::string> cells) {
    Readings run{std::move(cells), {}};
    for (std::size_t i = 0; i < run.cells.size(); ++i)
        run.times.push_back(T0 + i * Hour);
    return run;
}

// The defaults are Celsius, product type 0 and no unit suffix to strip.
Statistics stats(const Readings& run, TempFormat unit = TempFormat::Celsius, int product = 0,
                 std::string unitText = {}) {
    StatisticsInput input;
    input.unit = unit;
    input.unitText = std::move(unitText);
    input.productType = product;
    return computeStatistics(run.rows(), input);
}

// With a single row there is no time step, so ri stays at 1 and ice days at 0, while mkt equals
// the reading.
TEST(Statistics, ASingleRow) {
    const Statistics s = stats(hourly({"3.5"}));
    EXPECT_EQ(s.count, 1);
    EXPECT_DOUBLE_EQ(s.min, 3.5);
    EXPECT_DOUBLE_EQ(s.max, 3.5);
    EXPECT_DOUBLE_EQ(s.mean, 3.5);
    EXPECT_NEAR(s.mkt, 3.5, 1e-9);
    EXPECT_DOUBLE_EQ(s.ri, 1);
    EXPECT_DOUBLE_EQ(s.iceDays, 0);
}

TEST(Statistics, TwoRowsAnHourApart) {
    const Statistics s = stats(hourly({"0", "20"}));
    EXPECT_EQ(s.count, 2);
    EXPECT_DOUBLE_EQ(s.mean, 10);
    EXPECT_NEAR(s.iceDays, 9 * Hour, 1e-9); // (1 + 2)^2 x 1/24 = 0.375
    EXPECT_GT(s.mkt, s.mean);
    EXPECT_LT(s.mkt, s.max);
    EXPECT_NEAR(s.mkt, 14.8, 0.1);
    // MKT by its formula.
    const double e = (std::exp(-9982.68 / 273.1) + std::exp(-9982.68 / 293.1)) / 2;
    // The expected mkt averages exp(-9982.68 / T) over both readings, with T offset by 273.1, then
    // turns the average back into a temperature.
    EXPECT_NEAR(s.mkt, 9982.68 / -std::log(e) - 273.1, 1e-9);
    // RI: one step at 20 °C for 1 hour with the carcase factor.
    const double u =
        0.198207918582296 * 0.2345 * (20 - 4.14) * (1 - std::exp(0.2636 * (20 - 49.55)));
    // 24 * Hour is 1, the step's length in hours. The expected ri is (1 + u / 60) raised to that
    // power and then squared, with u taken from the 20 °C reading that ends the step.
    EXPECT_NEAR(s.ri, std::pow(std::pow(1 + u / 60, 24 * Hour), 2), 1e-9);
}

// Each step is judged by the reading that ends it, so the leading 10 °C adds nothing; readings
// exactly at 4.14 or 49.55 leave ri at 1, and 4.2 raises it.
TEST(Statistics, RiStepsOnlyStrictlyBetween4_14And49_55) {
    for (const char* t : {"4.14", "4", "49.55", "60", "-5"})
        EXPECT_DOUBLE_EQ(stats(hourly({"10", t, t})).ri, 1) << t;
    EXPECT_GT(stats(hourly({"10", "4.2"})).ri, 1);
}

// Product types 0 and 1 give the same index and type 2 gives a lower one; the unknown type 9
// matches type 0.
TEST(Statistics, ProductTypeChangesTheIndex) {
    const Readings run = hourly({"10", "15", "25"});
    EXPECT_GT(stats(run, TempFormat::Celsius, 0).ri, stats(run, TempFormat::Celsius, 2).ri);
    EXPECT_DOUBLE_EQ(stats(run, TempFormat::Celsius, 0).ri, stats(run, TempFormat::Celsius, 1).ri);
    EXPECT_DOUBLE_EQ(stats(run, TempFormat::Celsius, 9).ri, stats(run, TempFormat::Celsius, 0).ri);
}

// The Fahrenheit cells are the Celsius ones converted, so mkt, ri and ice days come out equal in
// both units, while min, max and mean stay in °F; (32 + 41 + 68 + 86) / 4 = 56.75.
TEST(Statistics, FahrenheitGivesTheSameMktRiAndIceDays) {
    const Readings c = hourly({"0", "5", "20", "30"});
    const Readings f = hourly({"32", "41", "68", "86"});
    const Statistics sc = stats(c), sf = stats(f, TempFormat::Fahrenheit);
    EXPECT_NEAR(sf.mkt, sc.mkt, 1e-9);
    EXPECT_NEAR(sf.ri, sc.ri, 1e-12);
    EXPECT_NEAR(sf.iceDays, sc.iceDays, 1e-12);
    EXPECT_DOUBLE_EQ(sf.min, 32);
    EXPECT_DOUBLE_EQ(sf.max, 86);
    EXPECT_DOUBLE_EQ(sf.mean, 56.75);
}

// rows counts every cell, count only the parsed numbers, and skipped the rest, so 5 = 2 + 3.
TEST(Statistics, CellsThatAreNotNumbersAreSkippedAndCounted) {
    const Statistics s = stats(hourly({"4", "", "abc", "6", "1.2.3"}));
    EXPECT_EQ(s.rows, 5);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.skipped, 3);
    EXPECT_DOUBLE_EQ(s.min, 4);
    EXPECT_DOUBLE_EQ(s.mean, 5);
    // The time step runs on over the skipped rows: 3 hours at 6 °C.
    EXPECT_NEAR(s.iceDays, 1.6 * 1.6 * 3 * Hour, 1e-9);
}

// The suffix passed as unitText is stripped from the end of each cell before the number is parsed.
TEST(Statistics, UnitTextIsRemovedFromTheEnd) {
    const Statistics s = stats(hourly({"4.5\xC2\xB0"
                                       "C",
                                       "-1\xC2\xB0"
                                       "C"}),
                               TempFormat::Celsius, 0,
                               "\xC2\xB0"
                               "C");
    EXPECT_EQ(s.count, 2);
    EXPECT_DOUBLE_EQ(s.min, -1);
}

// At or below the offset temperature, mkt stays finite; for a single reading of -273.1 it equals
// that reading.
TEST(Statistics, AtOrBelowAbsoluteZeroNoDivisionByZero) {
    Statistics s = stats(hourly({"-273.1"}));
    EXPECT_TRUE(std::isfinite(s.mkt));
    EXPECT_DOUBLE_EQ(s.mkt, -273.1);
    s = stats(hourly({"-300", "10"}));
    EXPECT_TRUE(std::isfinite(s.mkt));
    EXPECT_LT(s.mkt, 10);
}

// With nothing parsed, the mean falls back to 0 and mkt is still finite.
TEST(Statistics, NoNumbersAtAll) {
    const Statistics s = stats(hourly({"x", ""}));
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.skipped, 2);
    EXPECT_DOUBLE_EQ(s.mean, 0);
    EXPECT_TRUE(std::isfinite(s.mkt));
}

TEST(Statistics, RowsWithoutTimeMakeNoStep) {
    // The first row has no time: the steps begin at the second row.
    EXPECT_DOUBLE_EQ(stats(Readings{{"10", "10"}, {0, T0 + Day}}).iceDays, 0);
    // A time of 0 counts as no time, so only the step from T0 to T0 + Day counts: (1 + 10 / 10)^2
    // × 1 day = 4 days.
    EXPECT_DOUBLE_EQ(stats(Readings{{"10", "10", "10"}, {0, T0, T0 + Day}}).iceDays, 4 * Day);
}

// Surrounding spaces, a leading plus sign and a unit suffix after a space are accepted; trailing
// text, "nan" and an empty cell give no value.
TEST(Statistics, TemperatureCellValue) {
    EXPECT_EQ(temperatureCellValue(" 12.5 ", ""), 12.5);
    EXPECT_EQ(temperatureCellValue("+3", ""), 3);
    EXPECT_EQ(temperatureCellValue("12.5 \xC2\xB0"
                                   "F",
                                   "\xC2\xB0"
                                   "F"),
              12.5);
    EXPECT_FALSE(temperatureCellValue("12.5x", ""));
    EXPECT_FALSE(temperatureCellValue("nan", ""));
    EXPECT_FALSE(temperatureCellValue("", ""));
}

} // namespace
} // namespace fw

namespace fw {
namespace {

// formatStatistic shows at least one decimal and at most two, and formatIceDays rounds to one
// decimal and drops a trailing .0. In both, -0.001 loses its minus sign.
TEST(Statistics, PanelNumberTexts) {
    struct Case {
        double value;
        const char* stat;
        const char* ice;
    } cases[] = {
        {0, "0.0", "0"},    {0.375, "0.38", "0.4"}, {14.8, "14.8", "14.8"},
        {-3, "-3.0", "-3"}, {-0.001, "0.0", "0"},   {12.346, "12.35", "12.3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatStatistic(c.value), c.stat) << c.value;
        EXPECT_EQ(formatIceDays(c.value), c.ice) << c.value;
    }
}

} // namespace
} // namespace fw
