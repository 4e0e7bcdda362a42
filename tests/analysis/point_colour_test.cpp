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

// Counts against thresholds 10 (low) and 20 (high), 8-bit.
TEST(InitialColours, LookAheadStrict) {
    struct Case {
        std::vector<int> counts;
        const char* expected;
    } cases[] = {
        {{15}, "n"},           // a single reading is judged alone
        {{9}, "l"},            //
        {{21}, "h"},           //
        {{10, 20, 15}, "nnn"}, // equal to a threshold: strict, so normal
        {{15, 9, 15}, "lln"},  // the reading before a low one is low too
        {{15, 21, 15}, "hhn"}, //
        {{15, 15, 9}, "nll"},  // the last reading alone
        {{21, 9, 15}, "lln"},  // low wins over high
    };
    for (const Case& c : cases)
        EXPECT_EQ(letters(initialColours(c.counts, 10, 20, false)), c.expected) << c.expected;
}

TEST(InitialColours, ElevenBitCountsUseTheirOwnScale) {
    // Code 10 is count 80 in 11-bit samples.
    EXPECT_EQ(letters(initialColours(std::vector<int>{79, 80, 160, 161}, 10, 20, true)), "lnhh");
}

TEST(RecolourByLimits, LookBackInclusive) {
    struct Case {
        std::vector<double> values;
        const char* expected;
    } cases[] = {
        {{5}, "n"},
        {{2}, "l"},             // equal to the low limit
        {{8}, "h"},             // equal to the high limit
        {{5, 2, 5, 5}, "nlln"}, // the reading after a low one is low too
        {{5, 8.5, 5}, "nhh"},   //
        {{8, 2}, "hl"},         // low wins over high
    };
    for (const Case& c : cases) {
        std::vector<PointColour> colours(c.values.size(), PointColour::Blue);
        recolourByLimits(c.values, 2, 8, colours);
        EXPECT_EQ(letters(colours), c.expected) << c.expected;
    }
}

TEST(RecolourByLimits, AReadingAtAThresholdChangesClassBetweenTheTwoRules) {
    // Raw code equal to the high threshold: normal at the fill, high after a recolouring.
    std::vector<PointColour> colours = initialColours(std::vector<int>{20}, 10, 20, false);
    EXPECT_EQ(colours[0], PointColour::Normal);
    recolourByLimits(std::vector<double>{20}, 10, 20, colours);
    EXPECT_EQ(colours[0], PointColour::High);
}

} // namespace
} // namespace fw
