// Adapters plugged in or removed while the main window runs, and the start-up check that the
// configured adapter's device can be opened.
#include "app/device_change_watcher.h"
#include "app/main_window.h"
#include "app/main_window_peer.h"
#include "core/ini_file.h"
#include "main_window_fixture.h"
#include "onewire/port_provider.h"
#include "qt_test_app.h"
#include "reader/engine_timer.h"

#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace fw::app {
namespace {

class DeviceChangeTest : public test::MainWindowFixture {
protected:
    MainWindowEnvironment environment(bool injectScanner) {
        MainWindowEnvironment env = MainWindowFixture::environment();
        env.timers = std::make_shared<VirtualTimers>(); // the engine never ticks by itself
        env.beep = [this] { ++beeps_; };
        if (injectScanner) env.adapterScanner = [this] { return adapters_; };
        return env;
    }
    // The window with the engine's status texts recorded.
    std::unique_ptr<MainWindow> window(bool injectScanner = true) {
        auto w = std::make_unique<MainWindow>("Frostwick", environment(injectScanner));
        handlers_.on(w->reader().events.onCommsStatus,
                     [this](const std::string& text) { statuses_.push_back(text); });
        return w;
    }
    int opened() const {
        return int(std::count(statuses_.begin(), statuses_.end(), "Opening Port."));
    }

    std::string adapters_ = "1:4";
    int beeps_ = 0;
    std::vector<std::string> statuses_;
    fw::Subscriptions handlers_;
};

TEST_F(DeviceChangeTest, ChangedAdaptersBeepAndRestartAStoppedEngineOnTheUsbPortOnce) {
    settings_->setValue("FormControl", "ThePort", "0");
    auto w = window();
    DeviceChangeWatcher* watcher = w->readerBinding().deviceWatcher();
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(watcher->isActive());
    EXPECT_EQ(watcher->lastAnswer(), "1:4") << "the adapters at start are the starting point";

    EXPECT_FALSE(watcher->poll()) << "same adapters: no device change";
    EXPECT_EQ(beeps_, 0);
    EXPECT_FALSE(w->reader().isCommunicating());

    adapters_ = "1:4;2:9"; // a second adapter plugged in
    EXPECT_TRUE(watcher->poll());
    EXPECT_EQ(beeps_, 1);
    EXPECT_TRUE(w->reader().isCommunicating());
    EXPECT_EQ(w->reader().commPortType(), onewire::PortTypeUsb);
    EXPECT_EQ(opened(), 1);

    EXPECT_FALSE(watcher->poll());
    // One removed while the engine runs: a beep, and the running engine's port is left alone.
    const QString status = fw::test::ui(*w).statusText->text();
    adapters_ = "2:9";
    EXPECT_TRUE(watcher->poll());
    EXPECT_EQ(beeps_, 2);
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(fw::test::ui(*w).statusText->text().toStdString(), status.toStdString());
}

TEST_F(DeviceChangeTest, OnlyTheUsbPortIsRestartedAndTestsNeverScanUnasked) {
    // The port is consulted at the device change: a serial or disabled port only beeps.
    settings_->setValue("FormControl", "ThePort", "0");
    auto w = window();
    for (const char* port : {"3", "-1"}) {
        settings_->setValue("FormControl", "ThePort", port);
        w->readerBinding().adaptersChanged();
        EXPECT_FALSE(w->reader().isCommunicating()) << port;
    }
    EXPECT_EQ(beeps_, 2);
    EXPECT_EQ(opened(), 0);

    EXPECT_EQ(window(false)->readerBinding().deviceWatcher(), nullptr)
        << "without a scanner a test window watches nothing";
}

TEST_F(DeviceChangeTest, AnAdapterDeviceThatCannotBeOpenedIsExplainedOnTheStatusLine) {
    // Serial port 200: /dev/ttyS199, a node no machine has.
    settings_->setValue("FormControl", "ThePort", "200");
    auto w = window(false);
    const QString missing = fw::test::ui(*w).statusText->text();
    EXPECT_TRUE(missing.startsWith("Status: No serial device for the 1-Wire adapter"))
        << missing.toStdString();
    EXPECT_TRUE(missing.endsWith("ttyS199") || missing.endsWith("ttyUSB199"))
        << missing.toStdString();

    // The engine's "not found" keeps the advice beside it until a reader is found.
    auto& status = w->reader().events.onCommsStatus;
    status("Opening Port.");
    EXPECT_EQ(fw::test::ui(*w).statusText->text(), "Status: Opening Port.");
    status("Reader not found.");
    EXPECT_TRUE(fw::test::ui(*w).statusText->text().startsWith(
        "Status: Reader not found. No serial device"));
    EXPECT_EQ(fw::test::ui(*w).instructionPages->currentWidget(), fw::test::ui(*w).readerAbsent);
    status("Serial Reader found.");
    status("Reader not found.");
    EXPECT_EQ(fw::test::ui(*w).statusText->text(), "Status: Reader not found.");

    // No adapter to check: nothing is said.
    settings_->setValue("FormControl", "ThePort", "-1");
    EXPECT_FALSE(fw::test::ui(*window(false)).statusText->text().contains("1-Wire"));
}

} // namespace
} // namespace fw::app
