// The online logger list with the main window on a simulated network in virtual time: the
// automatic cycle hands each due logger to the window, which downloads and saves it and then
// goes on with the next; "Details" shows the logger handed over; "Minimise to tray" and the
// tray's "Show".
#include "app/logger_list_window.h"
#include "app/tray_icon.h"
#include "core/registry_store.h"
#include "logger_list_peer.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"
#include "qt_test_app.h"
#include "sim/sim_network.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>

namespace fw::app {
namespace {

class MainOnlineListTest : public test::SimulatedReaderFixture {
protected:
    void SetUp() override {
        test::qtApp();
        // Neither the Home tab's automatic download nor the automatic save: the list's cycle
        // downloads and saves by itself.
        settings_->setValue("Global", "AutoDownload", "0");
        settings_->setValue("FormControl", "OptAutoSave", "0");
        settings_->setValue("FormControl", "ModeSettings", "1");
        settings_->setValue("FormControl", "AutomaticDownloadChk", "1");
        settings_->setValue("FormControl", "AutomaticDownloadPeriod", "1");
        settings_->setValue("FormControl", "PollBusPeriod", "100");
        setRegistryStore(RegistryStore(tmp_.file("registry.ini"), "frostwick"));
    }
    void TearDown() override { setRegistryStore(RegistryStore()); }

    sim::SimLogger* running(sim::Model model, const std::string& description) {
        auto* l = net_->addLogger(model);
        l->writeDescription(description);
        sim::MissionSetup m;
        m.rateSeconds = 600;
        m.start = int64_t(net_->now()) - 6000;
        for (int i = 0; i < 10; ++i)
            m.temperaturesC.push_back(4.0 + i % 3);
        EXPECT_EQ(l->recordMission(m, int64_t(net_->now())), "");
        return l;
    }
};

TEST_F(MainOnlineListTest, TheCycleDownloadsAndSavesEachDueLoggerOnce) {
    auto* a = running(sim::Model::DS1922L, "Fridge A");
    auto* b = running(sim::Model::DS1921G, "Fridge B");
    auto w = window();
    LoggerListWindow* list = w->createOnlineList();
    ASSERT_EQ(list, w->onlineList());
    int saves = 0;
    const std::string reg[] = {a->registrationText(), b->registrationText()};
    list->downloadAll();
    ASSERT_TRUE(time_->runUntil(
        [&] {
            QCoreApplication::processEvents(); // the window's queued steps
            saves = 0;
            for (const std::string& r : reg)
                saves += readRegString(r, "") != "01/01/00" && !readRegString(r, "").empty();
            return saves == 2 && list->displayMode() == ListDisplayMode::None;
        },
        600000))
        << saves << " saved; " << test::MainWindowPeer(*w).statusText->text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(downloadFile()));
    // The cycle over, the window's engine polls again; so it does after a scan of the
    // automatic timer that found nothing due (all downloaded within the hour).
    EXPECT_TRUE(w->reader().timer().enabled());
    test::LoggerListPeer{*list}.automaticTick();
    EXPECT_EQ(list->displayMode(), ListDisplayMode::None);
    EXPECT_TRUE(w->reader().timer().enabled());
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    // No message box per saved logger: the cycle runs unattended.
    EXPECT_TRUE(texts().filter("Results saved").isEmpty()) << texts().join("\n").toStdString();
}

TEST_F(MainOnlineListTest, DetailsShowTheLoggerHandedOverAndTheTrayHidesAndShows) {
    running(sim::Model::DS1922L, "Fridge A");
    auto w = window();
    w->show();
    LoggerListWindow* list = w->createOnlineList();
    list->updateList();
    test::LoggerListPeer peer{*list};
    ASSERT_EQ(peer.grid()->rowCount(), 1);
    peer.grid()->selectRow(0);
    peer.handOver(ListDisplayMode::Details);
    test::MainWindowPeer ui(*w);
    EXPECT_EQ(ui.tabControl->currentWidget(), ui.detailsTab);
    ASSERT_TRUE(time_->runUntil([&] { return w->insertFlow().deviceMode == 2; }, 10000));
    EXPECT_EQ(w->reader().thermochronId(), peer.cell(0, 0).toStdString());

    int balloons = 0;
    QString last;
    w->trayIcon().onBalloon = [&](const QString&, const QString& text) {
        ++balloons;
        last = text;
    };
    list->show();
    ui.doTrayIcon->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(w->trayIcon().isVisible());
    EXPECT_EQ(balloons, 1);
    EXPECT_EQ(last, "Waiting");
    w->trayIcon().showAction()->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(list->isVisible());
    list->hide();
}

// The list opens from the Tools menu, and by itself when the options switch the reading mode
// to it (the window takes new options on when it is activated again); once per switch, so a
// list the user closed stays closed.
TEST_F(MainOnlineListTest, TheListOpensFromItsMenuAndWhenItsModeIsChosen) {
    settings_->setValue("FormControl", "ModeSettings", "0");
    auto w = window();
    w->show();
    EXPECT_EQ(w->onlineList(), nullptr);
    w->setDisplayBasedOnType(); // the same options: nothing opens
    EXPECT_EQ(w->onlineList(), nullptr);

    settings_->setValue("FormControl", "ModeSettings", "1");
    w->setDisplayBasedOnType();
    ASSERT_NE(w->onlineList(), nullptr);
    EXPECT_TRUE(w->onlineList()->isVisible());
    w->onlineList()->hide();
    w->setDisplayBasedOnType();
    EXPECT_FALSE(w->onlineList()->isVisible());

    auto* tools = w->findChild<QMenu*>("Tools1");
    ASSERT_NE(tools, nullptr);
    QAction* open = w->findChild<QAction*>("DoOnlineList");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(tools->actions().contains(open));
    EXPECT_EQ(open->text(), "Online logger list");
    open->trigger();
    EXPECT_TRUE(w->onlineList()->isVisible());
    // "List view" 1 keeps it on top.
    w->onlineList()->hide();
    settings_->setValue("FormControl", "ListSettings", "1");
    open->trigger();
    EXPECT_TRUE(w->onlineList()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w->onlineList()->hide();
}

} // namespace
} // namespace fw::app
