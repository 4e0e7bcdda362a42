// The main window with its reader engine on the simulated network, in virtual time: a
// virtual logger put on the reader is read, downloaded and saved without a click (automatic
// download and save), restarted or stopped as the Home tab's boxes say, explained when it
// cannot be read; taken off it the window returns to waiting; and screenshots of the main
// states written to the build folder.
#include "app/main_window_peer.h"
#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "app/demo_reader_panel.h"
#include "app/main_window.h"
#include "app/mission_settings_panel.h"
#include "app/readings_table_model.h"
#include "core/ini_file.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"
#include "screenshots.h"
#include "support/results_file_builder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

class MainDownloadTest : public test::SimulatedReaderFixture {
protected:
    bool runUntil(const std::function<bool()>& done, uint64_t ms = 120000) {
        return time_->runUntil(done, ms);
    }
    static bool tabShown(MainWindow& w, QWidget* tab) {
        return fw::test::ui(w).tabControl->isTabVisible(fw::test::ui(w).tabControl->indexOf(tab));
    }
    static bool removalPending(MainWindow& w) {
        return w.insertFlow().timerTcDisconnected().enabled();
    }
    // Takes the logger off the reader and lets the window return to waiting.
    void takeOff(MainWindow& w, const sim::SimLogger& logger) {
        net_->setOnBus(logger.registrationText(), false);
        ASSERT_TRUE(runUntil([&] { return w.insertFlow().deviceMode == 0; }, 10000));
    }
};

sim::SimLogger* runningLogger(sim::SimNetwork& net, int samples) {
    sim::SimLogger* logger = net.addLogger(sim::Model::DS1921G);
    sim::MissionSetup m;
    m.start = int64_t(test::benchStart()) - int64_t(samples) * 600 + 300;
    m.rateSeconds = 600;
    for (int i = 0; i < samples; ++i)
        m.temperaturesC.push_back(4.0 + (i % 3));
    logger->recordMission(m, int64_t(test::benchStart()));
    return logger;
}

sim::SimLogger* stoppedLogger(sim::SimNetwork& net, sim::Model model, int samples) {
    sim::SimLogger* logger = net.addLogger(model);
    sim::MissionSetup m;
    m.start = int64_t(test::benchStart()) - 86400 * 30;
    m.rateSeconds = 600;
    m.running = false;
    m.samples = samples;
    for (int i = 0; i < samples; ++i)
        m.temperaturesC.push_back(2.0 + (i % 13) * 0.5);
    logger->recordMission(m, int64_t(test::benchStart()));
    return logger;
}

TEST_F(MainDownloadTest, InsertedLoggerIsDownloadedSavedAndRemoved) {
    auto w = window();
    EXPECT_EQ(fw::test::ui(*w).statusText->text(),
              "Status: Waiting for thermochron (temperature logger)");
    EXPECT_EQ(fw::test::ui(*w).instructionPages->currentWidget(), fw::test::ui(*w).readerPresent);

    sim::SimLogger* logger = stoppedLogger(*net_, sim::Model::DS1922L, 300);
    const QString saved = downloadFile();
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(saved); }));
    EXPECT_EQ(w->insertFlow().deviceMode, 2);
    EXPECT_EQ(w->insertFlow().deviceCurrent, logger->registrationText());
    EXPECT_EQ(w->readingsModel().rowCount(), 300);
    EXPECT_TRUE(tabShown(*w, fw::test::ui(*w).logTab));
    EXPECT_EQ(std::filesystem::file_size(tmp_.file("saves/download.sav")), 9016u);
    EXPECT_TRUE(texts().contains("Results saved in file:\n" + saved))
        << texts().join("|").toStdString();
    EXPECT_FALSE(fw::test::ui(*w).downloadProgress->isVisible());
    EXPECT_EQ(fw::test::ui(*w).doLoad->text(), "Remove device to load");

    // The saved file reloads to the same readings.
    const std::string firstReading(w->readingsModel().table().cell(0, 1));

    // Taken off: one second later the window is back to waiting.
    net_->setOnBus(logger->registrationText(), false);
    ASSERT_TRUE(runUntil([&] { return removalPending(*w); }, 10000));
    EXPECT_TRUE(runUntil([&] { return w->insertFlow().deviceMode == 0; }, 1500));
    EXPECT_EQ(fw::test::ui(*w).doLoad->text(), "Load");
    EXPECT_FALSE(tabShown(*w, fw::test::ui(*w).detailsTab));

    w->files().reloadFile(saved);
    EXPECT_EQ(std::string(w->readingsModel().table().cell(0, 1)), firstReading);
}

