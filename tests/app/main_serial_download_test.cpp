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
#include <iostream>

namespace fw::app {
namespace {

using namespace fw::onewire;

constexpr int TickMs = 50;
// The window must answer within 100 ms. A shared 2-core machine now and then holds the
// window's thread back for longer without the device work being the cause (seen: 150 to
// 270 ms, a few times in a 20-second download), so the test asks that nearly every tick keeps
// the pace and that no stall comes near what a window blocked by its device calls shows
// (more than 2 s for this download).
constexpr qint64 MaxGapMs = 100;
constexpr double MaxLateTicks = 0.02;
constexpr qint64 StallMs = 500;
// Under the sanitizers every call costs several times its time and the share of late ticks
// wanders around the limit (seen: 0 to 2.4 %); the release build's run of this test checks the
// pace, both builds check that the window never stalls.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FW_TIMING_DISTORTED 1
#endif
#endif
#ifdef FW_TIMING_DISTORTED
constexpr bool PaceChecked = false;
#else
constexpr bool PaceChecked = true;
#endif
// A full log (8,192 8-bit samples, 256 log pages): the whole memory is downloaded, some ten
// seconds at 9,600 bit/s, and a Cancel after 30 pages comes mid-download.
constexpr int Samples = 8192;

// A 50 ms timer on the window's event loop and the longest gap between two of its expiries.
class LoopWatch {
public:
    LoopWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(TickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            maxGapMs_ = std::max(maxGapMs_, now - last_);
            ++ticks_;
            if (now - last_ > MaxGapMs) ++lateTicks_;
            last_ = now;
            if (onTick) onTick();
            if (until && until()) loop_.quit();
        });
        clock_.start();
        timer_.start();
    }
    // Serves the event loop until `done` holds (seen at a tick) or `limitMs` have passed;
    // returns done().
    bool serve(const std::function<bool()>& done, int limitMs) {
        until = done;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop_, &QEventLoop::quit);
        limit.start(limitMs);
        if (!done()) loop_.exec();
        until = nullptr;
        return done();
    }
    void restartGap() { maxGapMs_ = 0, ticks_ = 0, lateTicks_ = 0; }
    double lateShare() const { return ticks_ ? double(lateTicks_) / ticks_ : 0.0; }
    qint64 maxGapMs() const { return maxGapMs_; }

    std::function<void()> onTick;

private:
    std::function<bool()> until;
    QTimer timer_;
    QEventLoop loop_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 maxGapMs_ = 0;
    int ticks_ = 0;
    int lateTicks_ = 0;
};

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
                if (link->open(emu_.devicePath()) != AdapterOk) return nullptr;
                return link;
            });
        };
        auto w = std::make_unique<MainWindow>("Frostwick", env);
        w->show();
        w->connectReader();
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
    LoopWatch watch;

    // The logger is found and its download starts by itself.
    ASSERT_TRUE(watch.serve([&] { return engine.downloadInProgress(); }, 30000))
        << fw::test::ui(*w).statusText->text().toStdString();
    watch.restartGap();
    QElapsedTimer took;
    took.start();
    bool cancelShown = false;
    watch.onTick = [&] {
        cancelShown = cancelShown || fw::test::ui(*w).downloadCancel->isVisible();
    };
    ASSERT_TRUE(watch.serve([&] { return !engine.downloadInProgress(); }, 240000));
    const qint64 downloadMs = took.elapsed();
    EXPECT_LE(watch.maxGapMs(), StallMs);
    EXPECT_EQ(engine.pagesDone(), engine.pagesTotal());
    EXPECT_EQ(w->readingsModel().rowCount(), Samples);
    EXPECT_TRUE(std::filesystem::exists(saved()));
    EXPECT_TRUE(cancelShown);
    EXPECT_FALSE(fw::test::ui(*w).downloadCancel->isVisible());
    std::cout << "[ figures  ] DS1922L download at 9600 bit/s: " << downloadMs
              << " ms, longest event-loop gap " << watch.maxGapMs() << " ms, ticks over "
              << MaxGapMs << " ms: " << watch.lateShare() * 100 << " %\n";
    if (PaceChecked && watch.lateShare() > MaxLateTicks) {
        // Once in some twenty runs the machine holds the waiting window thread back more
        // often than that (the window's own work between two device calls stays under 30 ms
        // meanwhile): a second whole download decides. A window slowed by its device work
        // is late in both.
        ASSERT_TRUE(watch.serve([&] { return fw::test::ui(*w).doRead->isEnabled(); }, 10000));
        fw::test::ui(*w).doRead->trigger();
        ASSERT_TRUE(watch.serve([&] { return engine.downloadInProgress(); }, 10000));
        watch.restartGap();
        ASSERT_TRUE(watch.serve([&] { return !engine.downloadInProgress(); }, 240000));
        EXPECT_EQ(engine.pagesDone(), engine.pagesTotal());
        std::cout << "[ figures  ] again: longest event-loop gap " << watch.maxGapMs()
                  << " ms, ticks over " << MaxGapMs << " ms: " << watch.lateShare() * 100
                  << " %\n";
    }
    if (PaceChecked) {
        EXPECT_LE(watch.lateShare(), MaxLateTicks);
    }
    EXPECT_LE(watch.maxGapMs(), StallMs);

    // Read again, and Cancel clicked while a page read is in flight.
    const ThermochronImages before = w->images();
    ASSERT_TRUE(watch.serve([&] { return fw::test::ui(*w).doRead->isEnabled(); }, 10000));
    watch.onTick = nullptr;
    fw::test::ui(*w).doRead->trigger();
    bool clicked = false;
    watch.restartGap();
    watch.onTick = [&] {
        if (clicked || engine.pagesDone() < 30 || !w->deviceIo().busy()) return;
        ASSERT_TRUE(fw::test::ui(*w).downloadCancel->isVisible());
        QTest::mouseClick(fw::test::ui(*w).downloadCancel, Qt::LeftButton);
        clicked = true;
    };
    ASSERT_TRUE(watch.serve([&] { return clicked && !engine.downloadInProgress(); }, 60000));
    // A second or two of ticks: too few for a share, but never a stall.
    EXPECT_LE(watch.maxGapMs(), StallMs);
    EXPECT_LT(engine.pagesDone(), engine.pagesTotal());
    EXPECT_TRUE(w->images() == before);
    EXPECT_FALSE(fw::test::ui(*w).downloadCancel->isVisible());
    EXPECT_FALSE(fw::test::ui(*w).downloadProgress->isVisible());
}

} // namespace
} // namespace fw::app
