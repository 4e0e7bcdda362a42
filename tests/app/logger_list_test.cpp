// The online logger list on a simulated network in virtual time: the grid's texts and alarm
// rows after a scan, the tray's hint and balloons, a logger that vanishes, the automatic
// download cycle, the order-by and find, the calibration panel writing the loggers' tables,
// and pictures of both layouts, the serial layout and the tray menu.
#include "app/logger_list_window.h"
#include "app/tray_icon.h"
#include "emulators/reader_test_rig.h"
#include "logger_list_peer.h"
#include "qt_test_app.h"
#include "screenshots.h"
#include "thermochron/calibration_table.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <map>

using namespace fw;
using namespace fw::test;

namespace {

// Grid columns.
constexpr int Id = 0, Description = 1, Temperature = 2, Offset = 3, Result = 5, Alarm = 7;

// Fixture wiring one logger list window to the rig's engine and virtual clock, with every outside
// effect (tray balloons, hand-overs, beeps, message boxes, last-read times) captured into plain
// fields the tests inspect afterwards.
struct LoggerListTest : ::testing::Test, ReaderRig {
    // Read through the environment's options callback on each use, so a test may change a field
    // mid-test and the next scan or tick sees it.
    app::LoggerListOptions options;
    // In-memory last-read store keyed by registration text; a missing key reads as never read.
    std::map<std::string, double> stored;
    // Each hand-over the window asked for, in order, with its registration and display mode.
    std::vector<std::pair<std::string, app::ListDisplayMode>> handed;
    std::vector<std::pair<QString, QString>> balloons;
    std::vector<QString> messages;
    int beeps = 0;
    std::unique_ptr<app::TrayIcon> tray;
    std::unique_ptr<app::LoggerListWindow> list;

    void SetUp() override {
        qtApp();
        tray = std::make_unique<app::TrayIcon>("Frostwick");
        tray->onBalloon = [this](const QString& t, const QString& x) {
            balloons.emplace_back(t, x);
        };
        app::LoggerListEnvironment env;
        env.engine = &engine;
        env.tray = tray.get();
        env.options = [this] { return options; };
        // Waiting advances the rig's virtual time instead of blocking, so delays inside the window
        // cost no real time.
        env.wait = [this](int ms) { time->sleep(ms); };
        // Turns the network clock into days: seconds divided by 86400 plus a fixed day offset, so
        // 43200 seconds past zero read as 25569.5.
        env.now = [this] { return bench.net->now() / 86400.0 + 25569.0; };
        env.lastReads = OnlineWatch::LastReadStore{
            [this](const std::string& r) -> std::optional<double> {
                auto it = stored.find(r);
                return it == stored.end() ? std::nullopt : std::optional<double>(it->second);
            },
            [this](const std::string& r, double when) { stored[r] = when; }};
        env.handOver = [this](const std::string& reg, app::ListDisplayMode mode) {
            handed.emplace_back(reg, mode);
        };
        env.beep = [this] { ++beeps; };
        // Answers every message box with Ok at once and keeps only its text, so calibrate runs
        // unattended and its outcome is checked in messages.
        env.message = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages.push_back(text);
            return QMessageBox::Ok;
        };
        list = std::make_unique<app::LoggerListWindow>(std::move(env));
    }
    void TearDown() override { list.reset(); }

    LoggerListPeer peer() { return LoggerListPeer{*list}; }

    sim::SimLogger* idle(sim::Model model, const std::string& description, double tempC) {
        return addWatchedLogger(*bench.net, model, description, tempC, false);
    }
    sim::SimLogger* running(sim::Model model, const std::string& description, double tempC) {
        return addWatchedLogger(*bench.net, model, description, tempC, true);
    }
    // Looks the logger's row up by registration on each call, since sorting may move it; a logger
    // missing from the grid fails the expectation.
    QString cellOf(const sim::SimLogger* l, int column) {
        const int row = peer().rowOf(l->registrationText());
        EXPECT_GE(row, 0);
        return peer().cell(row, column);
    }
    // Lets virtual time pass before the scan so running loggers have taken new samples; 600
    // seconds is one ten-minute sample interval.
    void scanAfter(int seconds) {
        time->sleep(seconds * 1000);
        list->updateList();
    }
    void save(QWidget& w, const QString& name) {
        w.grab().save(screenshotFolder() + "/" + name + ".png");
    }
};

