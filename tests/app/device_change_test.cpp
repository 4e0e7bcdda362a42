// Adapters plugged in or removed while the main window runs, and the start-up check that the
// configured adapter's device can be opened.
#include "app/device_change_watcher.h"
#include "app/main_window.h"
#include "core/ini_file.h"
#include "reader/engine_timer.h"
#include "onewire/port_provider.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"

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
        env.beep = [this] { ++beeps; };
        if (injectScanner) env.adapterScanner = [this] { return adapters; };
        return env;
    }
    // The window with the engine's status texts recorded.
    std::unique_ptr<MainWindow> window(bool injectScanner = true) {
        auto w = std::make_unique<MainWindow>("Frostwick", environment(injectScanner));
        auto shown = w->reader().OnCommsStatus;
        w->reader().OnCommsStatus = [this, shown](const std::string& text) {
            statuses.push_back(text);
            shown(text);
        };
        return w;
    }
    int opened() const {
        return int(std::count(statuses.begin(), statuses.end(), "Opening Port."));
    }

    std::string adapters = "1:4";
    int beeps = 0;
    std::vector<std::string> statuses;
};

TEST_F(DeviceChangeTest, ChangedAdaptersBeepAndRestartAStoppedEngineOnTheUsbPortOnce) {
    settings->setValue("FormControl", "ThePort", "0");
    auto w = window();
    DeviceChangeWatcher* watcher = w->deviceWatcher();
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(watcher->isActive());
    EXPECT_EQ(watcher->lastAnswer(), "1:4") << "the adapters at start are the starting point";

    EXPECT_FALSE(watcher->poll()) << "same adapters: no device change";
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(w->reader().IsCommunicating());

    adapters = "1:4;2:9"; // a second adapter plugged in
    EXPECT_TRUE(watcher->poll());
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(w->reader().IsCommunicating());
    EXPECT_EQ(w->reader().CommPortType(), onewire::PortTypeUsb);
    EXPECT_EQ(opened(), 1);

    EXPECT_FALSE(watcher->poll());
    // One removed while the engine runs: a beep, and the running engine's port is left alone.
    const QString status = w->StatusText->text();
    adapters = "2:9";
    EXPECT_TRUE(watcher->poll());
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(w->StatusText->text().toStdString(), status.toStdString());
}

TEST_F(DeviceChangeTest, OnlyTheUsbPortIsRestartedAndTestsNeverScanUnasked) {
    // The port is consulted at the device change: a serial or disabled port only beeps.
    settings->setValue("FormControl", "ThePort", "0");
    auto w = window();
    for (const char* port : {"3", "-1"}) {
        settings->setValue("FormControl", "ThePort", port);
        w->WMDeviceChange();
        EXPECT_FALSE(w->reader().IsCommunicating()) << port;
    }
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(opened(), 0);

    EXPECT_EQ(window(false)->deviceWatcher(), nullptr)
        << "without a scanner a test window watches nothing";
}

TEST_F(DeviceChangeTest, AnAdapterDeviceThatCannotBeOpenedIsExplainedOnTheStatusLine) {
    // Serial port 200: /dev/ttyS199, a node no machine has.
    settings->setValue("FormControl", "ThePort", "200");
    auto w = window(false);
    const QString missing = w->StatusText->text();
    EXPECT_TRUE(missing.startsWith("Status: No serial device for the 1-Wire adapter"))
        << missing.toStdString();
    EXPECT_TRUE(missing.endsWith("ttyS199") || missing.endsWith("ttyUSB199"))
        << missing.toStdString();

    // The engine's "not found" keeps the advice beside it until a reader is found.
    auto& status = w->reader().OnCommsStatus;
    status("Opening Port.");
    EXPECT_EQ(w->StatusText->text(), "Status: Opening Port.");
    status("Reader not found.");
    EXPECT_TRUE(w->StatusText->text().startsWith("Status: Reader not found. No serial device"));
    EXPECT_EQ(w->InstructionPages->currentWidget(), w->ReaderAbsent);
    status("Serial Reader found.");
    status("Reader not found.");
    EXPECT_EQ(w->StatusText->text(), "Status: Reader not found.");

    // No adapter to check: nothing is said.
    settings->setValue("FormControl", "ThePort", "-1");
    EXPECT_FALSE(window(false)->StatusText->text().contains("1-Wire"));
}

} // namespace
} // namespace fw::app
