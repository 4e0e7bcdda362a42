// Report data tables (all readings, daily, daily with extremes) and the cell conversions.
#include "thermochron/report_tables.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

// Builds a source table whose first column is the time and second the temperature, with a third
// %RH column only when asked for; each row in rows must supply one cell per header.
ReadingsTable tableOf(const std::vector<std::vector<std::string>>& rows, bool humidity = false) {
    std::vector<std::string> headers = {"When", "Reading"};
    if (humidity) headers.emplace_back("%RH");
    ReadingsTable t;
    t.assign(headers, rows);
    return t;
}

// The table as rows of cells, for comparing whole tables.
std::vector<std::vector<std::string>> rowsOf(const TextTable& t) {
    // A TextTable is indexed by column, so the row count is the length of the first column; an
    // empty table gives no rows. The loops transpose columns into rows.
    std::vector<std::vector<std::string>> rows(t.empty() ? 0 : t[0].size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const auto& column : t)
            rows[r].push_back(column[r]);
    return rows;
}

// Every date conversion and day grouping below reads times through this pattern.
const DateTimePattern Pattern(ThermochronOptions::DefaultAbsoluteTimeFormat);

TEST(ReportTables, NumberFromTextIsOneReader) {
    struct Case {
        std::string_view text;
        std::optional<double> value;
    };
    // The trailing cases show how the reader behaves: a sign alone is not a number, a leading + is
    // accepted, reading stops at a comma (12,5 gives 12), and a second decimal point rejects the
    // whole text.
    const Case cases[] = {
        {"12.5", 12.5},
        {"12.5 \xC2\xB0"
         "C",
         12.5},
        {"-3.25", -3.25},
        {"1.2.3", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+4", 4},
        {"7", 7},
        {"12,5", 12},
        {".5", 0.5},
    };
    for (const auto& c : cases) {
        // The second check ties the two readers together: a lone sign returned by isFloat still
        // counts as no number.
        EXPECT_EQ(numberFromText(c.text), c.value) << c.text;
        // One reader: a cell has a number exactly when isFloat finds one.
        EXPECT_EQ(numberFromText(c.text).has_value(),
                  !isFloat(c.text).empty() && isFloat(c.text) != "-" && isFloat(c.text) != "+")
            << c.text;
    }
}

TEST(ReportTables, DisplayTextConversions) {
    // With units shown, cells carry the degree suffix, which both conversions drop before giving
    // the number.
    ThermochronOptions shown;
    shown.showUnits = 1;
    EXPECT_EQ(temperatureSpreadsheetText("4.5\xC2\xB0"
                                         "C",
                                         shown),
              "4.5");
    EXPECT_EQ(temperatureNumber("-4.5\xC2\xB0"
                                "C",
                                shown),
              -4.5);
    // An empty cell reads as -999, not as zero.
    EXPECT_EQ(temperatureNumber("", shown), -999);
    ThermochronOptions hidden; // cells pasted as they appear
    EXPECT_EQ(temperatureSpreadsheetText("4.5", hidden), "4.5");
    // An empty time gives 0 while unreadable text gives nullopt, so callers can tell a blank cell
    // from a bad one.
    EXPECT_EQ(timeFromText("", Pattern), 0.0);
    EXPECT_EQ(timeFromText("not a time", Pattern), std::nullopt);
    // The spreadsheet form drops the seconds and writes the month as a name.
    EXPECT_EQ(spreadsheetDateText("05/03/2024 10:15:30", Pattern), "05/Mar/2024 10:15");
    EXPECT_EQ(spreadsheetDateText("", Pattern), "");
    // The second argument is the least number of decimals and the third the most: 4.5 keeps one
    // decimal, 3 is padded to 3.0, and -0.001 rounds to 0 with no minus sign.
    EXPECT_EQ(formatDecimals(-0.001, 0, 2), "0");
    EXPECT_EQ(formatDecimals(4.456, 0, 2), "4.46");
    EXPECT_EQ(formatDecimals(4.5, 0, 2), "4.5");
    EXPECT_EQ(formatDecimals(60.125, 0, 2), "60.13"); // halves away from zero
    EXPECT_EQ(formatDecimals(-0.5, 0, 2), "-0.5");
    EXPECT_EQ(formatDecimals(-12.04, 1, 2), "-12.04");
    EXPECT_EQ(formatDecimals(3, 1, 2), "3.0");
    EXPECT_EQ(formatDecimals(2.5, 0, 0), "3");
}

TEST(ReportTables, AllReadingsCopiesCells) {
    const auto t =
        tableOf({{"12/03/2024 10:15:00", "4.5", "60"}, {"12/03/2024 10:25:00", "5", "61"}}, true);
    // Every cell, humidity included, comes through unchanged and in its original order.
    EXPECT_EQ(rowsOf(allReadingsTable(t)),
              (std::vector<std::vector<std::string>>{{"12/03/2024 10:15:00", "4.5", "60"},
                                                     {"12/03/2024 10:25:00", "5", "61"}}));
}

TEST(ReportTables, DailyRowsAcrossMidnightAndGaps) {
    // 23:00 to 01:00 gives two days; the three missing days give no rows.
    const auto t = tableOf({{"12/03/2024 23:00:00", "4.5"},
                            {"12/03/2024 23:30:00", "6.25"},
                            {"13/03/2024 00:30:00", "-1"},
                            {"13/03/2024 01:00:00", "2"},
                            {"17/03/2024 08:00:00", "3"}});
    // Day row cells are date, max, min humidity, min, max humidity. With no humidity column those
    // two cells stay at 100 and 0. For 12/Mar the readings 4.5 and 6.25 give max 6.25 and min 4.5.
    EXPECT_EQ(rowsOf(dailyTable(t, Pattern)),
              (std::vector<std::vector<std::string>>{{"12/Mar/24", "6.25", "100", "4.5", "0"},
                                                     {"13/Mar/24", "2", "100", "-1", "0"},
                                                     {"17/Mar/24", "3", "100", "3", "0"}}));
}

TEST(ReportTables, DailyWithHumidity) {
    const auto t = tableOf({{"12/03/2024 10:00:00", "4", "55.5"},
                            {"12/03/2024 11:00:00", "5", "60.125"},
                            {"13/03/2024 10:00:00", "6", "70"}},
                           true);
    const auto rows = rowsOf(dailyTable(t, Pattern));
    // Day 12 has readings 4 at 55.5 and 5 at 60.125, so max 5, min 4, humidity from 55.5 to 60.13
    // after rounding to two decimals.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"12/Mar/24", "5", "55.5", "4", "60.13"},
                                                           {"13/Mar/24", "6", "70", "6", "70"}}));
    // The spreadsheet's order: date, min, max, min(hum), max(hum).
    EXPECT_EQ(readingsToText(dailyTable(t, Pattern), 2, true),
              "12/Mar/24\t4\t5\t55.5\t60.13\r\n13/Mar/24\t6\t6\t70\t70\r\n");
}

