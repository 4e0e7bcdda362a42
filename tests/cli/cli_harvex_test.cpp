// frostwick-cli harvex against the emulated collector: missions saved as results files that
// export exactly as the same missions downloaded from a reader, a mission that stays corrupt
// reported while the others are saved, the list, the clock and clearing (in the audit trail
// when it was done).
#include "cli_run.h"
#include "emulators/harvex_emulator.h"
#include "evidence/audit_trail.h"
#include "sim/sim_network.h"
#include "support/temp_dir.h"
#include "support/user_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

using namespace fw;
using test::CliRun;
using test::HarvexEmulator;
using test::runCli;

namespace {

namespace fs = std::filesystem;

const std::array<uint8_t, 7> FieldClock{0x09, 0x07, 0x14, 0x05, 0x03, 0x03, 0x24};

struct CliHarvexTest : ::testing::Test {
    test::TempDir dir;

    std::string network() {
        const auto path = dir.file("net.json");
        auto logger = [](const std::string& model, const std::string& reg,
                         const std::string& desc) {
            return R"({ "model": ")" + model + R"(", "registration": ")" + reg +
                   R"(", "description": ")" + desc +
                   R"(", "mission": { "start": "2026-11-30T08:00:00",
                   "rate_minutes": 10, "running": false,
                   "temperatures_c": [-2.0, 3.5, 4.2, 7.5, 12.0, 4.0, 5.5, 6.0] } })";
        };
        std::ofstream(path) << R"({ "clock": "2026-12-01T08:00:00", "loggers": [ )"
                            << logger("DS1921G", "EA00000012345621", "Van 1") << ","
                            << logger("DS1922L", "5800000403020141", "Van 2") << ","
                            << logger("DS1921G", "DD00000012345721", "Van 3") << " ] }";
        return path.string();
    }

    // The collector's copy of every logger of the network, in its order.
    std::vector<std::vector<uint8_t>> collectorCopies(const std::string& networkFile) {
        std::string error;
        auto net = sim::SimNetwork::fromFile(networkFile, error);
        EXPECT_TRUE(net) << error;
        std::vector<std::vector<uint8_t>> missions;
        if (!net) return missions;
        net->sync();
        for (std::size_t i = 0; i < net->loggerCount(); ++i) {
            sim::SimLogger& l = net->loggerAt(i);
            missions.push_back(test::collectorMissionPages(l.rom(), l.memory(), FieldClock));
        }
        return missions;
    }

    static std::string exported(const fs::path& sav) {
        const CliRun e = runCli({"export", sav.string()});
        EXPECT_EQ(e.status, 0) << e.err;
        return e.out;
    }
};

} // namespace

// Every mission comes out of the collector as a results file whose export is byte for byte
// that of the same mission downloaded from a reader, over a clean line and a noisy one.
TEST_F(CliHarvexTest, DownloadedMissionsExportAsDirectDownloads) {
    const std::string net = network();
    const auto missions = collectorCopies(net);
    ASSERT_EQ(missions.size(), 3u);
    const std::vector<std::string> regs{"EA00000012345621", "5800000403020141", "DD00000012345721"};
    std::vector<std::string> direct;
    for (const std::string& reg : regs) {
        const auto sav = dir.file("direct-" + reg + ".sav");
        const CliRun d =
            runCli({"download", "--port", "sim:" + net, "--device", reg, "-o", sav.string()});
        ASSERT_EQ(d.status, 0) << d.err;
        direct.push_back(exported(sav));
    }

    for (bool noisy : {false, true}) {
        SCOPED_TRACE(noisy);
        HarvexEmulator emu({.banner = noisy});
        ASSERT_TRUE(emu.start());
        emu.loadMissions(missions);
        if (noisy) {
            emu.corrupt(1, {0, 8, 527}, 2); // first page of the first mission
            emu.corrupt(12, {100, 500}, 3); // inside the large one
        }
        const auto folder = dir.file(noisy ? "noisy" : "clean");
        const CliRun r = runCli(
            {"harvex", "--port", emu.devicePath(), "download", "-o", folder.string(), "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto json = nlohmann::json::parse(r.out);
        ASSERT_EQ(json["files"].size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const fs::path file = json["files"][i].get<std::string>();
            EXPECT_EQ(file.parent_path(), folder);
            EXPECT_EQ(fs::file_size(file), i == 1 ? 9000u : 3192u);
            EXPECT_EQ(json["list"][i]["registration"], regs[i]);
            EXPECT_EQ(exported(file), direct[i]) << regs[i];
            const CliRun v = runCli({"verify", file.string()}); // sealed as it was written
            EXPECT_EQ(v.status, 0) << v.out << v.err;
        }
        EXPECT_EQ(emu.writes(), 0); // downloading never clears
    }
}

// A mission that never reads the same twice is named and not written; the ones after it
// still are, and the exit status says not everything came out.
TEST_F(CliHarvexTest, AMissionThatStaysCorruptIsReportedTheOthersSaved) {
    const auto missions = collectorCopies(network());
    HarvexEmulator emu;
    ASSERT_TRUE(emu.start());
    emu.loadMissions(missions);
    emu.corrupt(10, {300}, 1000); // a page of the second (17-page) mission
    const auto folder = dir.file("out");
    const CliRun r =
        runCli({"harvex", "--port", emu.devicePath(), "download", "-o", folder.string()});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("mission 2 could not be read"), std::string::npos) << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"DD00000012345721_3.sav", "DD00000012345721_3.sav.seal",
                                        "EA00000012345621_1.sav", "EA00000012345621_1.sav.seal"}));
    EXPECT_EQ(emu.writes(), 0);
}

