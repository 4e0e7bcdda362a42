#include "analysis/point_colour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw {
namespace {

std::string letters(const std::vector<PointColour>& colours) {
    std::string s;
    for (PointColour c : colours)
        s += pointColourName(c)[0];
    return s;
}

// Counts against thresholds 10 (low) and 20 (high), 8-bit: each reading by itself, strictly.
TEST(InitialColours, EachReadingByItselfStrictly) {
    struct Case {
        std::vector<int> counts;
        const char* expected;
    } cases[] = {
        {{15}, "n"},           //
        {{9}, "l"},            //
        {{21}, "h"},           //
        {{10, 20, 15}, "nnn"}, // equal to a threshold: within it
        {{15, 9, 15}, "nln"},  // neighbours keep their own class
        {{21, 9, 21}, "hlh"},  //
    };
    for (const Case& c : cases)
        EXPECT_EQ(letters(initialColours(c.counts, 10, 20, false)), c.expected) << c.expected;
}

TEST(InitialColours, ElevenBitCountsUseTheirOwnScale) {
    // Code 10 is count 80 in 11-bit samples.
    EXPECT_EQ(letters(initialColours(std::vector<int>{79, 80, 160, 161}, 10, 20, true)), "lnnh");
}

TEST(RecolourByLimits, TheSameRuleAsTheFirstColouring) {
    const std::vector<double> values = {5, 2, 1.9, 8, 8.1, 5};
    std::vector<PointColour> colours(values.size(), PointColour::Blue);
    recolourByLimits(values, 2, 8, colours);
    EXPECT_EQ(letters(colours), "nnlnhn");
    // The same readings as counts against the same limits as thresholds.
    EXPECT_EQ(letters(initialColours(std::vector<int>{50, 20, 19, 80, 81, 50}, 20, 80, false)),
              letters(colours));
}

TEST(SegmentColour, HighThenLowThenTheHaccpClasses) {
    using P = PointColour;
    struct Case {
        P a, b, expected;
    } cases[] = {
        {P::Normal, P::Normal, P::Normal}, {P::Normal, P::High, P::High},
        {P::High, P::Normal, P::High},     {P::Low, P::Normal, P::Low},
        {P::Normal, P::Low, P::Low},       {P::Low, P::High, P::High},
        {P::Fail, P::Normal, P::Fail},     {P::Blue, P::Fail, P::Fail},
        {P::Normal, P::Blue, P::Blue},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmentColour(c.a, c.b), c.expected);
        EXPECT_EQ(segmentColour(c.b, c.a), c.expected);
    }
}

} // namespace
} // namespace fw
