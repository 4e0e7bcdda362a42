// frostwick-cli analyse: the time analysis and the Listeria check over a results file.

#include "cli_run.h"
#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace fw {
namespace {

using nlohmann::json;
using test::ResultsFileBuilder;
using test::runCli;
using test::TempDir;

// A DS1921G (°C = count / 2 - 40) logging every minute from 13/03/2024 00:00.
std::string missionFile(const TempDir& dir, const std::vector<double>& celsius) {
    // Each reading becomes the count (c + 40) × 2, so 20 °C is 120 and 85 °C is 250. Only -40 to
    // 87.5 °C fits a byte.
    std::vector<uint8_t> log;
    for (double c : celsius)
        log.push_back(static_cast<uint8_t>((c + 40) * 2));
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    auto& s = b.state();
    // The mission counts equal the number of readings, so every reading is in the log.
    s.missionCount = s.lastMissionCount = static_cast<int32_t>(log.size());
    s.sampleRate = 1;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 13, 0, 0, 0, 0});
    // By the count formula these are 2 °C (84 / 2 - 40) and 8 °C (96 / 2 - 40).
    s.lowThreshold = 84;
    s.highThreshold = 96;
    b.log(log);
    // Every call writes the same name, m.sav, in the given folder.
    return b.writeIn(dir, "m.sav").string();
}

// A cooking profile a DS1921G can log: begins above 65 °C, holds above 80 °C for more than
// two minutes, stops at 60 °C, ends below 30 °C.
constexpr const char* CookingProfile = "[Analysis1]\nStartTemperature=65\nEndTemperature=30\n"
                                       "TargetTemperature1=80\nTargetTimeHold1=120\n"
                                       "TargetTemperatureStop1=60\nTargetTemperatureFail1=87\n";

// Points XDG_CONFIG_HOME at a fresh folder, so the program reads user settings from there and
// never from the real home. TearDown removes the variable again.
class CliAnalyse : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", settings_.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    // Writes frostwick/frostwick.ini under that folder, which the program then reads as the user's
    // settings.
    void userSettings(const char* text) {
        std::filesystem::create_directories(settings_.path() / "frostwick");
        test::writeFileText(settings_.path() / "frostwick" / "frostwick.ini", text);
    }
    TempDir settings_;
    TempDir dir_;
};

TEST_F(CliAnalyse, TimeAnalysisWithTheProfileOfAFileOrOfTheUserSettings) {
    // The readings are one a minute from 00:00. 70 °C at 00:01 is the first above 65, so the
    // analysis begins then. The first above 80 is 85 °C at 00:02, which is when the target is
    // reached. The 85 °C readings run from 00:02 to 00:05, which is 180 s held. 20 °C at 00:08 is
    // below 30, so the analysis passes then.
    const std::string file = missionFile(dir_, {20, 70, 85, 85, 85, 85, 70, 50, 20});
    const std::string config = dir_.file("profile.ini").string();
    test::writeFileText(config, CookingProfile);

    auto r = runCli({"analyse", file, "--config", config, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["result"], "passed");
    EXPECT_EQ(j["lines"][1], "   Analysis began: 13/03/2024 00:01:00");
    EXPECT_EQ(j["lines"][4], "      Analysis passed: 13/03/2024 00:08:00");
    ASSERT_EQ(j["stages"].size(), 1u);
    const json& stage = j["stages"][0];
    EXPECT_EQ(stage["cycle"], 1);
    EXPECT_EQ(stage["stage"], 1);
    EXPECT_EQ(stage["reached"], true);
    EXPECT_EQ(stage["reached_at"], "13/03/2024 00:02:00");
    EXPECT_EQ(stage["held_seconds"], 180);
    EXPECT_EQ(stage["overshoot"], false);
    EXPECT_EQ(stage["verdict"], "passed");

    // The default profile (steam at 134 °C) never begins on these readings.
    r = runCli({"analyse", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Report starts: 13/03/2024 00:00:00\nReport ends: 13/03/2024 00:08:00\n\n"
                     "Result: undecided\n");

    // The same profile kept in the user's settings file.
    userSettings(CookingProfile);
    r = runCli({"analyse", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n      Stage 1 temperature reached and held: 13/03/2024 00:06:00\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.ends_with("\nResult: passed\n")) << r.out;
}

TEST_F(CliAnalyse, ListeriaJson) {
    // The two 85 °C readings are a minute apart, so the hold is 60 s.
    const std::string file = missionFile(dir_, {20, 85, 85, 50});
    const auto r = runCli({"analyse", file, "--listeria", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["result"], "passed");
    EXPECT_EQ(j["lines"][2], "      Analysis passed (>1): 60");
    ASSERT_EQ(j["stages"].size(), 1u);
    EXPECT_DOUBLE_EQ(j["stages"][0]["lethality"].get<double>(), 60);
    EXPECT_EQ(j["stages"][0]["held_seconds"], 60);
    EXPECT_EQ(j["stages"][0]["verdict"], "passed");
}

TEST_F(CliAnalyse, ExitStatus) {
    const std::string file = missionFile(dir_, {20, 85});
    const std::string bad = dir_.file("bad.ini").string();
    test::writeFileText(bad, "[Analysis1]\nTargetTemperature1=100\nTargetTemperatureStop1=120\n");
    const std::string junk = dir_.file("junk.sav").string();
    test::writeFileText(junk, "not a results file");
    // Usage and profile errors exit with 1. An unreadable settings or results file exits with 2.
    // An empty says always matches, so those cases check only the status.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"analyse"}, 1, "no results file"},
        {{"analyse", file, "--frobnicate"}, 1, "unknown option"},
        {{"analyse", file, "--config"}, 1, "needs a value"},
        {{"analyse", file, "--config", dir_.file("none.ini").string()}, 2, "no such settings"},
        {{"analyse", file, "--config", bad},
         1,
         "Stage 1: the stop temperature must be below the target temperature."},
        {{"analyse", junk}, 2, ""},
        {{"analyse", dir_.file("missing.sav").string()}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // On failure nothing may be written to standard output.
        EXPECT_EQ(r.out, "");
    }
    // The Listeria check does not use the profile.
    EXPECT_EQ(runCli({"analyse", file, "--listeria", "--config", bad}).status, 0);
}

} // namespace
} // namespace fw
