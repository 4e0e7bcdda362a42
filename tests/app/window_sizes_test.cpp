// Every window fits a 1366x768 laptop screen at 100 % and a 1920x1080 screen at 200 % scale
// (960x540 in the windows' own pixels), less a title bar: its smallest size fits, it opens no
// larger than the screen it is on, and it can be made that small. The ctest entry
// app_window_sizes_200 runs these again on a 1920x1080 screen with QT_SCALE_FACTOR=2, where
// the main window's picture is taken (main_window_200_percent.png).
#include "app/main_window_peer.h"
#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "app/change_password_dialog.h"
#include "app/demo_reader_panel.h"
#include "app/help_window.h"
#include "app/login_dialog.h"
#include "app/mail_dialog.h"
#include "app/main_window.h"
#include "app/mission_settings_panel.h"
#include "app/multigraph_window.h"
#include "app/options_dialog.h"
#include "app/readings_table_model.h"
#include "app/report_config_window.h"
#include "app/save_location_dialog.h"
#include "app/screen_fit.h"
#include "app/summary_tab.h"
#include "main_window_fixture.h"
#include "screenshots.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

// The windows' own pixels of a 1920x1080 screen at 200 %, less a title bar; a 1366x768
// screen at 100 % is larger both ways.
constexpr QSize SmallScreen(960, 540 - WindowFrameHeight);

// `window` as it opens, then made as small as the small screen: it fits both ways.
void expectFitsSmallScreen(QWidget& window, const char* name) {
    SCOPED_TRACE(name);
    window.show();
    QApplication::processEvents();
    const QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
    EXPECT_LE(smallest.width(), SmallScreen.width());
    EXPECT_LE(smallest.height(), SmallScreen.height());
    // Opened within its screen (or within the small screen, on a test screen smaller still).
    const QRect area = usableScreenArea(window);
    EXPECT_LE(window.width(), std::max(area.width(), SmallScreen.width()));
    EXPECT_LE(window.height(), std::max(area.height(), SmallScreen.height()));
    window.resize(SmallScreen);
    QApplication::processEvents();
    EXPECT_LE(window.width(), SmallScreen.width());
    EXPECT_LE(window.height(), SmallScreen.height());
}

class WindowSizes : public test::SimulatedReaderFixture {
protected:
    // The main window of a demonstration run: the simulated reader's panel beside it, with a
    // DS1923 whose mission has ended on the reader, downloaded (so the Log tab has its table
    // and graph).
    std::unique_ptr<MainWindow> demoWindowWithDownload() {
        sim::SimLogger* logger = net_->addLogger(sim::Model::DS1923);
        sim::MissionSetup m;
        m.start = int64_t(test::benchStart()) - 86400 * 30;
        m.rateSeconds = 600;
        m.running = false;
        m.samples = 120;
        for (int i = 0; i < m.samples; ++i)
            m.temperaturesC.push_back(2.0 + (i % 13) * 0.5);
        logger->recordMission(m, int64_t(test::benchStart()));
        MainWindowEnvironment env = simulatedEnvironment();
        env.demo = true;
        auto w = std::make_unique<MainWindow>("Frostwick", std::move(env));
        w->reader().events.busTimeSource = [n = net_] { return n->busTimeMicros(); };
        w->readerBinding().connectReader();
        time_->advance(200);
        EXPECT_TRUE(time_->runUntil([&] { return QFileInfo::exists(downloadFile()); }, 120000));
        return w;
    }
};

