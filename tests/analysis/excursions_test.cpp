#include "analysis/excursion_profiles.h"
#include "analysis/excursions.h"
#include "analysis/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace fw {
namespace {

constexpr double Minute = 1.0 / 1440;
constexpr double T0 = 45000.75; // 18:00 on some day: hourly missions cross midnight

// Readings one interval apart from T0.
std::vector<ExcursionSample> mission(const std::vector<double>& values, int64_t intervalSeconds) {
    std::vector<ExcursionSample> samples;
    for (std::size_t i = 0; i < values.size(); ++i)
        samples.push_back({T0 + static_cast<double>(i) * intervalSeconds / 60 * Minute, values[i]});
    return samples;
}

// `count` copies of `value`, then the rest.
std::vector<double> run(int count, double value, std::vector<double> rest = {}) {
    std::vector<double> v(static_cast<std::size_t>(count), value);
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}

std::vector<double> join(std::initializer_list<std::vector<double>> parts) {
    std::vector<double> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct RuleCase {
    const char* name;
    std::vector<double> values;
    int64_t intervalSeconds;
    const char* rule;
    int triggeredAt; // index of the reading that triggers it, -1 for none
    int64_t totalSeconds;
};

TEST(Excursions, RulesTriggerAtTheReadingThatReachesTheDelayOrTotal) {
    const std::vector<RuleCase> cases = {
        // 10-minute readings: 60 minutes is six readings beyond.
        {"five readings above: just under the delay", join({{5}, run(5, 8.5), {5}}), 600,
         "single:high:8:60", -1, 3000},
        {"six readings above: the delay reached at the sixth", join({{5}, run(6, 8.5), {5}}), 600,
         "single:high:8:60", 6, 3600},
        {"a reading exactly at the limit breaks the run", join({run(3, 9), {8}, run(3, 9)}), 600,
         "single:high:8:60", -1, 3600},
        {"two short runs do not make one", join({run(5, 9), {7}, run(5, 9)}), 600,
         "single:high:8:60", -1, 6000},
        {"the later, longer run triggers", join({run(2, 9), {7}, run(7, 9)}), 600,
         "single:high:8:60", 8, 5400},
        // A delay that is no whole number of intervals: 20 minutes at 15 is two readings.
        {"delay between two readings", {1, 1.5, 3}, 900, "single:low:2:20", 1, 1800},
        {"a reading at the low limit is in range", run(4, 2.0), 300, "single:low:2:15", -1, 0},
        {"three 5-minute readings below reach 15 minutes", join({{3}, run(3, 1.9)}), 300,
         "single:low:2:15", 3, 900},
        {"a zero delay triggers at the first reading beyond",
         {5, 5, 9},
         600,
         "single:high:8:0",
         2,
         600},
        // Hourly from 18:00: runs of 4, 3 and 3 hours around midnight add up to 10 hours at
        // the last reading of the third run; the hours between them count nothing.
        {"cumulative across midnight and three runs",
         join({run(4, 31), run(2, 20), run(3, 35), run(5, 25), run(3, 31), run(2, 20)}), 3600,
         "cumulative:high:30:600", 16, 36000},
        {"cumulative one hour short", join({run(4, 31), run(2, 20), run(3, 35), run(2, 31)}), 3600,
         "cumulative:high:30:600", -1, 32400},
        {"cumulative readings at the threshold count nothing", run(12, 30), 3600,
         "cumulative:high:30:600", -1, 0},
        {"empty range", {}, 600, "cumulative:high:30:0", -1, 0},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = mission(c.values, c.intervalSeconds);
        ExcursionLimits limits{2, 8, {*parseAlarmRule(c.rule)}};
        const ExcursionReport report = evaluateExcursions(samples, c.intervalSeconds, limits);
        ASSERT_EQ(report.alarms.size(), 1u);
        const RuleOutcome& o = report.alarms[0];
        EXPECT_EQ(o.triggered, c.triggeredAt >= 0);
        if (c.triggeredAt >= 0) {
            EXPECT_DOUBLE_EQ(o.at, samples[static_cast<std::size_t>(c.triggeredAt)].time);
        }
        EXPECT_EQ(o.totalSeconds, c.totalSeconds);
        EXPECT_EQ(report.alarm(), o.triggered);
    }
}

TEST(Excursions, RunsBeyondEitherLimitInTimeOrderWithSummary) {
    // 2–8 °C, 15-minute readings.
    const std::vector<double> values = {5, 8, 9, 10.5, 10.5, 8, 2, 1, -1, -1, 1.5, 7, 10.5, 4};
    const auto samples = mission(values, 900);
    const ExcursionReport r = evaluateExcursions(samples, 900, {2, 8, {}});
    ASSERT_EQ(r.excursions.size(), 3u);
    const Excursion& a = r.excursions[0];
    EXPECT_EQ(a.side, ExcursionSide::High);
    EXPECT_DOUBLE_EQ(a.start, samples[2].time);
    EXPECT_DOUBLE_EQ(a.end, samples[4].time);
    EXPECT_EQ(a.readings, 3);
    EXPECT_EQ(a.durationSeconds, 2700); // three readings, not end minus start
    EXPECT_DOUBLE_EQ(a.peak, 10.5);
    EXPECT_DOUBLE_EQ(a.peakAt, samples[3].time); // the first reading with the peak
    const Excursion& b = r.excursions[1];
    EXPECT_EQ(b.side, ExcursionSide::Low);
    EXPECT_EQ(b.readings, 4);
    EXPECT_DOUBLE_EQ(b.peak, -1);
    EXPECT_DOUBLE_EQ(b.peakAt, samples[8].time);
    EXPECT_EQ(r.excursions[2].readings, 1);
    EXPECT_EQ(r.excursions[2].durationSeconds, 900);

    const ExcursionSummary& s = r.summary;
    EXPECT_EQ(s.readings, 14);
    EXPECT_DOUBLE_EQ(s.min, -1);
    EXPECT_DOUBLE_EQ(s.minAt, samples[8].time);
    EXPECT_DOUBLE_EQ(s.max, 10.5);
    EXPECT_DOUBLE_EQ(s.maxAt, samples[3].time);
    double sum = 0;
    MktSum mkt;
    for (double v : values) {
        sum += v;
        mkt.add(v);
    }
    EXPECT_DOUBLE_EQ(s.mean, sum / 14);
    EXPECT_DOUBLE_EQ(s.mkt, mkt.value());
    EXPECT_EQ(s.aboveSeconds, 4 * 900);
    EXPECT_EQ(s.belowSeconds, 4 * 900);
    EXPECT_EQ(s.inRangeSeconds, 6 * 900); // 8 and 2 are in range
    EXPECT_EQ(s.inRangeSeconds + s.aboveSeconds + s.belowSeconds, 14 * 900);
}

TEST(Excursions, EmptyRangeGivesNoReadingsAndNoAlarm) {
    const ExcursionReport r =
        evaluateExcursions({}, 600, limitsOf(*builtInProfile("who-shipping")));
    EXPECT_EQ(r.summary.readings, 0);
    EXPECT_TRUE(r.excursions.empty());
    EXPECT_EQ(r.alarms.size(), 4u);
    EXPECT_FALSE(r.alarm());
}

TEST(Excursions, MktFollowsTheActivationEnergy) {
    // ΔH / R = 10000 K at the default 83.14472 kJ/mol.
    MktSum mkt;
    mkt.add(0);
    mkt.add(20);
    const double e = (std::exp(-10000 / 273.1) + std::exp(-10000 / 293.1)) / 2;
    EXPECT_NEAR(mkt.value(), 10000 / -std::log(e) - 273.1, 1e-9);
    MktSum flat(60);
    flat.add(0);
    flat.add(20);
    EXPECT_LT(flat.value(), mkt.value()); // a lower energy weighs the warm reading less
    EXPECT_GT(flat.value(), 10);
}

TEST(Excursions, RuleTextReadsBackAndRefusesOtherForms) {
    for (const char* text : {"single:high:8:60", "single:low:-0.5:60", "cumulative:high:30:600",
                             "cumulative:low:-15:0"}) {
        const auto rule = parseAlarmRule(text);
        ASSERT_TRUE(rule) << text;
        EXPECT_EQ(alarmRuleText(*rule), text);
    }
    const auto r = parseAlarmRule("single:low:-0.5:60");
    EXPECT_EQ(r->kind, AlarmRuleKind::Single);
    EXPECT_EQ(r->side, ExcursionSide::Low);
    EXPECT_DOUBLE_EQ(r->threshold, -0.5);
    EXPECT_EQ(r->minutes, 60);
    for (const char* bad :
         {"", "single", "single:high:8", "single:high:8:60:1", "once:high:8:60", "single:up:8:60",
          "single:high::60", "single:high:8x:60", "single:high:8:-1", "single:high:8:1.5",
          "single:high:nan:60", "single:high:8:99999999999"})
        EXPECT_FALSE(parseAlarmRule(bad)) << bad;
    EXPECT_EQ(alarmRuleWords(*parseAlarmRule("cumulative:high:30:600")),
              "Alarm when all time above 30 \xC2\xB0"
              "C adds up to 10 h or more");
    EXPECT_EQ(alarmRuleWords(*parseAlarmRule("single:low:2:15")),
              "Alarm when one run of readings below 2 \xC2\xB0"
              "C lasts 15 min or longer");
}

TEST(Excursions, BuiltInProfilesHoldTheirLimitsAndRulesInOrder) {
    struct Expected {
        const char* name;
        double low, high;
        const char* rules;
    };
    for (const Expected& e :
         {Expected{"vaccine", 2, 8, "single:high:8:60 single:low:2:15"},
          Expected{"freezer", -50, -15, "single:high:-15:60"},
          Expected{"who-shipping", 2, 8,
                   "single:high:45:60 single:low:-0.5:60 cumulative:high:30:600 "
                   "cumulative:high:10:1200"}}) {
        const auto p = builtInProfile(e.name);
        ASSERT_TRUE(p) << e.name;
        EXPECT_DOUBLE_EQ(p->low, e.low);
        EXPECT_DOUBLE_EQ(p->high, e.high);
        EXPECT_EQ(rulesText(p->rules), e.rules);
        std::string error;
        EXPECT_EQ(
            profileFromTexts(e.name, thresholdText(e.low), thresholdText(e.high), e.rules, error),
            p);
    }
    EXPECT_FALSE(builtInProfile("fridge"));
    std::string error;
    EXPECT_FALSE(profileFromTexts("x", "8", "2", "", error));
    EXPECT_FALSE(profileFromTexts("x", "2", "8", "single:high:8:60, single", error));
    EXPECT_NE(error.find("single"), std::string::npos);
}

TEST(Excursions, SamplesAreTheTemperatureReadingsInCelsius) {
    auto record = std::make_unique<ResultsRecord>();
    record->entries = 3;
    record->readingCount = 4; // a humidity row past the temperatures
    record->hasHumidity = true;
    record->format = TempFormat::Fahrenheit;
    const double f[] = {32, 50, 212, 0};
    for (int i = 0; i < 4; ++i) {
        record->readings[static_cast<std::size_t>(i)].time = T0 + i * Minute;
        record->readings[static_cast<std::size_t>(i)].value = f[i];
        record->readings[static_cast<std::size_t>(i)].humidity = 95;
    }
    auto samples = temperatureSamples(*record);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_NEAR(samples[1].celsius, 10, 1e-12);
    EXPECT_NEAR(samples[2].celsius, 100, 1e-12);
    samples = temperatureSamples(*record, T0 + Minute, T0 + 1.5 * Minute);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_DOUBLE_EQ(samples[0].time, T0 + Minute);
    // A humidity-only mission has no temperatures for the rules.
    record->temperatureLogged = false;
    EXPECT_TRUE(temperatureSamples(*record).empty());
}

TEST(Excursions, MappingNamesHottestColdestAndSpreadSkippingEmptyLoggers) {
    Mapping m;
    auto row = [](int readings, double min, double max, double mean) {
        MappingRow r;
        r.summary.readings = readings;
        r.summary.min = min;
        r.summary.max = max;
        r.summary.mean = mean;
        return r;
    };
    m.rows = {row(0, -90, 90, 0), row(10, 2, 9, 5), row(10, 1, 9, 4.5), row(10, 3, 12, 7.25)};
    rankMapping(m);
    EXPECT_EQ(m.hottest, 3);
    EXPECT_EQ(m.coldest, 2);
    EXPECT_DOUBLE_EQ(m.spread, 2.75);
    m.rows = {row(0, 0, 0, 0)};
    rankMapping(m);
    EXPECT_EQ(m.hottest, -1);
    EXPECT_DOUBLE_EQ(m.spread, 0);
}

} // namespace
} // namespace fw
