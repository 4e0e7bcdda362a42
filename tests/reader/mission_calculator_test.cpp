// The Settings tab's calculations: log duration texts per model, the unit switch, the delay
// split, limits kept across models, and clicks on the limits slider's track.
#include "reader/mission_calculator.h"
#include "reader/mission_record.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>

using namespace fw;

// One case per model. For example, DS1921G at 10 minutes gives 2048 × 10 = 20480 minutes, which is
// 14 days, 5 hours and 20 minutes, shown as 2 weeks and 0 days. DS1923 at 1 second gives 2048 s,
// which is 34 minutes. Rate 0 on the DS1922T counts as one minute: 4096 minutes is 2 days, 20
// hours and 16 minutes. Week counts use the singular for 1.
TEST(MissionCalculator, LogDurationTexts) {
    struct Case {
        int model, rate;
        bool seconds, highRes;
        int readings;
        const char *weeks, *days, *hours, *minutes;
    };
    const Case cases[] = {
        {model::DS1921G, 10, false, true, 2048, "2:Weeks", "0 :Days", "5 :Hours", "20 :Minutes"},
        {model::DS1921Z, 5, false, false, 2048, "1:Week", "0 :Days", "2 :Hours", "40 :Minutes"},
        {model::DS1923, 1, true, true, 2048, "0:Weeks", "0 :Days", "0 :Hours", "34 :Minutes"},
        {model::DS1922L, 1, false, false, 8192, "0:Weeks", "5 :Days", "16 :Hours", "32 :Minutes"},
        {model::DS1922T, 0, false, true, 4096, "0:Weeks", "2 :Days", "20 :Hours", "16 :Minutes"},
        {model::DS1922E, 61, true, true, 4096, "0:Weeks", "2 :Days", "21 :Hours", "24 :Minutes"},
    };
    for (const Case& c : cases) {
        const LogDuration d = logDuration(c.rate, c.seconds, c.model, c.highRes, 46000.0);
        EXPECT_EQ(d.readings, c.readings) << c.model;
        EXPECT_EQ(d.containText,
                  "The " + std::to_string(c.readings) + " log readings will contain ");
        EXPECT_EQ(d.weeks, c.weeks);
        EXPECT_EQ(d.days, c.days);
        EXPECT_EQ(d.hours, c.hours);
        EXPECT_EQ(d.minutes, c.minutes);
    }
    // Rollover falls at the start day plus the logging span in days: 20480 minutes / 1440 after
    // 46000.
    EXPECT_NEAR(logDuration(10, false, model::DS1921G, false, 46000.0).rolloverAt,
                46000.0 + 20480.0 / 1440.0, 1e-9);
}

TEST(MissionCalculator, UnitSwitchAndDelaySplit) {
    // Minutes to seconds multiplies by 60. Seconds to minutes never gives less than 1 (30 and 59
    // both give 1), and 150 gives 2. Without a switch the value is kept.
    EXPECT_EQ(convertRateUnit(5, false, true), 300);
    EXPECT_EQ(convertRateUnit(30, true, false), 1);
    EXPECT_EQ(convertRateUnit(59, true, false), 1);
    EXPECT_EQ(convertRateUnit(150, true, false), 2);
    EXPECT_EQ(convertRateUnit(7, false, false), 7);
    // 1441 minutes is 1 day, 0 hours and 1 minute, each in the singular form. 65535 minutes is
    // 45.5 days, shown as 45.
    const DelayTexts t = delayTexts(1441);
    EXPECT_EQ(t.days, "1 :Day");
    EXPECT_EQ(t.hours, "0 :Hour");
    EXPECT_EQ(t.minutes, "1 :Minute");
    EXPECT_EQ(delayTexts(65535).days, "45 :Day");
    EXPECT_EQ(delayStartText(0, 46000.0, "dd/mm/yyyy hh:nn"), "immediately");
    // Half a day past the start is noon, and a 90-minute delay lands at 13:30.
    EXPECT_EQ(delayStartText(90, 46000.5, "dd/mm/yyyy hh:nn"), "at 09/12/2025 13:30");
}

// A limit is converted between models so that it keeps its temperature, and it is clamped to the
// target model's range.
TEST(MissionCalculator, LimitsKeepTheirTemperatureAcrossModels) {
    EXPECT_EQ(keepTemperature(86, model::DS1922L, model::DS1921G), 84);
    EXPECT_EQ(keepTemperature(98, model::DS1922L, model::DS1921G), 96);
    EXPECT_EQ(keepTemperature(84, model::DS1921G, model::DS1922L), 86);
    EXPECT_EQ(keepTemperature(0, model::DS1922L, model::DS1921Z), 0) << "clamped to the range";
}

TEST(MissionCalculator, TrackClicks) {
    using T = TrackClick::Thumb;
    struct Case {
        int x, low, high;
        T thumb;
        int value;
    };
    // A 275-pixel slider, track 10 pixels in: value = 255 * (x - 10) / 255 = x - 10.
    const Case cases[] = {
        {5, 20, 200, T::Low, 0},       // before the track: 0
        {50, 100, 200, T::Low, 40},    // below the left thumb
        {250, 100, 200, T::High, 240}, // above the right thumb
        {114, 100, 200, T::None, 0},   // 4 counts from a thumb: nothing
        {115, 100, 200, T::Low, 105},  // 5 counts away, lower third
        {200, 100, 200, T::High, 190}, // upper third
        {160, 100, 200, T::None, 0},   // middle third
    };
    for (const Case& c : cases) {
        // Range 0–255, a 275-pixel control with a track starting 10 pixels in. Thumbs at 100 and
        // 200 split the track into thirds at about 133 and 166. A value closer than 5 counts to a
        // thumb, or in the middle third, selects nothing.
        const TrackClick r = trackClick(0, 255, c.x, 275, 10, c.low, c.high);
        EXPECT_EQ(r.thumb, c.thumb) << c.x;
        if (c.thumb != T::None) {
            EXPECT_EQ(r.value, c.value) << c.x;
        }
    }
}

TEST(MissionRecordFields, CustomerKeyAndFourFieldsInSlotOrder) {
    // "Default 2" (Company... customer-table fields, Fridge Type on User_1, ID) and four more.
    std::string structure = DescriptionSlots::default2Structure();
    // Keeps the structure up to its first double 0x1C separator, then appends four single string
    // slots named F1–F4.
    structure = structure.substr(0, structure.find("\x1C\x1C"));
    structure += "\x1CS:4:1:A:F1:0\x1CS:4:1:B:F2:0\x1CS:4:1:C:F3:0\x1CS:4:1:D:F4:0";
    DescriptionSlots slots;
    ASSERT_TRUE(slots.stringToSlots(structure));
    std::vector<std::string> texts;
    for (int i = 1; i <= 13; ++i) {
        std::string t = "t";
        t += std::to_string(i);
        texts.push_back(t);
    }
    // Texts t1…t13 are matched to slots by index. Slot 9 supplies the customer key, and the four
    // fields are User_1 (t8) followed by F1–F3 (t10–t12).
    const MissionRecord r = missionRecord("EA00000012345621", slots, texts);
    EXPECT_EQ(r.registration, "EA00000012345621");
    EXPECT_EQ(r.customerKey, "t9");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"User_1", "t8"}, {"F1", "t10"}, {"F2", "t11"}, {"F3", "t12"}};
    EXPECT_EQ(r.fields, want);
}