TEST_F(WindowSizes, MainWindowFitsAndShowsEveryLoggerName) {
    auto w = demoWindowWithDownload();
    for (QWidget* page : {test::ui(*w).detailsTab, test::ui(*w).logTab, test::ui(*w).tabHome}) {
        test::ui(*w).tabControl->setCurrentWidget(page);
        expectFitsSmallScreen(*w, page->objectName().toUtf8().constData());
    }
    // The simulated reader's list shows each logger's whole name.
    QListWidget* list = test::ui(*w).demoPanel->loggerList;
    ASSERT_GT(list->count(), 0);
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));

    if (qApp->devicePixelRatio() >= 2.0) {
        // As it opens on the 1920x1080 screen at 200 %.
        resizeWithinScreen(*w, QSize(1000, 700));
        test::ui(*w).tabControl->setCurrentWidget(test::ui(*w).detailsTab);
        QApplication::processEvents();
        const QString file = test::screenshotFolder() + "/main_window_200_percent.png";
        EXPECT_TRUE(w->grab().save(file)) << file.toStdString();
    }
}

// On a 1366x768 screen the demonstration window opens as wide as the screen, so that beside
// the simulated reader's panel the Summary, Settings and Log tabs need no sideways scrolling.
TEST_F(WindowSizes, DemoWindowBesideTheReaderPanelNeedsNoSidewaysScrolling) {
    auto w = demoWindowWithDownload();
    EXPECT_GE(w->width(), std::min(1300, usableScreenArea(*w).width()));
    w->resize(1366, 768 - WindowFrameHeight);
    w->show();
    for (QWidget* page : {static_cast<QWidget*>(test::MainWindowPeer::summaryTab(*w)),
                          test::ui(*w).tcSettingsTab, test::ui(*w).logTab}) {
        SCOPED_TRACE(page->objectName().toStdString());
        test::ui(*w).tabControl->setCurrentWidget(page);
        QApplication::processEvents();
        auto* area = page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
            << "content " << area->widget()->minimumSizeHint().width() << " in "
            << area->viewport()->width();
    }
}

// The action buttons show their whole text, the state words too ("Remove device to load" the
// longest), whatever room the window leaves them: narrower than their text they cut it.
TEST_F(WindowSizes, ActionButtonsShowTheirWholeText) {
    auto w = demoWindowWithDownload();
    w->show();
    const QList<QPushButton*> buttons =
        w->findChild<QWidget*>("Panel1")->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 5);
    for (const QSize size : {w->size(), SmallScreen, QSize(1, 1)}) {
        w->resize(size);
        QApplication::processEvents();
        for (const QPushButton* b : buttons)
            EXPECT_GE(b->width(), b->sizeHint().width())
                << b->text().toStdString() << " in a window " << w->width() << " wide";
    }
}

TEST_F(WindowSizes, EveryOtherWindowFits) {
    OptionsEnvironment optionsEnv;
    optionsEnv.message = [](QMessageBox::Icon, const QString&) {};
    OptionsDialog options(nullptr, optionsEnv);
    options.toggleAdvanced(); // the Comms page at its fullest
    for (int page = 0; page < options.options->count(); ++page) {
        options.options->setCurrentIndex(page);
        expectFitsSmallScreen(options, "Options");
    }
    HelpWindow help;
    expectFitsSmallScreen(help, "Help");
    MultigraphWindow multigraph;
    expectFitsSmallScreen(multigraph, "Multigraph");
    MailDialog mail;
    expectFitsSmallScreen(mail, "Mail");
    LoginDialog login;
    expectFitsSmallScreen(login, "Login");
    ChangePasswordDialog password;
    expectFitsSmallScreen(password, "Change password");
    SaveLocationDialog location(optionsEnv);
    expectFitsSmallScreen(location, "Save location");
    ReportConfigWindow reports({tmp_.file("templates"), tmp_.file("user")});
    expectFitsSmallScreen(reports, "Report configuration");

    // The print preview asks for a page's height and gets the screen's.
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    resizeWithinScreen(preview, QSize(900, 1000));
    EXPECT_LE(preview.height(), usableScreenArea(preview).height());
    expectFitsSmallScreen(preview, "Print preview");
}

// The keys go where the user's would: to the control with the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

// Tab until `wanted` has the focus; false when a round of `limit` presses never reaches it.
bool tabTo(const QWidget* wanted, int limit = 300) {
    for (int i = 0; i < limit && QApplication::focusWidget() != wanted; ++i)
        press(Qt::Key_Tab);
    return QApplication::focusWidget() == wanted;
}