TEST_F(LoggerListTest, AScanShowsEveryLoggerAndKeepsAlarmsInView) {
    auto* bench21 = idle(sim::Model::DS1921H, "Bench", 21.5);
    auto* fridge1 = running(sim::Model::DS1921G, "Fridge 1", 4.0);
    auto* fridge2 = running(sim::Model::DS1922L, "Fridge 2", 12.0);
    auto* shelf = idle(sim::Model::DS1923, "Shelf", 20.0);
    list->updateList();

    ASSERT_EQ(peer().grid()->rowCount(), 4);
    EXPECT_EQ(peer().grid()->horizontalHeaderItem(Temperature)->text(),
              QString::fromUtf8("Temperature (\xC2\xB0"
                                "C)"));
    EXPECT_EQ(cellOf(bench21, Temperature), "21.5");
    EXPECT_EQ(cellOf(fridge1, Temperature), "4"); // a running DS1921: its latest sample
    // ... with the time it was taken, on the logger's clock.
    const auto measured = [&](const sim::SimLogger* l) {
        return peer().grid()->item(peer().rowOf(l->registrationText()), Temperature)->toolTip();
    };
    EXPECT_TRUE(measured(fridge1).startsWith("Measured on the logger's clock at "))
        << measured(fridge1).toStdString();
    EXPECT_TRUE(measured(fridge2).startsWith("Measured on the logger's clock at "));
    EXPECT_EQ(measured(shelf), "") << "a stopped logger has no latest sample";
    EXPECT_EQ(cellOf(fridge2, Temperature), "12");
    EXPECT_EQ(cellOf(shelf, Temperature), "Stopped");
    EXPECT_EQ(cellOf(fridge2, Alarm), "High 12\u00B0");
    EXPECT_EQ(cellOf(fridge1, Alarm), "");
    const int alarmRow = peer().rowOf(fridge2->registrationText());
    // An alarm row is marked by a non-default background, checked here on its Id cell.
    EXPECT_NE(peer().grid()->item(alarmRow, Id)->background(), QBrush());
    EXPECT_EQ(beeps, 1); // loggers newly seen logging

    EXPECT_TRUE(tray->hint().contains("Fridge 1 4\u00B0"));
    EXPECT_TRUE(tray->hint().contains("Fridge 2 12\u00B0"));
    // Only Fridge 2 is out of range, so the single balloon lists just it, its alarm line ending in
    // CR-LF.
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].first, "Temperature alarms");
    EXPECT_EQ(balloons[0].second, "Fridge 2 High 12\u00B0\r\n");
    list->resize(620, 300);
    save(*list, "logger_list");
    {
        DarkPalette dark;
        options.pollSeconds = 0; // shown without the automatic scans
        list->show();
        // Processes pending events so the shown window is laid out and painted in the dark palette
        // before it is grabbed.
        QApplication::processEvents();
        save(*list, "logger_list_dark");
        list->hide();
    }

    // The alarm stays while the readings stay out of range, and goes when they are back.
    scanAfter(600);
    EXPECT_EQ(cellOf(fridge2, Alarm), "High 12\u00B0");
    // A scan that still finds the alarm raises its balloon again, so the count grows from one to
    // two.
    EXPECT_EQ(balloons.size(), 2u);
    fridge2->profile().baseC = 5.0;
    scanAfter(600);
    EXPECT_EQ(cellOf(fridge2, Alarm), "");
    EXPECT_EQ(peer().grid()->item(alarmRow, Id)->background(), QBrush());
    // Back in range, the tray's balloon title turns to All OK, yet no balloon is raised.
    EXPECT_EQ(tray->balloonTitle(), "All OK");
    EXPECT_EQ(balloons.size(), 2u); // no balloon without alarms
    EXPECT_EQ(beeps, 1);
}

