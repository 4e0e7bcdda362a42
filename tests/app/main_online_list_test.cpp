// The online logger list with the main window on a simulated network in virtual time: the
// automatic cycle hands each due logger to the window, which downloads and saves it and then
// goes on with the next; "Details" shows the logger handed over; "Minimise to tray" and the
// tray's "Show"; each calibration table written is in the audit trail.
#include "app/logger_list_window.h"
#include "app/tray_icon.h"
#include "core/registry_store.h"
#include "logger_list_peer.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"
#include "qt_test_app.h"
#include "sim/sim_network.h"
#include "store/audit_trail_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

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
        // The user's settings (no results database: the trail is this test's audit.log).
        setenv("XDG_CONFIG_HOME", tmp_.file("config").c_str(), 1);
    }
    void TearDown() override {
        setRegistryStore(RegistryStore());
        unsetenv("XDG_CONFIG_HOME");
    }

    // The window, its input boxes answered from `answers_` in turn (cancelled when none left).
    std::unique_ptr<MainWindow> answeringWindow() {
        auto env = simulatedEnvironment();
        env.dialogs.text = [this](const QString&, const QString&, const QString&) {
            std::optional<QString> a;
            if (!answers_.empty()) {
                a = answers_.front();
                answers_.erase(answers_.begin());
            }
            return a;
        };
        auto w = std::make_unique<MainWindow>("Frostwick", env);
        w->reader().events.busTimeSource = [n = net_] { return n->busTimeMicros(); };
        w->readerBinding().connectReader();
        time_->advance(200);
        return w;
    }
    std::vector<std::optional<QString>> answers_;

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
    LoggerListWindow* list = w->onlineLink().createOnlineList();
    ASSERT_EQ(list, w->onlineLink().onlineList());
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
    LoggerListWindow* list = w->onlineLink().createOnlineList();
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
    w->onlineLink().trayIcon().onBalloon = [&](const QString&, const QString& text) {
        ++balloons;
        last = text;
    };
    list->show();
    ui.doTrayIcon->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(w->onlineLink().trayIcon().isVisible());
    EXPECT_EQ(balloons, 1);
    EXPECT_EQ(last, "Waiting");
    w->onlineLink().trayIcon().showAction()->trigger();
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
    EXPECT_EQ(w->onlineLink().onlineList(), nullptr);
    w->setDisplayBasedOnType(); // the same options: nothing opens
    EXPECT_EQ(w->onlineLink().onlineList(), nullptr);

    settings_->setValue("FormControl", "ModeSettings", "1");
    w->setDisplayBasedOnType();
    ASSERT_NE(w->onlineLink().onlineList(), nullptr);
    EXPECT_TRUE(w->onlineLink().onlineList()->isVisible());
    w->onlineLink().onlineList()->hide();
    w->setDisplayBasedOnType();
    EXPECT_FALSE(w->onlineLink().onlineList()->isVisible());

    auto* tools = w->findChild<QMenu*>("Tools1");
    ASSERT_NE(tools, nullptr);
    QAction* open = w->findChild<QAction*>("DoOnlineList");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(tools->actions().contains(open));
    EXPECT_EQ(open->text(), "Online logger &list");
    open->trigger();
    EXPECT_TRUE(w->onlineLink().onlineList()->isVisible());
    // "List view" 1 keeps it on top.
    w->onlineLink().onlineList()->hide();
    settings_->setValue("FormControl", "ListSettings", "1");
    open->trigger();
    EXPECT_TRUE(w->onlineLink().onlineList()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w->onlineLink().onlineList()->hide();
}

// Each calibration table a logger took is in the audit trail with the slot's pair before and
// after and the reason asked for ([Evidence] AskReason=1); no reason given, nothing is
// written; a logger that refuses the calibration adds no entry.
TEST_F(MainOnlineListTest, EachCalibrationWrittenIsInTheTrailWithItsReason) {
    settings_->setValue("FormControl", "AutomaticDownloadChk", "0");
    settings_->setValue("FormControl", "PollBusPeriod", "0");
    settings_->setValue("Evidence", "AskReason", "1");
    auto* probe = net_->addLogger(sim::Model::DS1921H);
    probe->writeDescription("Probe");
    probe->profile().baseC = 20.0;
    auto* g = net_->addLogger(sim::Model::DS1921G); // no calibration constants: refused
    g->writeDescription("No constants");
    const std::string reg = probe->registrationText();
    auto w = answeringWindow();
    LoggerListWindow* list = w->onlineLink().createOnlineList();
    list->setCalibration(true);
    list->updateList();
    test::LoggerListPeer peer{*list};
    ASSERT_EQ(peer.grid()->rowCount(), 2);
    const int row = peer.rowOf(reg);
    ASSERT_GE(row, 0);
    constexpr int Offset = 3;
    peer.slot()->setValue(2);
    peer.setPoint()->setValue(21.0);
    peer.grid()->item(row, Offset)->setText("-2");

    const auto calibrations = [] {
        std::string error;
        std::vector<evidence::AuditEntry> found;
        for (auto& e : AuditTrailStore::inUse().entries(&error))
            if (e.action == "calibration") found.push_back(e);
        EXPECT_EQ(error, "");
        return found;
    };
    const auto pair = [](const QJsonObject& p) {
        return std::make_pair(p["count"].toInt(), p["offset_steps"].toInt());
    };

    const std::size_t shown = messages_.size();
    answers_ = {std::nullopt};
    list->calibrate();
    EXPECT_NE(probe->memory()[14 * 32], 0x22) << "nothing written";
    EXPECT_TRUE(calibrations().empty());
    EXPECT_EQ(messages_.size(), shown);

    answers_ = {QString("yearly check")};
    list->calibrate();
    ASSERT_EQ(probe->memory()[14 * 32], 0x22);
    const QStringList failed = errors().filter("Failed to calibrate.");
    ASSERT_EQ(failed.size(), 1) << texts().join("\n").toStdString();
    EXPECT_TRUE(failed[0].contains(QString::fromStdString(g->registrationText())));
    auto entries = calibrations();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].registration, reg);
    EXPECT_EQ(entries[0].reason, "yearly check");
    QJsonObject details =
        QJsonDocument::fromJson(QByteArray::fromStdString(entries[0].details)).object();
    EXPECT_EQ(details["slot"].toInt(), 2);
    QJsonObject change = details["changes"].toObject()["calibration_slot"].toObject();
    EXPECT_TRUE(change["old"].isNull());
    EXPECT_EQ(pair(change["new"].toObject()), std::make_pair(48, -2)); // (21 - 15) / 0.125
    EXPECT_DOUBLE_EQ(change["new"].toObject()["temperature_c"].toDouble(), 21.0);
    EXPECT_DOUBLE_EQ(change["new"].toObject()["offset_c"].toDouble(), -0.25);

    // The same slot again: the entry holds what it replaced.
    peer.setPoint()->setValue(22.0);
    peer.grid()->item(row, Offset)->setText("3");
    answers_ = {QString("reference replaced")};
    list->calibrate();
    entries = calibrations();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].reason, "reference replaced");
    details = QJsonDocument::fromJson(QByteArray::fromStdString(entries[1].details)).object();
    change = details["changes"].toObject()["calibration_slot"].toObject();
    EXPECT_EQ(pair(change["old"].toObject()), std::make_pair(48, -2));
    EXPECT_EQ(pair(change["new"].toObject()), std::make_pair(56, 3));
}

} // namespace
} // namespace fw::app
