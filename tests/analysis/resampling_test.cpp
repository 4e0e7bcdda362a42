#include "analysis/resampling.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fw;

namespace {

constexpr double Minute = 1.0 / 1440.0;
constexpr double Start = 46000.0; // a day number; every series below starts from it

// A series of `count` points every `every` minutes from Start + `offset` minutes, values
// base, base + 1, ...
ResampleSeries series(std::string title, int count, double every, double offset = 0,
                      double base = 0) {
    ResampleSeries s;
    s.title = std::move(title);
    for (int i = 0; i < count; ++i) {
        s.x.push_back(Start + (offset + i * every) * Minute);
        s.y.push_back(base + i);
    }
    return s;
}

// One column of the table.
std::vector<double> column(const ResampledTable& t, std::size_t c) {
    std::vector<double> v;
    for (std::size_t r = 0; r < t.rows(); ++r)
        v.push_back(t.value(r, c));
    return v;
}

constexpr double E = NoReading;

} // namespace

TEST(Resampling, GridStepIsInDays) {
    EXPECT_DOUBLE_EQ(gridStep(30, IntervalUnit::Seconds), 30.0 / 86400.0);
    EXPECT_DOUBLE_EQ(gridStep(10, IntervalUnit::Minutes), 10.0 / 1440.0);
}