TEST(ReportTables, ExtremesFollowTheirDay) {
    // Limits 0 and 8: equal to a limit is not an extreme.
    const auto t = tableOf({{"12/03/2024 10:00:00", "8", "50"},
                            {"12/03/2024 11:00:00", "9.5", "51"},
                            {"12/03/2024 12:00:00", "0", "52"},
                            {"12/03/2024 13:00:00", "-0.5", "53"},
                            {"13/03/2024 10:00:00", "4", "54"}},
                           true);
    // With high 8 and low 0, the readings at 8 and 0 give no rows. An extreme row holds its time
    // indented by two spaces, the temperature in the max or min cell, and that reading's humidity
    // in the third cell. Day 13 has no extremes.
    EXPECT_EQ(rowsOf(dailyExtremesTable(t, Pattern, 8, 0)),
              (std::vector<std::vector<std::string>>{{"12/Mar/24", "9.5", "50", "-0.5", "53"},
                                                     {"  11:00:00", "9.5", "51", "", ""},
                                                     {"  13:00:00", "", "53", "-0.5", ""},
                                                     {"13/Mar/24", "4", "54", "4", "54"}}));
    // No reading beyond the limits: day rows only, the same as the daily shape.
    EXPECT_EQ(dailyExtremesTable(t, Pattern, 20, -5), dailyTable(t, Pattern));
}

TEST(ReportTables, UnreadableRowsAndEmptySource) {
    // An empty source still yields the right number of columns: five for daily, and one per header
    // for all readings.
    EXPECT_EQ(dailyTable(tableOf({}), Pattern), TextTable(5));
    EXPECT_EQ(allReadingsTable(tableOf({})), TextTable(2));
    // A relative-time table has no days; an empty last temperature is skipped.
    EXPECT_EQ(dailyTable(tableOf({{"10", "4"}, {"20", "5"}}), Pattern), TextTable(5));
    // The day takes only the reading of 4 because the blank temperature is skipped.
    EXPECT_EQ(rowsOf(dailyTable(
                  tableOf({{"12/03/2024 10:00:00", "4"}, {"12/03/2024 10:10:00", ""}}), Pattern)),
              (std::vector<std::vector<std::string>>{{"12/Mar/24", "4", "100", "4", "0"}}));
}

} // namespace
} // namespace fw