TEST_F(MainDownloadTest, WithoutAutomaticDownloadTheReadActionDownloads) {
    settings_->setValue("Global", "AutoDownload", "0");
    auto w = window();
    stoppedLogger(*net_, sim::Model::DS1921G, 40);
    ASSERT_TRUE(runUntil([&] { return fw::test::ui(*w).doRead->isEnabled(); }, 20000));
    EXPECT_EQ(fw::test::ui(*w).doRead->text(), "Read");
    EXPECT_TRUE(tabShown(*w, fw::test::ui(*w).detailsTab));
    EXPECT_FALSE(tabShown(*w, fw::test::ui(*w).logTab));
    EXPECT_TRUE(fw::test::ui(*w).resultsTxt->toPlainText().contains("Mission samples:"));
    fw::test::ui(*w).doRead->trigger();
    EXPECT_EQ(fw::test::ui(*w).statusText->text().left(8), "Status: ");
    ASSERT_TRUE(runUntil([&] { return tabShown(*w, fw::test::ui(*w).logTab); }));
    EXPECT_EQ(w->readingsModel().rowCount(), 40);
}

// A reload with no logger on the reader must not swallow the removal of the next logger; a
// logger put back within the second keeps its display.
TEST_F(MainDownloadTest, RemovalAfterAReloadAndQuickReinsertion) {
    settings_->setValue("Global", "AutoDownload", "0");
    auto w = window();
    auto b = test::ResultsFileBuilder::forModel(model::DS1921G);
    w->files().reloadFile(QString::fromStdString(b.writeIn(tmp_, "old.sav").string()));
    EXPECT_EQ(w->insertFlow().deviceMode, 1);

    sim::SimLogger* logger = stoppedLogger(*net_, sim::Model::DS1921G, 20);
    ASSERT_TRUE(runUntil([&] { return fw::test::ui(*w).doRead->isEnabled(); }, 20000));
    const std::string rom = logger->registrationText();

    net_->setOnBus(rom, false);
    ASSERT_TRUE(runUntil([&] { return removalPending(*w); }, 10000));
    net_->setOnBus(rom, true);
    ASSERT_TRUE(runUntil([&] { return !removalPending(*w); }, 10000));
    EXPECT_EQ(w->insertFlow().deviceMode, 2);
    EXPECT_TRUE(tabShown(*w, fw::test::ui(*w).detailsTab));

    net_->setOnBus(rom, false);
    ASSERT_TRUE(runUntil([&] { return removalPending(*w); }, 10000));
    w->insertFlow().timerTcDisconnectedTimer(); // the second has passed
    EXPECT_EQ(w->insertFlow().deviceMode, 0);
    EXPECT_EQ(fw::test::ui(*w).statusText->text(), "Status: Waiting");
    EXPECT_FALSE(tabShown(*w, fw::test::ui(*w).detailsTab));
}

// The Home tab's boxes drive the insert rule: a stopped logger put on is restarted with its own
// settings and then left alone; a running one is stopped and downloaded; Stop asks first.
TEST_F(MainDownloadTest, HomeTabBoxesRestartOrStopTheLoggerPutOn) {
    auto w = window();
    fw::test::ui(*w).autoStart->setChecked(true);
    EXPECT_FALSE(fw::test::ui(*w).autoDownload->isChecked());
    sim::SimLogger* ended = stoppedLogger(*net_, sim::Model::DS1921G, 30);
    ASSERT_TRUE(runUntil([&] { return ended->missionInProgress(); }, 20000));
    ASSERT_TRUE(runUntil([&] { return fw::test::ui(*w).doEnd->isEnabled(); }, 20000));
    EXPECT_TRUE(w->insertFlow().justProgrammed);
    EXPECT_EQ(fw::test::ui(*w).doStart->text(), "Already running");
    EXPECT_FALSE(tabShown(*w, fw::test::ui(*w).logTab)); // nothing downloaded
    takeOff(*w, *ended);

    fw::test::ui(*w).autoStopLogging->setChecked(true);
    fw::test::ui(*w).autoDownload->setChecked(true);
    EXPECT_FALSE(fw::test::ui(*w).autoStart->isChecked());
    EXPECT_EQ(settings_->value("Global", "AutoStart"), "0");
    const QString saved = downloadFile();
    sim::SimLogger* running = runningLogger(*net_, 24);
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(saved); }));
    EXPECT_FALSE(running->missionInProgress());
    EXPECT_EQ(w->readingsModel().rowCount(), 24);
    EXPECT_TRUE(tabShown(*w, fw::test::ui(*w).logTab));
    takeOff(*w, *running);

    // Stop on a logger left running: only a Yes stops it.
    fw::test::ui(*w).autoStopLogging->setChecked(false);
    fw::test::ui(*w).autoDownload->setChecked(false);
    sim::SimLogger* kept = runningLogger(*net_, 10);
    ASSERT_TRUE(runUntil([&] { return fw::test::ui(*w).doEnd->isEnabled(); }, 20000));
    messages_.clear();
    answer_ = QMessageBox::No;
    fw::test::ui(*w).doEnd->trigger();
    runUntil([] { return false; }, 3000);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].text.startsWith("Stopping the mission will stop it from recording."));
    EXPECT_TRUE(kept->missionInProgress());
    answer_ = QMessageBox::Yes;
    fw::test::ui(*w).doEnd->trigger();
    EXPECT_TRUE(runUntil([&] { return !kept->missionInProgress(); }, 5000));
    EXPECT_TRUE(runUntil([&] { return fw::test::ui(*w).doStart->text() == "Start"; }, 10000));
}

