// The main window on a real serial path: engine -> DS2480B driver on the window's device
// thread -> pseudo-terminal at 9,600 bit/s -> emulated DS2480B -> simulated network, in real
// time. While a whole DS1922L download runs, the window's event loop keeps serving a 50 ms
// timer; the Cancel button beside the progress bar, clicked in the middle of a page read,
// ends a second download with the image as it was.
#include "app/main_window_peer.h"
#include "emulators/device_bench.h" // before the toolkit's headers
#include "emulators/ds2480b_emulator.h"
#include "onewire/ds2480b_link.h"
#include "sim/sim_network.h"

#include "app/device_io_runner.h"
#include "app/main_window.h"
#include "app/readings_table_model.h"
#include "core/ini_file.h"
#include "event_loop_watch.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>

namespace fw::app {
namespace {

using namespace fw::onewire;

constexpr int TickMs = 50;
// However the machine behaves, the window never stops for long (a window blocked by its device
// calls stops for seconds in this download).
constexpr auto StallCap = std::chrono::milliseconds(500);
// A full log (8,192 8-bit samples, 256 log pages): the whole memory is downloaded, some ten
// seconds at 9,600 bit/s, and a Cancel after 30 pages comes mid-download.
constexpr int Samples = 8192;

using LoopWatch = test::EventLoopWatch;

class MainSerialDownloadTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(emu_.start());
        settings_->setValue("FormControl", "ThePort", "1");
        settings_->setValue("Global", "AutoDownload", "1");
        settings_->setValue("FormControl", "OptAutoSave", "1");
    }
    void TearDown() override { emu_.stop(); }
    std::filesystem::path saved() const { return saves() / "download.sav"; }

    std::unique_ptr<MainWindow> window() {
        MainWindowEnvironment env = environment();
        env.startReader = true;
        env.resultsFileName = [this](bool) { return QString::fromStdString(saved().string()); };
        env.ports = [this](PortProvider& ports) {
            ports.setDevicePath(PortTypeSerial, 1, emu_.devicePath());
            ports.addPort(PortTypeSerial, 1, [this]() -> std::unique_ptr<Link> {
                auto link = std::make_unique<Ds2480bLink>();
                link->port().setBreakObserver(emu_.breakObserver());
                if (link->open(emu_.devicePath()) != SerialLinkResult::Ok) return nullptr;
                return link;
            });
        };
        auto w = std::make_unique<MainWindow>("Frostwick", env);
        w->show();
        w->readerBinding().connectReader();
        return w;
    }
    sim::SimLogger* stoppedLogger() {
        sim::SimLogger* logger = net_->addLogger(sim::Model::DS1922L);
        sim::MissionSetup m;
        m.start = int64_t(test::benchStart()) - int64_t(Samples) * 600 - 3600;
        m.rateSeconds = 600;
        m.running = false;
        m.samples = Samples;
        for (int i = 0; i < Samples; ++i)
            m.temperaturesC.push_back(2.0 + (i % 13) * 0.5);
        logger->recordMission(m, int64_t(test::benchStart()));
        return logger;
    }

    std::shared_ptr<sim::SimNetwork> net_ = std::make_shared<sim::SimNetwork>(test::benchStart());
    std::unique_ptr<Link> busLink_ = net_->makeLink();
    Ds2480bEmulator emu_{*busLink_, {.maxBaud = 9600, .pace = true}};
};

TEST_F(MainSerialDownloadTest, EventLoopServedThroughADownloadAndCancelRestoresTheImage) {
    // Timing: run alone (the ctest entry app_event_loop_during_serial_download sets this).
    if (!qEnvironmentVariableIsSet("FW_RUN_ALONE"))
        GTEST_SKIP() << "runs alone as app_event_loop_during_serial_download";
    stoppedLogger();
    auto w = window();
    ReaderEngine& engine = w->reader();
    LoopWatch watch(TickMs);

    // The logger is found and its download starts by itself.
    ASSERT_TRUE(watch.serve([&] { return engine.downloadInProgress(); }, 30000))
        << fw::test::ui(*w).statusText->text().toStdString();
    watch.restart();
    QElapsedTimer took;
    took.start();
    bool cancelShown = false;
    watch.onTick = [&] {
        cancelShown = cancelShown || fw::test::ui(*w).downloadCancel->isVisible();
    };
    ASSERT_TRUE(watch.serve([&] { return !engine.downloadInProgress(); }, 240000));
    const qint64 downloadMs = took.elapsed();
    EXPECT_EQ(engine.pagesDone(), engine.pagesTotal());
    EXPECT_EQ(w->readingsModel().rowCount(), Samples);
    EXPECT_TRUE(std::filesystem::exists(saved()));
    EXPECT_TRUE(cancelShown);
    EXPECT_FALSE(fw::test::ui(*w).downloadCancel->isVisible());
    std::cout << "[ figures  ] DS1922L download at 9600 bit/s: " << downloadMs << " ms, "
              << watch.figures() << "\n";
    if (test::PaceChecked && watch.lateTicks() > 0) {
        // Now and then the machine slows the whole process down in stalls too short for the
        // watch to tell from the process's own work (seen: about one download in ten).
        // A second whole download decides: a window held up by its own work is late in both.
        ASSERT_TRUE(watch.serve([&] { return fw::test::ui(*w).doRead->isEnabled(); }, 10000));
        fw::test::ui(*w).doRead->trigger();
        ASSERT_TRUE(watch.serve([&] { return engine.downloadInProgress(); }, 10000));
        watch.restart();
        ASSERT_TRUE(watch.serve([&] { return !engine.downloadInProgress(); }, 240000));
        EXPECT_EQ(engine.pagesDone(), engine.pagesTotal());
        std::cout << "[ figures  ] again: " << watch.figures() << "\n";
    }
    if (test::PaceChecked) {
        EXPECT_EQ(watch.lateTicks(), 0) << watch.figures();
    }
    EXPECT_LE(watch.longestGap(), StallCap) << watch.figures();

    // Read again, and Cancel clicked while a page read is in flight.
    const ThermochronImages before = w->images();
    ASSERT_TRUE(watch.serve([&] { return fw::test::ui(*w).doRead->isEnabled(); }, 10000));
    watch.onTick = nullptr;
    fw::test::ui(*w).doRead->trigger();
    bool clicked = false;
    watch.restart();
    watch.onTick = [&] {
        if (clicked || engine.pagesDone() < 30 || !w->deviceIo().busy()) return;
        ASSERT_TRUE(fw::test::ui(*w).downloadCancel->isVisible());
        QTest::mouseClick(fw::test::ui(*w).downloadCancel, Qt::LeftButton);
        clicked = true;
    };
    ASSERT_TRUE(watch.serve([&] { return clicked && !engine.downloadInProgress(); }, 60000));
    // A second or two of ticks, the image put back among them: never a stop.
    EXPECT_LE(watch.longestGap(), StallCap) << watch.figures();
    EXPECT_LT(engine.pagesDone(), engine.pagesTotal());
    EXPECT_TRUE(w->images() == before);
    EXPECT_FALSE(fw::test::ui(*w).downloadCancel->isVisible());
    EXPECT_FALSE(fw::test::ui(*w).downloadProgress->isVisible());
}

} // namespace
} // namespace fw::app
