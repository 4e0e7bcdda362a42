#include "analysis/graph_rules.h"
#include "analysis/graph_tags.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(LeftAxis, ExtendedToAColdChainRange) {
    struct Case {
        AxisRange automatic;
        double lowC, highC;
        AxisRange expected;
    } cases[] = {
        {{4, 6}, 2, 8, {2, 8}},     // readings 4..6, limits 2 and 8: both lines show
        {{1, 9}, 2, 8, {1, 9}},     // already inside
        {{4, 6}, -1, 8, {4, 8}},    // a low limit below 0 is left out
        {{4, 6}, 3, 8, {4, 8}},     // above 2.5 too
        {{4, 6}, 0, 12, {0, 6}},    // a high limit above 10 is left out
        {{4, 6}, 2.5, 5, {2.5, 6}}, // the ends of the ranges count
        {{7, 9}, 2, 5, {2, 9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extendLeftAxis(c.automatic, c.lowC, c.highC, c.lowC, c.highC), c.expected)
            << c.lowC << " " << c.highC;
    // Fahrenheit: the tests in °C, the bounds in °F.
    EXPECT_EQ(extendLeftAxis({39, 43}, 2, 8, 35.6, 46.4), (AxisRange{35.6, 46.4}));
}

TEST(LimitSlider, TrackClickCode) {
    EXPECT_EQ(sliderClickCode(0, 200), 255);
    EXPECT_EQ(sliderClickCode(9, 200), 255);
    EXPECT_EQ(sliderClickCode(10, 200), 255);
    EXPECT_EQ(sliderClickCode(110, 200), 255 - 127); // 255 x 100 div 200 = 127
    EXPECT_EQ(sliderClickCode(210, 200), 0);
}

TEST(LimitSlider, TrackClickThumb) {
    struct Case {
        int code;
        SliderThumb expected;
    } cases[] = {
        {50, SliderThumb::Low},   {95, SliderThumb::Low},   // below, 5 codes away
        {96, SliderThumb::None},  {104, SliderThumb::None}, // within 5 codes of the low thumb
        {108, SliderThumb::Low},  {115, SliderThumb::None}, // lower and middle third of 100..130
        {122, SliderThumb::High}, {126, SliderThumb::None}, // upper third, near the high thumb
        {135, SliderThumb::High}, {255, SliderThumb::High},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sliderClickThumb(c.code, 100, 130), c.expected) << c.code;
}

TEST(HumidityAxis, Buttons) {
    const AxisRange r{20, 80};
    EXPECT_EQ(stepRightAxis(r, AxisStep::Expand), (AxisRange{26, 74}));
    EXPECT_EQ(stepRightAxis(r, AxisStep::Compress), (AxisRange{14, 86}));
    EXPECT_EQ(stepRightAxis(r, AxisStep::Up), (AxisRange{14, 74}));
    EXPECT_EQ(stepRightAxis(r, AxisStep::Down), (AxisRange{26, 86}));
}

TEST(Zoom, InOutAndScroll) {
    EXPECT_EQ(zoomAxis({0, 120}, 120), (AxisRange{10, 110}));
    EXPECT_EQ(zoomAxis({10, 90}, 80), (AxisRange{0, 100}));
    EXPECT_EQ(scrollAxis({0, 50}, 0.1), (AxisRange{5, 55}));
    EXPECT_EQ(scrollAxis({0, 50}, -0.1), (AxisRange{-5, 45}));
}

TEST(GraphTags, TheFortyFirstReplacesTheFortieth) {
    GraphTags tags;
    for (int i = 1; i <= 41; ++i)
        tags.add(GraphTag{double(i), 0, std::to_string(i)});
    ASSERT_EQ(tags.count(), 40);
    EXPECT_EQ(tags.tags()[38].caption, "39");
    EXPECT_EQ(tags.tags()[39].caption, "41");
    tags.clear();
    tags.add(GraphTag{1, 2, "again"});
    EXPECT_EQ(tags.count(), 1);
    EXPECT_EQ(tags.tags()[0].caption, "again");
}

TEST(Limits, ValuesInTheDisplayUnit) {
    // DS1921G: code c is c / 2 - 40 °C.
    EXPECT_EQ(limitValue(84, 64, TempFormat::Celsius), 2);
    EXPECT_EQ(limitValue(84, 64, TempFormat::Fahrenheit), 35.6);
    EXPECT_EQ(limitValue(84, 64, TempFormat::Raw), 84);
    EXPECT_EQ(limitValue(84, 999, TempFormat::Celsius), std::nullopt);
    EXPECT_DOUBLE_EQ(limitCelsius(96, 64), 8);
}

} // namespace
} // namespace fw
