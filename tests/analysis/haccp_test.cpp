#include "analysis/haccp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw {
namespace {

constexpr double Hour = 1.0 / 24;

// Readings every `step` days from time 1, one temperature each.
std::vector<HaccpPoint> series(const std::vector<double>& temps, double step = 0.5 * Hour) {
    std::vector<HaccpPoint> p;
    for (std::size_t i = 0; i < temps.size(); ++i)
        p.push_back({1 + i * step, temps[i]});
    return p;
}

std::string letters(const std::vector<PointColour>& colours) {
    std::string s;
    for (PointColour c : colours)
        s += pointColourName(c)[0];
    return s;
}

std::string cooling(const std::vector<HaccpPoint>& points) {
    std::vector<PointColour> colours(points.size(), PointColour::Normal);
    coolingTest(points, colours);
    return letters(colours);
}

std::vector<double> repeat(std::vector<double> v, double t, int n) {
    v.insert(v.end(), static_cast<std::size_t>(n), t);
    return v;
}

TEST(Storage, DangerZoneFiveToSixtyInclusive) {
    const auto points = series({-10, 4.99, 5, 30, 60, 60.01});
    std::vector<PointColour> colours(points.size(), PointColour::Low);
    storageTest(points, colours);
    EXPECT_EQ(letters(colours), "nnfffn");
}

TEST(Cooling, AColdMissionIsAllBlue) {
    EXPECT_EQ(cooling(series({4, 0, -18, 4.9})), "bbbb");
}

TEST(Cooling, ExactlySixtyIsHot) {
    EXPECT_EQ(cooling(series({60})), "b");
}

TEST(Cooling, StageOneTooLong) {
    // Hot, then 30 °C for 3 hours (every half hour), then 10 °C.
    auto temps = repeat({65}, 30, 7);
    temps = repeat(temps, 10, 3);
    temps.push_back(25);
    temps.push_back(3);
    // Point 1 starts stage one; point 5 (2 h after it) is the first more than 0.0833 days
    // after it: points 1..5 fail, and Failed paints every warm and chill reading after them
    // until the cold one.
    EXPECT_EQ(cooling(series(temps)), "bfffff"
                                      "ff"
                                      "fff"
                                      "f"
                                      "b");
}

TEST(Cooling, StageTwoTooLong) {
    // Hot, warm for 1 hour, then chill for 6 hours (never below 5 °C).
    auto temps = repeat({70}, 40, 2);
    const std::size_t firstChill = temps.size(); // index 3
    temps = repeat(temps, 12, 13);
    const std::string got = cooling(series(temps));
    // Stage two fails at the first chill reading more than 0.167 days after the first chill
    // reading (4.5 h later, index 3 + 9 = 12) and more than 0.25 days after stage one began
    // (index 1 at 0.5 h: 6 h later is index 13, so index 13 is the first that passes both).
    const std::size_t failAt = 13;
    EXPECT_EQ(got.substr(0, firstChill), "bnn");
    EXPECT_EQ(got.substr(firstChill, failAt - firstChill + 1),
              std::string(failAt - firstChill + 1, 'f'));
    EXPECT_EQ(got.substr(failAt + 1), std::string(temps.size() - failAt - 1, 'f'));
}

TEST(Cooling, WithinTimeNothingFails) {
    // 65 -> 30 for 1 h -> 10 for 3 h -> 2.
    auto temps = repeat({65}, 30, 2);
    temps = repeat(temps, 10, 6);
    temps.push_back(2);
    EXPECT_EQ(cooling(series(temps)), "bnn"
                                      "nnnnnn"
                                      "b");
}

TEST(Cooling, ASecondCycleIsJudgedOnItsOwn) {
    // A first cycle that passes, then a second one whose stage one takes too long: only the
    // second cycle's points fail; the first cycle keeps its colours.
    auto temps = repeat({65}, 30, 2);
    temps = repeat(temps, 10, 2);
    temps.push_back(2); // cycle one ends cold: index 5
    temps.push_back(65);
    const std::size_t secondWarm = temps.size();
    temps = repeat(temps, 30, 6);
    const std::string got = cooling(series(temps));
    EXPECT_EQ(got.substr(0, secondWarm), "bnnnnbb");
    EXPECT_EQ(got.substr(secondWarm), std::string(6, 'f'));
}

TEST(Cooling, AFirstWarmReadingStartsStageOne) {
    // Warm from the first reading for 3 hours: stage one fails after 2 hours.
    EXPECT_EQ(cooling(series(repeat({}, 30, 7))), "fffffff");
}

} // namespace
} // namespace fw