TEST_F(MainDownloadTest, ALoggerThatCannotBeReadSaysWhyOnTheDetailsTab) {
    auto w = window();
    sim::SimLogger* dead = stoppedLogger(*net_, sim::Model::DS1921G, 10);
    dead->faults().deadBattery = true;
    ASSERT_TRUE(runUntil(
        [&] { return fw::test::ui(*w).detailsTxt->toPlainText().contains("Error Number"); },
        20000));
    const QString text = fw::test::ui(*w).detailsTxt->toPlainText();
    EXPECT_TRUE(text.contains("Error reading logger")) << text.toStdString();
    EXPECT_TRUE(text.contains("Battery dead. Unit needs replacing")) << text.toStdString();
    EXPECT_FALSE(fw::test::ui(*w).doRead->isEnabled());
    EXPECT_FALSE(fw::test::ui(*w).doStart->isEnabled());
    EXPECT_TRUE(tabShown(*w, fw::test::ui(*w).detailsTab));
}

// A logger on the reader, not downloaded: the Settings tab offers its own description for the
// next mission and the details name it, as the online list does, instead of "Unknown".
TEST_F(MainDownloadTest, TheLoggersOwnDescriptionIsShownBeforeAnyDownload) {
    settings_->setValue("Global", "AutoDownload", "0");
    auto w = window();
    QLineEdit* first = fw::test::ui(*w).missionPanel->descriptionEdit(1);
    for (const auto& [model, text] : {std::pair{sim::Model::DS1921G, "Cold room 1"},
                                      std::pair{sim::Model::DS1923, "Dry store"}}) {
        SCOPED_TRACE(text);
        sim::SimLogger* logger = stoppedLogger(*net_, model, 20);
        logger->writeDescription(text);
        ASSERT_TRUE(runUntil([&] { return fw::test::ui(*w).doRead->isEnabled(); }, 20000));
        EXPECT_EQ(first->text(), text);
        EXPECT_TRUE(fw::test::ui(*w).detailsTxt->toPlainText().contains(text))
            << fw::test::ui(*w).detailsTxt->toPlainText().toStdString();
        EXPECT_FALSE(tabShown(*w, fw::test::ui(*w).logTab));
        takeOff(*w, *logger);
    }
    // What the user typed stays for the next logger.
    first->setText("Freezer 2");
    sim::SimLogger* logger = stoppedLogger(*net_, sim::Model::DS1921G, 20);
    logger->writeDescription("Cold room 1");
    ASSERT_TRUE(runUntil([&] { return fw::test::ui(*w).doRead->isEnabled(); }, 20000));
    EXPECT_EQ(first->text(), "Freezer 2");
}

// Screenshots of the main states, for people to look at (FW_BINARY_DIR/screenshots/*.png),
// and what each must show: a painted window, the logger's details, its readings in the table.
TEST_F(MainDownloadTest, Screenshots) {
    const QDir dir(QString(FW_BINARY_DIR) + "/screenshots");
    QDir().mkpath(dir.path());
    auto w = window();
    w->resize(1100, 720);
    w->show();
    QApplication::processEvents();
    auto shoot = [&](const char* name) {
        QApplication::processEvents();
        const QImage shot = w->grab().toImage();
        EXPECT_GT(test::colourCount(shot), 20) << name << ": the picture is blank";
        const QString file = dir.filePath(name);
        EXPECT_TRUE(shot.save(file)) << name;
    };
    shoot("main_no_device.png");

    for (const auto& [model, name] : {std::pair{sim::Model::DS1921G, "main_details_ds1921.png"},
                                      std::pair{sim::Model::DS1923, "main_details_ds1923.png"}}) {
        const QString saved = downloadFile();
        std::filesystem::remove(tmp_.file("saves/download.sav"));
        sim::SimLogger* logger = stoppedLogger(*net_, model, 120);
        ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(saved); }));
        fw::test::ui(*w).tabControl->setCurrentWidget(fw::test::ui(*w).detailsTab);
        EXPECT_TRUE(fw::test::ui(*w).detailsTxt->isVisible()) << name;
        const QString details = fw::test::ui(*w).detailsTxt->toPlainText();
        EXPECT_TRUE(details.contains("Serial Number:")) << name;
        EXPECT_TRUE(details.contains(
            QString::fromStdString(std::string(sim::modelName(model)).substr(0, 6))))
            << name;
        shoot(name);
        if (model == sim::Model::DS1923) {
            fw::test::ui(*w).tabControl->setCurrentWidget(fw::test::ui(*w).logTab);
            EXPECT_TRUE(fw::test::ui(*w).readingsTable->isVisible());
            EXPECT_EQ(w->readingsModel().rowCount(), 120);
            shoot("main_log_table.png");
        }
        net_->setOnBus(logger->registrationText(), false);
        runUntil([&] { return removalPending(*w); }, 10000);
        w->insertFlow().timerTcDisconnectedTimer();
    }
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("main_log_table.png")));
}

} // namespace
} // namespace fw::app
