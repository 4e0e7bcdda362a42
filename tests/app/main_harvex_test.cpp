// The collector download window opened from the main window: each mission saved by the
// file-naming options into the data folder, sealed at once, and registered in the results
// database with its readings.
#include "app/main_window_peer.h"

#include "app/main_window.h"
#include "emulators/harvex_emulator.h"
#include "evidence/seal.h"
#include "harvex_list_window_peer.h"
#include "main_window_fixture.h"
#include "sim/sim_network.h"
#include "store/results_database.h"
#include "support/user_folders.h"

#include <QCoreApplication>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

namespace fs = std::filesystem;

// The fixture supplies what the test below uses: the settings, the temporary folder, the saves
// folder, the collected errors, the answer given to message boxes and the environment the window
// is built from.
class MainHarvexTest : public test::MainWindowFixture {};

// Two simulated loggers are packed as collector missions and served by the emulator, then
// downloaded through the list window; the checks then follow each mission from the grid to its
// file on disk, its seal, a separate verify run and finally the database.
TEST_F(MainHarvexTest, CollectorMissionsAreNamedSavedSealedAndRegistered) {
    test::OwnUserFolders user; // the seals' key and trail
    const std::string db = tmp_.file("results.db").string();
    // These settings are written before the window is created below, so the window starts out with
    // them.
    settings_->setValue("FormControl", "ThePort", "-1");
    settings_->setValue("FormControl", "ChkConfirmLocation", "0");
    settings_->setValue("FormControl", "FileFormat", "5"); // description, number
    // With the database switched on, the window files each download into this path; the check at
    // the end opens the same file again with a "sqlite:" prefix.
    settings_->setValue("FormControl", "UseDatabase", "1");
    settings_->setValue("FormControl", "DatabaseName", db);

    const auto netFile = tmp_.file("net.json");
    // The two missions carry 5 and 3 temperatures, which is the sum checked at the end, and the
    // descriptions "Van 1" and "Van 2" are what the saved names are expected to start with, with
    // the space written as an underscore.
    std::ofstream(netFile) << R"({ "clock": "2026-12-01T08:00:00", "loggers": [
        { "model": "DS1921G", "registration": "EA00000012345621", "description": "Van 1",
          "mission": { "start": "2026-11-30T08:00:00", "rate_minutes": 10, "running": false,
                       "temperatures_c": [3.0, 3.5, 4.0, 4.5, 5.0] } },
        { "model": "DS1923", "registration": "5800000403020141", "description": "Van 2",
          "mission": { "start": "2026-11-30T08:00:00", "rate_minutes": 10, "running": false,
                       "temperatures_c": [2.0, 2.5, 3.0] } } ] })";
    std::string error;
    // On failure fromFile gives back an empty result and leaves the reason in error, which the
    // assertion prints.
    auto net = sim::SimNetwork::fromFile(netFile.string(), error);
    ASSERT_TRUE(net) << error;
    std::vector<std::vector<uint8_t>> missions;
    // One page buffer per logger, built from its ROM and memory plus the same trailing list for
    // both, so the missions follow the network's logger order.
    for (std::size_t i = 0; i < net->loggerCount(); ++i)
        missions.push_back(test::collectorMissionPages(
            net->loggerAt(i).rom(), net->loggerAt(i).memory(), {0, 0, 8, 1, 12, 3, 0x26}));
    test::HarvexEmulator emu;
    ASSERT_TRUE(emu.start());
    emu.loadMissions(missions);

    // Answering No is also what the final check that the emulator received no writes depends on.
    answer_ = QMessageBox::No; // keep the missions in the unit
    auto w = std::make_unique<MainWindow>("Frostwick", environment());
    // Events queued while the window was being built are handled before the list window is opened.
    QCoreApplication::processEvents();
    HarvexListWindow* list = test::MainWindowPeer::openHarvexList(*w);
    ASSERT_TRUE(list);
    test::HarvexListWindowPeer peer{*list};
    // The device path has to be set before getResults, which reads the missions from that device.
    peer.setDevicePath(emu.devicePath());
    list->getResults();

    // One grid row per mission.
    ASSERT_EQ(peer.grid().rowCount(), 2);
    std::vector<std::string> names;
    // Each saved file has a ".seal" file beside it; those are skipped so that only the two data
    // files are counted.
    for (const auto& e : fs::directory_iterator(saves()))
        if (e.path().extension() != ".seal") names.push_back(e.path().filename().string());
    // Directory order is not fixed; sorting puts "Van_1" first, and the seal loop relies on this
    // matching grid row 0.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind("Van_1", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind("Van_2", 0), 0u) << names[1];
    EXPECT_EQ(fs::file_size(saves() / names[1]), 9000u);
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    EXPECT_EQ(emu.writes(), 0);

    // Sealed as it was written: frostwick-cli verify finds each the original.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string file = (saves() / names[i]).string();
        // readSeal gives back an empty result when the file has no seal, which the assertion
        // reports with the file's path.
        const auto seal = evidence::readSeal(file);
        ASSERT_TRUE(seal) << file;
        EXPECT_EQ(seal->registration, peer.grid().item(int(i), 0)->text().toStdString());
        EXPECT_EQ(seal->adapter, "Harvex collector");
        EXPECT_EQ(seal->port, emu.devicePath());
        QProcess verify;
        verify.start(FW_CLI_PATH, {"verify", QString::fromStdString(file), "--json"});
        // Allows the command-line tool up to 60000 ms, one minute, to finish before the test
        // fails.
        ASSERT_TRUE(verify.waitForFinished(60000));
        const std::string out = verify.readAllStandardOutput().toStdString();
        EXPECT_EQ(verify.exitCode(), 0) << out;
        // The JSON output is checked by a plain text search, so the exact spelling
        // "status":"original" with no spaces is what is expected.
        EXPECT_NE(out.find("\"status\":\"original\""), std::string::npos) << out;
    }

    test::MainWindowPeer::settle(*w); // the database's thread has filed them
    // A second database object on the same file, so the counts come from what was actually stored
    // and not from the window's own state.
    ResultsDatabase check;
    ASSERT_TRUE(check.open("sqlite:" + db));
    const auto usages = check.usages();
    ASSERT_EQ(usages.size(), 2u);
    int readings = 0;
    for (const auto& u : usages)
        readings += u.readings;
    EXPECT_EQ(readings, 5 + 3);
}

} // namespace
} // namespace fw::app
