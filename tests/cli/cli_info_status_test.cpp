// frostwick-cli info: the decoded mission status of a results file, run as the built program.

#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fw {
namespace {

using test::ResultsFileBuilder;
using test::TempDir;

nlohmann::json infoJson(const std::string& file) {
    const auto r = test::runProcess({FW_CLI_PATH, "info", file, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return nlohmann::json::parse(r.out);
}

TEST(CliInfoStatus, CollectorRecordRegistersAreDecoded) {
    TempDir dir;
    auto b = ResultsFileBuilder::forModel(model::DS1921G, ResultsLayout::Harvex);
    b.device(0x200, {0x58, 0x59, 0x23, 0x01, 0x31, 0x92, 0x03}) // clock 31/12/2003 23:59:58
        .device(0x20B, {60, 130, 10, 0x08})                     // low, high, 10 min, rollover
        .device(0x212, {0x05, 0x00, 0x20})                      // delay 5, mission running
        .device(0x215, {0x05, 0x14, 0x01, 0x82, 0x09})          // start 01/02/2009 14:05
        .device(0x21A, {0xB8, 0x0B, 0x00, 0x40, 0x42, 0x0F});   // 3000, 1,000,000
    const auto j = infoJson(b.writeIn(dir, "m.sav").string());
    EXPECT_EQ(j["clock"], "2003-12-31T23:59:58");
    EXPECT_EQ(j["mission_running"], true);
    EXPECT_EQ(j["sample_rate"], 10);
    EXPECT_EQ(j["sample_rate_unit"], "minutes");
    EXPECT_EQ(j["mission_start"], "2009-02-01T14:05:00");
    EXPECT_EQ(j["mission_samples"], 3000);
    EXPECT_EQ(j["device_samples"], 1000000);
    EXPECT_EQ(j["rollover_enabled"], true);
    EXPECT_EQ(j["rollover_occurred"], true);
    EXPECT_EQ(j["high_threshold"], 130);
    // Thresholds are raw counts, and the expected Celsius values follow count / 2 - 40: 60 gives
    // -10 and 130 gives 25.
    EXPECT_EQ(j["high_threshold_c"], 25);
    EXPECT_EQ(j["low_threshold"], 60);
    EXPECT_EQ(j["low_threshold_c"], -10);
    EXPECT_EQ(j["start_delay"], 5);
}

TEST(CliInfoStatus, SavedImageFieldsAndTextForm) {
    TempDir dir;
    auto b = ResultsFileBuilder::forModel(model::DS1922L);
    auto& s = b.big();
    s.sampleRate = 30;
    // A units code of 2 is expected to read as "seconds" in JSON and as "30 seconds" in the text
    // form.
    s.sampleRateUnits = 2;
    // A delay of -1 is expected as start_delay -1 in JSON and as "on temperature alarm" in the
    // text form.
    s.missionDelay = -1;
    s.highThreshold = 150;
    s.lowThreshold = 90;
    s.missionCount = 12;
    s.conversion12Bit = true;
    const auto file = b.writeIn(dir, "b.sav").string();
    const auto j = infoJson(file);
    EXPECT_EQ(j["sample_rate_unit"], "seconds");
    EXPECT_EQ(j["start_delay"], -1);
    // 150 gives 34 and 90 gives 4: the same half-degree step as the DS1921G, but the zero sits one
    // degree lower.
    EXPECT_EQ(j["high_threshold_c"], 34);
    EXPECT_EQ(j["low_threshold_c"], 4);
    EXPECT_EQ(j["high_resolution"], true);

    const auto text = test::runProcess({FW_CLI_PATH, "info", file});
    ASSERT_EQ(text.exitCode, 0);
    // Labels are padded to a fixed column, and each search includes the trailing newline, so any
    // extra text after the value fails the match.
    EXPECT_NE(text.out.find("Sample rate:   30 seconds\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Start delay:   on temperature alarm\n"), std::string::npos);
    EXPECT_NE(text.out.find("High limit:    150 (34 C)\n"), std::string::npos);
}

} // namespace
} // namespace fw
