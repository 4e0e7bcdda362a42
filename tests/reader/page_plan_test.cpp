// The page plan of both families as a table over mission shapes: which pages a download reads
// for the samples a mission holds, in which order and in which stretches.
#include "reader/ds1921_family.h"
#include "reader/ds1922_family.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

using Stretches = std::vector<PageStretch>;

} // namespace

TEST(PagePlanTest, Ds1921ReadsHistogramUsedLogPagesThenPagesZeroToNineteen) {
    struct Case {
        int32_t samples;
        Stretches plan;
    };
    const Case cases[] = {
        {0, {{64, 4}, {0, 20}}},                     // nothing logged: no log page
        {-5, {{64, 4}, {0, 20}}},                    // a nonsense count reads nothing more
        {1, {{64, 4}, {128, 1}, {0, 20}}},           // one sample, one page
        {32, {{64, 4}, {128, 1}, {0, 20}}},          // a full page
        {33, {{64, 4}, {128, 2}, {0, 20}}},          // one sample into the next page
        {2048, {{64, 4}, {128, 64}, {0, 20}}},       // full
        {2048 + 300, {{64, 4}, {128, 64}, {0, 20}}}, // rolled over: the whole log
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(Ds1921Family::planFor(c.samples).stretches(), c.plan);
    }
}

TEST(PagePlanTest, Ds1922ReadsTheUsedPagesOfEachLog) {
    // Mission control 0x213: bit 0 temperature logged, 1 humidity logged, 2 temperature in
    // two bytes, 3 humidity in two bytes (DS1922 loggers log temperature whatever bit 0 says).
    struct Case {
        const char* shape;
        int model;
        uint8_t control;
        int32_t samples;
        Stretches plan;
    };
    const Case cases[] = {
        {"no samples", model::DS1922L, 0x01, 0, {{0, 20}}},
        {"8-bit partial", model::DS1922L, 0x01, 300, {{0, 20}, {128, 10}}},
        {"11-bit partial", model::DS1922L, 0x05, 300, {{0, 20}, {128, 19}}},
        {"8-bit full", model::DS1922L, 0x01, 8192, {{0, 20}, {128, 256}}},
        {"8-bit rolled over", model::DS1922T, 0x11, 8300, {{0, 20}, {128, 256}}},
        {"11-bit rolled over", model::DS1922E, 0x15, 5000, {{0, 20}, {128, 256}}},
        {"DS1923 temperature only", model::DS1923, 0x05, 120, {{0, 20}, {128, 8}}},
        {"DS1923 humidity only", model::DS1923, 0x02, 120, {{0, 20}, {128, 4}}},
        {"DS1923 both 8-bit", model::DS1923, 0x03, 120, {{0, 20}, {128, 4}, {256, 4}}},
        {"DS1923 both 16-bit", model::DS1923, 0x0F, 120, {{0, 20}, {128, 8}, {256, 8}}},
        {"DS1923 16-bit temperature, 8-bit humidity",
         model::DS1923,
         0x07,
         120,
         {{0, 20}, {128, 8}, {288, 4}}},
        {"DS1923 8-bit temperature, 16-bit humidity",
         model::DS1923,
         0x0B,
         120,
         {{0, 20}, {128, 4}, {208, 8}}},
        // Full halves meet: one stretch over both logs.
        {"DS1923 both 8-bit, rolled over", model::DS1923, 0x13, 9000, {{0, 20}, {128, 256}}},
        {"DS1923 mixed widths, full", model::DS1923, 0x07, 2560, {{0, 20}, {128, 240}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(Ds1922Family::planFor(c.model, c.control, c.samples).stretches(), c.plan);
    }
}

TEST(PagePlanTest, PlansJoinSubtractAndDropPagesInReadingOrder) {
    PagePlan plan;
    plan.add(64, 4);
    plan.add(68, 2); // follows on: one stretch
    plan.add(0, 3);
    plan.add(5, 0); // nothing
    EXPECT_EQ(plan.stretches(), (Stretches{{64, 6}, {0, 3}}));
    EXPECT_EQ(plan.pages(), 9);

    PagePlan done;
    done.add(65, 2);
    done.add(1, 1);
    EXPECT_EQ(plan.without(done).stretches(), (Stretches{{64, 1}, {67, 3}, {0, 1}, {2, 1}}));

    plan.dropFront(7); // the first stretch and one page of the next
    EXPECT_EQ(plan.stretches(), (Stretches{{1, 2}}));
    plan.dropFront(5);
    EXPECT_TRUE(plan.stretches().empty());
}
