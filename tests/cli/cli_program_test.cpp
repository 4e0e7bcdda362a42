// frostwick-cli program, restart and set-offset on simulated networks described by files:
// what succeeds, what each refusal says (with nothing written), and device failures.
#include "cli/cli.h"
#include "cli_run.h"
#include "emulators/reader_test_rig.h"
#include "reader/mission_request.h"
#include "reader/mission_writer.h"
#include "support/temp_dir.h"
#include "thermochron/results_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

using namespace fw;

namespace {

using test::CliRun;
using test::runCli;

// Runs the program, restart and set-offset commands against simulated networks written as JSON
// files, under a temporary XDG_CONFIG_HOME that is restored after each test. The fixture's network
// holds an idle DS1921G and an idle DS1922L, and program() adds the port and --device before the
// options. programAndDownload works in process instead: it uses a ReaderRig and MissionWriter to
// program a DS1922L, download it and save a results file for info to read. Refusals must exit with
// 1, name the setting, and show no write commands in the --trace output; device failures exit with
// 3.
constexpr const char* Ds1921 = "EA00000012345621";
constexpr const char* Ds1922 = "5800000403020141";

struct CliProgramTest : ::testing::Test {
    test::TempDir dir;
    std::string port;

    // Holds the caller's XDG_CONFIG_HOME so TearDown can restore it, or unset it when there was
    // none.
    std::optional<std::string> savedConfigHome;

    void TearDown() override {
        if (savedConfigHome)
            setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    void SetUp() override {
        // No settings file of the user's: the Settings tab's first values.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfigHome = old;
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        const auto path = dir.file("net.json");
        std::ofstream(path) << R"({ "clock": "2026-12-01T08:00:00", "loggers": [
            { "model": "DS1921G", "registration": ")"
                            << Ds1921 << R"(" },
            { "model": "DS1922L", "registration": ")"
                            << Ds1922 << R"(" } ] })";
        port = "sim:" + path.string();
    }

    CliRun program(const std::string& device, std::vector<std::string> options) {
        std::vector<std::string> args = {"program", "--port", port, "--device", device};
        args.insert(args.end(), options.begin(), options.end());
        return runCli(args);
    }
};

// A mission programmed on a simulated DS1922L with `description` in slot 1, downloaded into
// `sav`.
void programAndDownload(const MissionRequest& r, const std::string& description,
                        const std::filesystem::path& sav) {
    test::ReaderRig rig;
    rig.bench.net->addLogger(sim::Model::DS1922L);
    rig.start();
    ASSERT_TRUE(
        rig.time->runUntil([&] { return rig.engine.engineMode == EngineMode::Verify; }, 5000));
    MissionWriter writer(rig.engine, [&] { return 25569.0 + rig.bench.net->now() / 86400.0; });
    const std::vector<std::string> texts = {description};
    ASSERT_TRUE(writer
                    .program(missionSettings(r, 0),
                             MissionWriter::packDescriptions(DescriptionSlots(), texts))
                    .ok);
    // The mission is checked again and the engine brought back to Verify before the download
    // starts.
    rig.engine.checkMission();
    rig.time->runUntil([&] { return rig.engine.engineMode == EngineMode::Verify; }, 5000);
    rig.engine.download();
    ASSERT_TRUE(rig.time->runUntil([&] { return !rig.engine.downloadInProgress(); }, 60000));
    // The images are saved only after the download is no longer in progress, and written() must
    // confirm the file.
    ASSERT_TRUE(ResultsFile().save(rig.engine.images, sav.string()).written());
}

} // namespace