TEST_F(CliHarvexTest, ListClockAndClear) {
    HarvexEmulator emu({.clock = *encodeDateTime({2025, 6, 1, 8, 30, 0, 0})});
    ASSERT_TRUE(emu.start());
    emu.loadMissions(collectorCopies(network()));

    const CliRun list = runCli({"harvex", "--port", emu.devicePath(), "list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    const auto json = nlohmann::json::parse(list.out);
    EXPECT_EQ(json["missions"], 3);
    ASSERT_EQ(json["list"].size(), 3u);
    EXPECT_EQ(json["list"][1]["model"], "DS1922L-F50");
    EXPECT_EQ(json["list"][1]["samples"], 8);
    EXPECT_EQ(json["list"][1]["start"], "2026-11-30T08:00:00");
    EXPECT_EQ(json["list"][0]["collected"], "5/3/2024 14:7:9");
    EXPECT_EQ(json["list"][2]["description"], "Van 3");
    EXPECT_FALSE(json.contains("files"));

    const CliRun text = runCli({"harvex", "--port", emu.devicePath(), "list"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(
        text.out.find("2  DS1922L-F50  5800000403020141  2026-11-30 08:00:00  8 samples  Van 2"),
        std::string::npos)
        << text.out;

    EXPECT_EQ(runCli({"harvex", "--port", emu.devicePath(), "clock"}).out, "2025-06-01 08:30:00\n");
    const CliRun set = runCli({"harvex", "--port", emu.devicePath(), "clock", "--set"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.substr(0, 4), "2025");

    ASSERT_EQ(runCli({"harvex", "--port", emu.devicePath(), "clear"}).status, 0);
    const auto index = emu.page(0);
    EXPECT_EQ(index[0], 1);
    EXPECT_EQ(index[6], 0); // no missions listed any more
    EXPECT_EQ(index[102], 0x13);
}

// A clear goes into the audit trail, naming the collector and its port; a unit that refuses
// the write is not cleared, and nothing is recorded.
TEST_F(CliHarvexTest, AClearIsInTheTrailOnlyWhenDone) {
    for (const auto reply :
         {HarvexEmulator::WriteReply::Joined, HarvexEmulator::WriteReply::Refuse}) {
        const bool done = reply == HarvexEmulator::WriteReply::Joined;
        SCOPED_TRACE(done ? "cleared" : "refused");
        test::OwnUserFolders user;
        HarvexEmulator emu({.writeReply = reply});
        ASSERT_TRUE(emu.start());
        emu.loadMissions(collectorCopies(network()));
        const CliRun r = runCli({"harvex", "--port", emu.devicePath(), "clear"});
        EXPECT_EQ(r.status, done ? 0 : 3) << r.err;
        const auto trail = evidence::AuditLog(user.auditLog()).entries();
        ASSERT_EQ(trail.size(), done ? 1u : 0u);
        if (!done) continue;
        EXPECT_EQ(trail[0].action, "clear");
        const auto details = nlohmann::json::parse(trail[0].details);
        EXPECT_EQ(details["device"], "Harvex collector");
        EXPECT_EQ(details["port"], emu.devicePath());
    }
}

TEST_F(CliHarvexTest, BadCommandLinesAndASilentPort) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"harvex", "list"},
          {"harvex", "--port", "/dev/null", "fetch"},
          {"harvex", "--port", "/dev/null", "download"},
          {"harvex", "--port", "/dev/null", "list", "-o", "x"},
          {"harvex", "--port", "usb", "list"}}) {
        EXPECT_EQ(runCli(args).status, 1) << args.back();
    }
    HarvexEmulator emu;
    ASSERT_TRUE(emu.start());
    emu.setAnswering(false);
    const CliRun r = runCli({"harvex", "--port", emu.devicePath(), "clock"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("no answer"), std::string::npos);
}