// The cursor walk over the shapes a comparison meets: late starts, early ends, gaps, one
// point, a coarser series beside a finer grid.
TEST(Resampling, CursorWalkCases) {
    struct Case {
        const char* name;
        std::vector<ResampleSeries> series;
        double fromMinutes, toMinutes, stepMinutes;
        std::vector<std::vector<double>> columns;
    };
    ResampleSeries gap = series("gap", 5, 1);
    gap.x.erase(gap.x.begin() + 2); // no reading at minute 2
    gap.y.erase(gap.y.begin() + 2);
    const std::vector<Case> cases = {
        {"same grid", {series("a", 3, 1)}, 0, 3, 1, {{0, 1, 2}}},
        {"starts late: leading empty cells",
         {series("a", 4, 1), series("late", 2, 1, 2, 10)},
         0,
         4,
         1,
         {{0, 1, 2, 3}, {E, E, 10, 11}}},
        {"ends early: empty cells after its end",
         {series("a", 4, 1), series("short", 2, 1, 0, 10)},
         0,
         4,
         1,
         {{0, 1, 2, 3}, {10, 11, E, E}}},
        {"gap", {gap}, 0, 5, 1, {{0, 1, E, 3, 4}}},
        {"one point", {series("one", 1, 1, 1, 7)}, 0, 3, 1, {{E, 7, E}}},
        // A 10-minute series on a 5-minute grid: a value every other row.
        {"coarser series",
         {series("ten", 3, 10), series("five", 5, 5, 0, 20)},
         0,
         25,
         5,
         {{0, E, 1, E, 2}, {20, 21, 22, 23, 24}}},
        // Points off the grid by less than half a step land in the nearest row.
        {"off grid", {series("a", 3, 1, 0.4)}, 0, 3, 1, {{0, 1, 2}}},
        // Two points within one step: the first fills the row, the second is skipped.
        {"two points in one step", {series("a", 4, 0.4)}, 0, 2, 1, {{0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = resample(c.series, Start + c.fromMinutes * Minute,
                                  Start + c.toMinutes * Minute, c.stepMinutes * Minute);
        ASSERT_TRUE(out.table) << out.message;
        ASSERT_EQ(out.table->columns(), c.columns.size());
        for (std::size_t k = 0; k < c.columns.size(); ++k)
            EXPECT_EQ(column(*out.table, k), c.columns[k]) << "column " << k;
        for (std::size_t r = 0; r < out.table->rows(); ++r)
            EXPECT_NEAR(out.table->times[r], Start + (c.fromMinutes + r * c.stepMinutes) * Minute,
                        1e-9);
    }
}

TEST(Resampling, RangeBeyondAllSeriesEndsWithOneEmptyRow) {
    const std::vector<ResampleSeries> s = {series("a", 3, 1), series("b", 2, 1, 0, 5)};
    const auto out = resample(s, Start, Start + 60 * Minute, Minute);
    ASSERT_TRUE(out.table);
    EXPECT_EQ(column(*out.table, 0), (std::vector<double>{0, 1, 2, E}));
    EXPECT_EQ(column(*out.table, 1), (std::vector<double>{5, 6, E, E}));
}

TEST(Resampling, SeriesWithoutPointsTakeNoColumn) {
    const std::vector<ResampleSeries> s = {series("empty", 0, 1), series("a", 2, 1)};
    const auto out = resample(s, Start, Start + 2 * Minute, Minute);
    ASSERT_TRUE(out.table);
    EXPECT_EQ(out.table->titles, (std::vector<std::string>{"a"}));
    // Nothing at all: the first row is still there, empty.
    const auto none = resample({}, Start, Start + 2 * Minute, Minute);
    ASSERT_TRUE(none.table);
    EXPECT_EQ(none.table->rows(), 1u);
}

TEST(Resampling, RowLimitIsAMessageNotACut) {
    // A series long enough to stay active: 20,000 one-second rows are one row too many.
    ResampleSeries s = series("a", 30000, 1.0 / 60);
    const double second = 1.0 / 86400;
    const auto fits = resample({&s, 1}, Start, Start + MaxResampledRows * second, second);
    ASSERT_TRUE(fits.table) << fits.message;
    EXPECT_EQ(fits.table->rows(), static_cast<std::size_t>(MaxResampledRows));
    const auto over = resample({&s, 1}, Start, Start + (MaxResampledRows + 1) * second, second);
    EXPECT_FALSE(over.table);
    EXPECT_NE(over.message.find("19999"), std::string::npos) << over.message;
    // A long range is fine when every series ends well before the limit.
    const ResampleSeries shortOne = series("b", 10, 1.0 / 60);
    EXPECT_TRUE(resample({&shortOne, 1}, Start, Start + 1, second).table);
}

TEST(Resampling, TextHasTheHeaderTimesAndEmptyCells) {
    const std::vector<ResampleSeries> s = {series("Fridge 1", 2, 1, 0, 4.5),
                                           series("Fridge 2", 1, 1, 1, -18.25)};
    const auto out = resample(s, Start, Start + 2 * Minute, Minute);
    ASSERT_TRUE(out.table);
    // Day 46000 is 9 December 2025.
    EXPECT_EQ(resampledText(*out.table), "Date/Time\tFridge 1\tFridge 2"
                                         "\r\n09/Dec/2025 00:00:00\t4.5\t\t"
                                         "\r\n09/Dec/2025 00:01:00\t5.5\t-18.25\t");
}

TEST(Resampling, PointsInRange) {
    const std::vector<double> x = {1, 2, 3, 4, 5};
    const auto r = pointsInRange(x, 2, 4);
    EXPECT_EQ(r.begin, 1u);
    EXPECT_EQ(r.end, 3u);
    const auto none = pointsInRange(x, 6, 9);
    EXPECT_EQ(none.begin, none.end);
}

TEST(Resampling, CsvQuotesTitlesAndLeavesEmptyCells) {
    const std::vector<ResampleSeries> s = {series("Fridge, left", 1, 1, 0, 4.5),
                                           series("b", 1, 1, 1, 2)};
    const auto out = resample(s, Start, Start + 2 * Minute, Minute);
    ASSERT_TRUE(out.table);
    EXPECT_EQ(resampledCsv(*out.table), "Date/Time,\"Fridge, left\",b\r\n"
                                        "09/Dec/2025 00:00:00,4.5,\r\n"
                                        "09/Dec/2025 00:01:00,,2\r\n");
}

// File names become the header's cells: one a spreadsheet would run as a formula is quoted
// as text (a name that looks like a number too); plain names stay as they are.
TEST(Resampling, CsvTitlesNeverStartAFormula) {
    const struct {
        const char* title;
        const char* cell;
    } cases[] = {
        {"=1+2.sav", "\"'=1+2.sav\""},
        {"@SUM(A2:A3).sav", "\"'@SUM(A2:A3).sav\""},
        {"+x.sav", "\"'+x.sav\""},
        {"-cmd|' /C calc'!A0", "\"'-cmd|' /C calc'!A0\""},
        {"=a,\"b\"", "\"'=a,\"\"b\"\"\""},
        {"-2+3+cmd|' /C calc'!A0", "\"'-2+3+cmd|' /C calc'!A0\""},
        {"-4.5", "\"'-4.5\""},
        {"-", "-"},
        {"Fridge=3.sav", "Fridge=3.sav"},
    };
    for (const auto& c : cases) {
        const ResampledTable table{{c.title}, {}, {}};
        EXPECT_EQ(resampledCsv(table), std::string("Date/Time,") + c.cell + "\r\n") << c.title;
    }
}