// Descriptions keep every character through the logger's 48-byte slot; what does not fit is
// left out a whole character at a time.
TEST_F(CliProgramTest, DescriptionsComeBackAsGiven) {
    const std::pair<std::string, std::string> cases[] = {
        {"Café Ærø 5°C", "Café Ærø 5°C"},
        {"Kühlraum 3 – Impfstoffe €", "Kühlraum 3 – Impfstoffe €"},
        {std::string(47, 'x') + "é", std::string(47, 'x')},
        {"\x1B[2JLine\r\nTwo", "[2JLineTwo"},
    };
    for (const auto& [given, shown] : cases) {
        const auto sav = dir.file("desc.sav");
        MissionRequest r;
        r.sampleRate = 10;
        programAndDownload(r, given, sav);
        const CliRun info = runCli({"info", sav.string(), "--json"});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_EQ(nlohmann::json::parse(info.out)["description"], shown) << given;
    }
}

TEST_F(CliProgramTest, ProgramsRestartsAndStoresTheOffset) {
    // The DS1921G takes minute rates, shown as "10 min"; the DS1922L's 30-second rate is expected
    // as "30 s".
    const CliRun p1 = program(Ds1921, {"--rate", "10", "--preset", "food", "--desc", "Fridge 3"});
    ASSERT_EQ(p1.status, 0) << p1.err;
    EXPECT_NE(p1.out.find(std::string(Ds1921) + " (DS1921G-F50): mission started, sample rate 10 "
                                                "min, bus time"),
              std::string::npos)
        << p1.out;
    const CliRun p2 = program(Ds1922, {"--rate", "30", "--unit", "second", "--resolution", "8",
                                       "--start-on-alarm", "5", "--low", "-5", "--high", "12.5",
                                       "--no-rollover"});
    ASSERT_EQ(p2.status, 0) << p2.err;
    EXPECT_NE(p2.out.find("sample rate 30 s"), std::string::npos) << p2.out;
    // A start time earlier than the network's clock is expected to succeed with exit 0.
    const CliRun p3 = program(Ds1922, {"--start-at", "2020-01-01T10:00"});
    EXPECT_EQ(p3.status, 0) << "a start in the past starts at once: " << p3.err;

    for (const char* device : {Ds1921, Ds1922}) {
        const CliRun r = runCli({"restart", "--port", port, "--device", device});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("mission restarted"), std::string::npos) << r.out;
        const CliRun o =
            runCli({"set-offset", "--port", port, "--device", device, "--offset", "-0.3"});
        ASSERT_EQ(o.status, 0) << o.err;
        // \xC2\xB0 is the UTF-8 degree sign. The literal is split so that the C after it is not
        // read as a further hex digit.
        EXPECT_NE(o.out.find("offset -0.3 \xC2\xB0"
                             "C stored"),
                  std::string::npos)
            << o.out;
    }
}