// The daily loop by keyboard alone: put the logger on the simulated reader (Tab to its list,
// Space), download it with Ctrl+R (saved at once), look at every tab with Ctrl+Tab (also from
// inside the readings table), then Logger > Reprogram (Alt+L, P), a description, and Logger >
// Start (Alt+L, S).
TEST_F(WindowSizes, DailyLoopByKeyboardAlone) {
    settings_->setValue("Global", "AutoDownload", "0");
    sim::SimLogger* logger = net_->addLogger(sim::Model::DS1922L);
    sim::MissionSetup m;
    m.start = int64_t(test::benchStart()) - 86400;
    m.rateSeconds = 600;
    m.running = false;
    m.samples = 24;
    m.temperaturesC.assign(24, 4.0);
    logger->recordMission(m, int64_t(test::benchStart()));
    net_->setOnBus(logger->registrationText(), false);
    MainWindowEnvironment env = simulatedEnvironment();
    env.demo = true;
    auto w = std::make_unique<MainWindow>("Frostwick", std::move(env));
    w->reader().events.busTimeSource = [n = net_] { return n->busTimeMicros(); };
    w->readerBinding().connectReader();
    time_->advance(200);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    auto u = test::ui(*w);

    QListWidget* readerList = u.demoPanel->loggerList;
    ASSERT_TRUE(tabTo(readerList)) << "the simulated reader's list is reached with Tab";
    press(Qt::Key_Home);
    press(Qt::Key_Space);
    EXPECT_TRUE(net_->isOnBus(logger->registrationText()));
    ASSERT_TRUE(time_->runUntil([&] { return u.doRead->isEnabled(); }, 60000));

    press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(time_->runUntil([&] { return QFileInfo::exists(downloadFile()); }, 60000));
    EXPECT_EQ(w->readingsModel().rowCount(), 24);

    // Ctrl+Tab walks the pages shown, never the hidden ones nor the web page, and comes round.
    QTabWidget* tabs = u.tabControl;
    auto walk = [&] {
        QList<QWidget*> seen;
        for (int i = 0; i <= tabs->count(); ++i) {
            press(Qt::Key_Tab, Qt::ControlModifier);
            QWidget* page = tabs->currentWidget();
            EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex()))
                << page->objectName().toStdString();
            EXPECT_NE(page, u.tabBlog);
            if (seen.contains(page)) break;
            seen << page;
        }
        return seen;
    };
    const QList<QWidget*> pages = walk();
    EXPECT_TRUE(pages.contains(u.logTab));
    EXPECT_TRUE(pages.contains(u.detailsTab));
    // From inside the readings table too.
    for (int i = 0; i < tabs->count() && tabs->currentWidget() != u.logTab; ++i)
        press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(tabs->currentWidget(), u.logTab);
    auto* table = u.logTab->findChild<QWidget*>("TheLog");
    ASSERT_TRUE(tabTo(table));
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(tabs->currentWidget(), u.logTab) << "Ctrl+Tab left the readings table's page";

    // Logger > Reprogram by its letters shows the Settings tab; a description typed in, then
    // Logger > Start.
    press(Qt::Key_L, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "Alt+L opens the Logger menu";
    QTest::keyClick(menu, Qt::Key_P);
    ASSERT_EQ(tabs->currentWidget(), u.tcSettingsTab) << "Reprogram shows the Settings tab";
    ASSERT_TRUE(tabTo(u.missionPanel->descriptionEdit(1)));
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "Walk-in cooler");
    press(Qt::Key_L, Qt::AltModifier);
    menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "Alt+L opens the Logger menu";
    QTest::keyClick(menu, Qt::Key_S);
    EXPECT_TRUE(time_->runUntil([&] { return logger->missionInProgress(); }, 60000))
        << texts().join(" | ").toStdString();
}

} // namespace
} // namespace fw::app
