// The collector's download window against the emulated collector: every mission saved and
// listed, then the clear offer; a mission that stays corrupt is named, the others saved, and
// the unit is not offered for clearing; in debug mode a Yes leaves the unit as it was.
#include "app/device_io_runner.h"
#include "app/harvex_list_window.h"
#include "emulators/harvex_emulator.h"
#include "evidence/audit_trail.h"
#include "harvex_list_window_peer.h"
#include "qt_test_app.h"
#include "screenshots.h"
#include "support/temp_dir.h"
#include "support/user_folders.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

using namespace fw;
using test::HarvexEmulator;

namespace {

std::vector<uint8_t> mission(uint8_t family, uint8_t seed, const std::string& description) {
    std::vector<uint8_t> b(528 * (family == 0x41 ? 17 : 6));
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 13 + seed);
    const uint8_t rom[8] = {family, seed, 2, 3, 4, 5, 0, 0x99};
    std::copy(std::begin(rom), std::end(rom), b.begin());
    const uint8_t clock[7] = {0x09, 0x07, 0x14, 0x05, 0x03, 0x03, 0x24};
    std::copy(std::begin(clock), std::end(clock), b.begin() + 8);
    std::fill(b.begin() + 32, b.begin() + 48, 0);
    std::copy(description.begin(), description.end(), b.begin() + 32);
    return b;
}

struct HarvexListWindowTest : ::testing::Test {
    QApplication& app = test::qtApp(); // before the device thread
    test::TempDir dir;
    HarvexEmulator emu;
    app::DeviceIoRunner io;
    std::vector<QString> messages;
    std::vector<std::filesystem::path> registered;
    std::function<void()> onSaved; // after each mission saved
    QString firmware;
    std::function<QMessageBox::StandardButton(const QString&)> answer;
    app::HarvexListHooks hooks;
    std::unique_ptr<app::HarvexListWindow> window;
    std::vector<std::vector<uint8_t>> missions{mission(0x21, 1, "Van 1"), mission(0x41, 2, "Van 2"),
                                               mission(0x21, 3, "Van 3")};

    void SetUp() override {
        ASSERT_TRUE(emu.start());
        emu.loadMissions(missions);
        hooks.devicePath = [this](int) { return emu.devicePath(); };
        hooks.fileName = [this](const std::string& description) {
            return dir.file(description + ".sav");
        };
        hooks.saved = [this](const std::filesystem::path& p, const std::string&,
                             const std::string&) {
            registered.push_back(p);
            if (onSaved) onSaved();
        };
        hooks.message = [this](QMessageBox::Icon, const QString& text,
                               QMessageBox::StandardButtons) {
            messages.push_back(text);
            return answer ? answer(text) : QMessageBox::Yes;
        };
        hooks.firmwareFile = [this] { return firmware; };
        hooks.productName = "Frostwick";
        window = makeWindow();
    }
    std::unique_ptr<app::HarvexListWindow> makeWindow() {
        auto w = std::make_unique<app::HarvexListWindow>(io, hooks, nullptr);
        harvex::CollectorTiming t;
        t.versionRetryMs = 200;
        t.answerTimeoutMs = 1500;
        w->setTiming(t);
        return w;
    }
    test::HarvexListWindowPeer peer() { return {*window}; }
    bool asked(const QString& part) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const QString& m) { return m.contains(part); });
    }
    static std::vector<uint8_t> fileBytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

} // namespace

TEST_F(HarvexListWindowTest, EveryMissionSavedListedThenTheUnitCleared) {
    window->show();
    window->getResults();
    auto p = peer();
    ASSERT_EQ(p.grid().rowCount(), 3);
    EXPECT_EQ(p.grid().item(1, 0)->text(), "990005040302"
                                           "0241");
    EXPECT_EQ(p.grid().item(0, 1)->text(), "5/3/2024 14:7:9");
    EXPECT_EQ(p.grid().item(2, 2)->text(), "Van 3");
    ASSERT_EQ(registered.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto bytes = fileBytes(registered[i]);
        ASSERT_EQ(bytes.size(), i == 1 ? 9000u : 3192u);
        EXPECT_TRUE(std::equal(missions[i].begin(), missions[i].end(), bytes.begin() + 19));
        EXPECT_EQ(p.grid().item(int(i), 3)->text().toStdString(), registered[i].string());
    }
    window->grab().save(test::screenshotFolder() + "/harvex_list.png");
    EXPECT_TRUE(asked("All results downloaded"));
    EXPECT_TRUE(asked("download complete"));
    const auto index = emu.page(0);
    EXPECT_EQ(index[2], 1);
    EXPECT_EQ(index[6], 0);
    EXPECT_EQ(index[4], 100 + 30); // the odometer goes on: base 100 plus next free page 30
}

TEST_F(HarvexListWindowTest, AMissionThatStaysCorruptKeepsTheUnitUncleared) {
    emu.corrupt(9, {0, 527}, 1000); // inside the second mission
    window->getResults();
    auto p = peer();
    ASSERT_EQ(p.grid().rowCount(), 3);
    EXPECT_EQ(registered.size(), 2u);
    EXPECT_EQ(p.grid().item(1, 3)->text(), "Not read");
    EXPECT_FALSE(asked("All results downloaded"));
    EXPECT_TRUE(asked("not saved: 2"));
    EXPECT_TRUE(p.status().contains("not cleared"));
    EXPECT_EQ(emu.writes(), 0);
}