TEST_F(LoggerListTest, WithDelayRulesAShortExcursionDoesNotAlarm) {
    // Above 8 °C for 30 minutes; the loggers sample every 10 minutes.
    options.delayRules = std::vector<OnlineDelayRule>{{true, 8.0, 1800}};
    auto* fridge = running(sim::Model::DS1922L, "Fridge", 12.0);
    list->updateList();
    EXPECT_EQ(cellOf(fridge, Alarm), "") << "a door opening";
    scanAfter(600);
    EXPECT_EQ(cellOf(fridge, Alarm), "");
    EXPECT_TRUE(balloons.empty());
    // The first two scans, ten minutes apart, stay quiet while the logger sits at 12 °C; the
    // third, twenty minutes after the first, raises the alarm and its single balloon.
    scanAfter(600);
    EXPECT_EQ(cellOf(fridge, Alarm), "High 12\u00B0");
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].second, "Fridge High 12\u00B0\r\n");

    // No profile: the logger's own limits alarm at once, as before.
    options.delayRules.reset();
    fridge->profile().baseC = 5.0;
    scanAfter(600);
    EXPECT_EQ(cellOf(fridge, Alarm), "");
    fridge->profile().baseC = 12.0;
    scanAfter(600);
    EXPECT_EQ(cellOf(fridge, Alarm), "High 12\u00B0");
}

TEST_F(LoggerListTest, ALoggerMissingForTwoScansIsAnAlarm) {
    auto* fridge = running(sim::Model::DS1922L, "Fridge", 5.0);
    list->updateList();
    bench.net->setOnBus(fridge->registrationText(), false);
    scanAfter(100);
    EXPECT_EQ(cellOf(fridge, Temperature), "??");
    EXPECT_EQ(cellOf(fridge, Alarm), "");
    scanAfter(100);
    EXPECT_TRUE(cellOf(fridge, Alarm).startsWith("not seen since "))
        << cellOf(fridge, Alarm).toStdString();
    ASSERT_FALSE(balloons.empty());
    EXPECT_TRUE(balloons.back().second.startsWith("Fridge not seen since "));
    // Back on the bus, the next scan clears the alarm.
    bench.net->setOnBus(fridge->registrationText(), true);
    scanAfter(100);
    EXPECT_EQ(cellOf(fridge, Alarm), "");
}

TEST_F(LoggerListTest, TheAutomaticCycleHandsEachDueLoggerOverOnce) {
    auto* a = running(sim::Model::DS1922L, "A", 5.0);
    auto* b = running(sim::Model::DS1921G, "B", 5.0);
    idle(sim::Model::DS1921H, "Idle", 20.0);
    options.autoDownload = true;
    options.downloadHours = 1;
    options.pollSeconds = 100;
    // The main window's part: read, save, then FileSaved and ProcessNext.
    list->show();
    // Plays the main window's side until no more loggers are handed over: each pass saves and asks
    // for the next logger, and the loop stops when a pass adds no hand-over; with one pending
    // after the tick it runs twice, the second pass finding none.
    auto mainWindowSaves = [&] {
        for (size_t done = 0; done < handed.size();) {
            done = handed.size();
            list->fileSaved();
            list->processNext();
        }
    };
    handed.clear();
    EXPECT_TRUE(peer().automaticTimer()->isActive());
    EXPECT_EQ(peer().automaticTimer()->interval(), 100000);
    peer().automaticTick();
    mainWindowSaves();
    // Both running loggers are handed over once each in AutoDownload mode, the idle one not at
    // all; each save records a last-read time and the window returns to no display mode.
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].second, app::ListDisplayMode::AutoDownload);
    EXPECT_NE(handed[0].first, handed[1].first);
    EXPECT_EQ(stored.count(a->registrationText()), 1u);
    EXPECT_EQ(stored.count(b->registrationText()), 1u);
    EXPECT_EQ(list->displayMode(), app::ListDisplayMode::None);

    // Within the hour: nothing due. Past it: both again.
    handed.clear();
    // 100 seconds after the last reads is within the one-hour download period, so no logger is
    // due.
    time->sleep(100 * 1000);
    peer().automaticTick();
    mainWindowSaves();
    EXPECT_TRUE(handed.empty());
    // 3600 more seconds passes the period, so both are due again.
    time->sleep(3600 * 1000);
    peer().automaticTick();
    mainWindowSaves();
    EXPECT_EQ(handed.size(), 2u);

    // "Download all" ignores the period.
    handed.clear();
    list->downloadAll();
    mainWindowSaves();
    EXPECT_EQ(handed.size(), 2u);
    list->hide();
}