TEST_F(CliProgramTest, RefusalsNameTheSettingAndWriteNothing) {
    struct Case {
        std::string device;
        std::vector<std::string> options;
        std::string says;
    };
    const Case cases[] = {
        {Ds1921, {"--rate", "256"}, "Sample rate 256: the DS1921G-F50 takes 1 to 255 minutes."},
        {Ds1922, {"--rate", "16384"}, "takes 1 to 16383 minutes."},
        {Ds1921, {"--unit", "second"}, "Sample rate unit: the DS1921G-F50 takes minutes only"},
        {Ds1921, {"--start-on-alarm", "0"}, "Delay feature not supported by this model."},
        {Ds1921, {"--resolution", "11"}, "Resolution: the DS1921G-F50 takes 8-bit samples only."},
        {Ds1921, {"--delay", "70000"}, "the DS1921G-F50 takes 0 to 65535 minutes."},
        {Ds1922,
         {"--low", "-41"},
         "Low limit -41.0 \xC2\xB0"
         "C: the DS1922L-F50 takes -40.0 to "
         "85.0"},
        {Ds1922, {"--low", "9", "--high", "8"}, "the low limit must not be above the high"},
        {Ds1921, {"--desc", "a", "--desc", "b"}, "the memory structure has 1 description slot"},
        {Ds1921, {"--rate", "ten"}, "--rate needs a whole number"},
        {Ds1921, {"--delay", "5", "--start-at", "2027-01-01T00:00"}, "exclusive"},
        {Ds1921, {"--preset", "deli"}, "--preset is food, vaccine or freezer"},
        {Ds1921, {"--start-at", "tomorrow"}, "YYYY-MM-DDTHH:MM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        auto options = c.options;
        // --trace puts the commands sent on stderr, so the checks below can show that no write or
        // clear command went out.
        options.push_back("--trace");
        const CliRun r = program(c.device, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Nothing was sent to the logger but reads: no write scratchpad, no clear.
        EXPECT_EQ(r.err.find("sent block 0F"), std::string::npos);
        EXPECT_EQ(r.err.find("sent block 96"), std::string::npos);
        EXPECT_EQ(r.err.find("sent byte 3C"), std::string::npos);
    }
    const auto running = dir.file("running.json");
    // A DS1922L already on a mission: both program and restart must refuse it before any write.
    std::ofstream(running) << R"({ "clock": "2026-12-01T08:00:00", "loggers": [
        { "model": "DS1922L", "registration": ")"
                           << Ds1922 << R"(", "mission": { "start": "2026-12-01T06:00:00",
        "rate_minutes": 10, "running": true, "temperatures_c": [5, 5.5, 6] } } ] })";
    for (const char* verb : {"program", "restart"}) {
        const CliRun r = runCli({verb, "--port", "sim:" + running.string(), "--trace"});
        EXPECT_EQ(r.status, 1) << verb;
        EXPECT_NE(r.err.find("is on a mission: download it and stop it first"), std::string::npos);
        EXPECT_EQ(r.err.find("sent block 0F"), std::string::npos);
    }
    // 2.1 and -2.05 fall outside the range of -2.0 to 2.0, and x is not a number.
    for (const char* offset : {"2.1", "-2.05", "x"}) {
        const CliRun r = runCli({"set-offset", "--port", port, "--offset", offset});
        EXPECT_EQ(r.status, 1) << offset;
    }
    // The message shows the offset with one decimal, so 3 appears as 3.0.
    EXPECT_NE(runCli({"set-offset", "--port", port, "--offset", "3"})
                  .err.find("Offset 3.0 \xC2\xB0"
                            "C: the offset must be -2.0 to 2.0"),
              std::string::npos);
}

TEST_F(CliProgramTest, DeviceFailuresExit3) {
    const auto path = dir.file("dead.json");
    std::ofstream(path) << R"({ "clock": "2026-12-01T08:00:00", "loggers": [
        { "model": "DS1922L", "registration": ")"
                        << Ds1922 << R"(", "faults": { "dead_battery": true } } ] })";
    const std::string dead = "sim:" + path.string();
    // A dead battery fails each command, and a registration that is not on the network fails
    // program. Every case must exit with 3 and write only to stderr.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"program", "--port", dead},
          std::vector<std::string>{"restart", "--port", dead},
          std::vector<std::string>{"set-offset", "--port", dead, "--offset", "1"},
          std::vector<std::string>{"program", "--port", port, "--device", "0100000000000021"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 3) << args[0] << ": " << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
}

// A mission programmed with a description and a start on alarm, downloaded into a results
// file: info --json tells both, beside its mission fields.
TEST_F(CliProgramTest, InfoJsonTellsTheDescriptionAndStartOnAlarm) {
    MissionRequest r;
    r.sampleRate = 10;
    // A start on alarm with a 3-minute delay is expected to read back as start_delay -1 and
    // start_on_alarm true.
    r.delayType = DelayType::OnAlarm;
    r.delayMinutes = 3;
    const auto sav = dir.file("alarm.sav");
    programAndDownload(r, "Vaccine fridge 2", sav);

    const CliRun info = runCli({"info", sav.string(), "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    const auto j = nlohmann::json::parse(info.out);
    EXPECT_EQ(j["description"], "Vaccine fridge 2");
    EXPECT_EQ(j["start_on_alarm"], true);
    EXPECT_EQ(j["sample_rate"], 10);
    EXPECT_EQ(j["start_delay"], -1);
    EXPECT_EQ(j["mission_running"], true);
}