// Esc during a walk: the window stays until the mission in hand is saved, then closes and lets
// the port go. Shown again, it reads every mission; after a walk, Esc lets the port go too.
TEST_F(HarvexListWindowTest, ClosedDuringAWalkItClosesAfterTheMissionInHandAndReadsAgainLater) {
    window->show();
    onSaved = [this] {
        if (registered.size() == 1) QTest::keyClick(window.get(), Qt::Key_Escape);
    };
    window->getResults();
    EXPECT_TRUE(window->isVisible()); // the close waits for the walk to return
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(registered.size(), 1u);
    EXPECT_FALSE(peer().portOpen());

    onSaved = nullptr;
    window->show();
    window->getResults();
    EXPECT_EQ(peer().grid().rowCount(), 3);
    EXPECT_EQ(registered.size(), 4u);
    ASSERT_TRUE(peer().portOpen());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(peer().portOpen());
}

TEST_F(HarvexListWindowTest, DebugModeLeavesTheUnitAsItWas) {
    peer().setDebugMode(true);
    const auto before = emu.page(0);
    window->getResults();
    EXPECT_EQ(registered.size(), 3u);
    EXPECT_TRUE(asked("All results downloaded"));
    EXPECT_EQ(emu.writes(), 0);
    EXPECT_EQ(emu.page(0), before);
}

// A firmware image over 70,000 bytes is refused before anything is sent; a smaller one starts
// the unit's firmware download.
TEST_F(HarvexListWindowTest, FirmwareSizeChecked) {
    for (std::size_t size : {std::size_t(70001), std::size_t(100)}) {
        const auto file = dir.file("fw.hex");
        std::ofstream(file, std::ios::binary) << std::string(size, 'F');
        firmware = QString::fromStdString(file.string());
        window->downloadFirmware();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Firmware size too large."));
    ASSERT_TRUE(emu.waitForFrames(1, 5000));
    EXPECT_EQ(emu.letters(), "N");
    firmware = QString::fromStdString(dir.file("missing.hex").string());
    window->downloadFirmware();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Failed to read file.");
}

// Every clear done goes into the audit trail: after a download with the missions the index
// listed and the files they were saved in, from the menu with the collector's port alone. A
// unit that refuses the write is not cleared, and nothing is recorded.
TEST_F(HarvexListWindowTest, EveryClearDoneIsInTheTrail) {
    test::OwnUserFolders user;
    const auto trail = [&] { return evidence::AuditLog(user.auditLog()).entries(); };
    window->getResults();
    window->clearUnit();
    const auto entries = trail();
    ASSERT_EQ(entries.size(), 2u);
    const auto afterDownload = nlohmann::json::parse(entries[0].details);
    const auto fromMenu = nlohmann::json::parse(entries[1].details);
    for (const auto& e : entries)
        EXPECT_EQ(e.action, "clear");
    for (const auto& d : {afterDownload, fromMenu}) {
        EXPECT_EQ(d["device"], "Harvex collector");
        EXPECT_EQ(d["port"], emu.devicePath());
    }
    EXPECT_EQ(afterDownload["missions"], 3);
    ASSERT_EQ(afterDownload["files"].size(), 3u);
    EXPECT_EQ(afterDownload["files"][2], registered[2].string());
    EXPECT_FALSE(fromMenu.contains("missions")); // not read before a clear from the menu

    HarvexEmulator refusing({.writeReply = HarvexEmulator::WriteReply::Refuse});
    ASSERT_TRUE(refusing.start());
    hooks.devicePath = [&](int) { return refusing.devicePath(); };
    auto other = makeWindow();
    other->clearUnit();
    EXPECT_TRUE(asked("Failure to clear."));
    EXPECT_EQ(trail().size(), 2u);
}

// A mission of no known type taken for corrupted memory (Cancel): the walk stops there, the
// missions left in the unit are named, and the unit is cleared only on a second Yes.
TEST_F(HarvexListWindowTest, CorruptedMemoryClearedOnlyOnASecondYes) {
    auto odd = missions[1];
    odd[0] = 0x10;
    emu.setPage(7, std::span<const uint8_t>(odd).first(528));
    for (auto second : {QMessageBox::No, QMessageBox::Yes}) {
        messages.clear();
        registered.clear();
        answer = [&](const QString& text) {
            if (text.startsWith("Unable to determine type")) return QMessageBox::Cancel;
            return text.startsWith("Memory is possibly corrupted") ? second : QMessageBox::Ok;
        };
        window->getResults();
        EXPECT_EQ(registered.size(), 1u);
        EXPECT_TRUE(asked("not saved: 2, 3"));
        EXPECT_EQ(emu.writes(), second == QMessageBox::Yes ? 1 : 0);
    }
    EXPECT_EQ(emu.page(0), harvex::emptyIndexPage());
}

// The start-up lines go as 12 characters each; a timing left unticked goes as 0, the auto-off
// as 255 ("never").
TEST_F(HarvexListWindowTest, StartupScreenAndTimings) {
    auto p = peer();
    p.startupLine(0).setText("Cold Store 14"); // the edit keeps 12
    p.startupLine(3).setText("123");
    window->downloadStartup();
    p.timingCheck(1).setChecked(false);
    p.timingCheck(5).setChecked(false);
    window->downloadTimings();
    ASSERT_TRUE(emu.waitForFrames(5, 5000)); // the settings frame has no answer to wait for
    const auto frames = emu.frames();
    ASSERT_EQ(emu.letters(), "ABCDN");
    EXPECT_EQ(std::string(frames[0].begin() + 2, frames[0].begin() + 14), "Cold Store 1");
    EXPECT_EQ(std::string(frames[3].begin() + 2, frames[3].begin() + 14), "123         ");
    EXPECT_EQ((std::vector<uint8_t>(frames[4].begin() + 2, frames[4].begin() + 9)),
              (std::vector<uint8_t>{5, 5, 0, 1, 1, 10, 255}));
}