TEST_F(LoggerListTest, OrderByAndFind) {
    idle(sim::Model::DS1921H, "beta", 20);
    idle(sim::Model::DS1921H, "alpha", 21);
    idle(sim::Model::DS1921H, "gamma", 22);
    list->updateList();
    // Description is the default order.
    EXPECT_EQ(peer().orderBy()->checkedId(), Description);
    QStringList order;
    for (int r = 0; r < 3; ++r)
        order << peer().cell(r, Description);
    EXPECT_EQ(order, (QStringList{"alpha", "beta", "gamma"}));
    // Clicking an order button re-sorts the rows by that column at once, ascending: 20 first and
    // 22 last.
    peer().orderBy()->button(Temperature)->click();
    EXPECT_EQ(peer().cell(0, Temperature), "20");
    EXPECT_EQ(peer().cell(2, Temperature), "22");

    peer().orderBy()->button(Description)->click();
    // Find moves the current row to the logger whose description matches the typed text,
    // case-sensitively; text matching none, including text longer than the cell, leaves the
    // current row unchanged.
    peer().findEdit()->setText("gam");
    EXPECT_EQ(peer().grid()->currentRow(), 2);
    peer().findEdit()->setText("Gam"); // case-sensitive: no match, the selection stays
    EXPECT_EQ(peer().grid()->currentRow(), 2);
    peer().findEdit()->setText("gammas"); // longer than the cell: no match
    EXPECT_EQ(peer().grid()->currentRow(), 2);
    peer().findEdit()->setText("al");
    EXPECT_EQ(peer().grid()->currentRow(), 0);
    // The found row is selected across all but four of the grid's columns.
    EXPECT_EQ(peer().grid()->selectedItems().size(), peer().grid()->columnCount() - 4);

    // A hand-over goes to the selected logger, in the mode of the button.
    peer().handOver(app::ListDisplayMode::Details);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(QString::fromStdString(handed[0].first), peer().cell(0, Id));
    EXPECT_EQ(handed[0].second, app::ListDisplayMode::Details);
    // One that left the network is not.
    bench.net->setOnBus(handed[0].first, false);
    peer().handOver(app::ListDisplayMode::Display);
    EXPECT_EQ(handed.size(), 1u);
}

TEST_F(LoggerListTest, CalibrationWritesEachLoggersTable) {
    auto* probe = idle(sim::Model::DS1921H, "Probe", 20.0);
    auto* room = idle(sim::Model::DS1921L_F51, "Room", 19.0);
    list->setCalibration(true);
    EXPECT_FALSE(peer().grid()->isColumnHidden(Offset));
    EXPECT_EQ(peer().headers().size(), 8);
    peer().setPoint()->setValue(21.0);
    peer().autocalibrate()->setChecked(true);
    list->updateList();
    // Autocalibrate: 21 - 20 = 8 steps of 0.125 for the probe, 4 of 0.5 for the room.
    EXPECT_EQ(cellOf(probe, Offset), "8");
    // The corrected result is the reading plus offset times step: 20 + 8 × 0.125 = 21, and with -2
    // below, 20 - 0.25 = 19.75.
    EXPECT_EQ(cellOf(probe, Result), "21");
    EXPECT_EQ(cellOf(room, Offset), "4");
    // A cell edited by hand: the corrected temperature follows.
    const int row = peer().rowOf(probe->registrationText());
    peer().grid()->item(row, Offset)->setText("-2");
    EXPECT_EQ(cellOf(probe, Result), "19.75");
    // Text that is not a number empties the cell instead of being kept.
    peer().grid()->item(row, Offset)->setText("x1");
    EXPECT_EQ(cellOf(probe, Offset), "");
    // Restores -2 so the saved picture and the written tables carry that offset.
    peer().grid()->item(row, Offset)->setText("-2");
    list->resize(760, 300);
    save(*list, "logger_list_calibration");

    // Calibrate writes the set point's count and each row's offset into the chosen slot, then
    // reports the whole run in a single message.
    peer().slot()->setValue(2);
    list->calibrate();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Calibrated successfully.");
    // Read back: slot 2 of each logger holds the count of 21 °C and the row's offset.
    const auto probeTable =
        readCalibrationTable(probe->memory().subspan(14 * 32, 32), FamilyDS1921);
    ASSERT_TRUE(probeTable.usable());
    ASSERT_EQ(probeTable.used, 1);
    EXPECT_EQ(probeTable.pairs[0].count, 48); // (21 - 15) / 0.125
    EXPECT_EQ(probeTable.pairs[0].offset, -2);
    // Byte three of that page holds the same count, 48.
    EXPECT_EQ(probe->memory()[14 * 32 + 3], 48);
    const auto roomTable = readCalibrationTable(room->memory().subspan(14 * 32, 32), FamilyDS1921);
    ASSERT_TRUE(roomTable.usable());
    EXPECT_EQ(roomTable.pairs[0].count, 122); // (21 + 40) / 0.5
    EXPECT_EQ(roomTable.pairs[0].offset, 4);

    // A model without calibration constants is named in the failure.
    auto* g = idle(sim::Model::DS1921G, "No constants", 20.0);
    list->updateList();
    messages.clear();
    list->calibrate();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Failed to calibrate."));
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(g->registrationText())));

    // Turning calibration off hides the Offset column again along with the whole panel.
    list->setCalibration(false);
    EXPECT_TRUE(peer().grid()->isColumnHidden(Offset));
    EXPECT_FALSE(peer().calibrationPanel()->isVisibleTo(list.get()));
}

TEST_F(LoggerListTest, SerialLayoutSaysItHasNoDataAndTheTrayMenu) {
    // Reader type 1 switches clearList to the serial layout: nine columns, Order at index 7 as the
    // default sort, and a single No data row.
    options.readerType = 1;
    list->clearList();
    EXPECT_EQ(peer().grid()->columnCount(), 9);
    EXPECT_EQ(peer().headers()[7], "Order");
    EXPECT_EQ(peer().orderBy()->checkedId(), 7);
    EXPECT_TRUE(peer().cell(0, 0).startsWith("No data"));
    list->updateList(); // exchanges nothing
    EXPECT_EQ(peer().grid()->rowCount(), 1);
    options.readerType = 2;
    list->clearList();
    EXPECT_EQ(peer().cell(0, 0), "Dialup not supported");
    list->resize(620, 260);
    save(*list, "logger_list_serial");

    QStringList items;
    // Separators are skipped so only the action texts are compared.
    for (QAction* a : tray->menu()->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items, (QStringList{"Show", "Download all", "Exit"}));
    int shown = 0, exits = 0;
    tray->onShow = [&] { ++shown; };
    tray->onExit = [&] { ++exits; };
    tray->showAction()->trigger();
    tray->exitAction()->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(exits, 1);
    // Sizes the menu to its actions so the grab holds them all without the menu being shown.
    tray->menu()->adjustSize();
    save(*tray->menu(), "tray_menu");
}

} // namespace
