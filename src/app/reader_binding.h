#pragma once
// ReaderBinding: the reader engine's insert flow (desk::InsertFlow) bound to the main window's
// controls: the port set up, connected and disconnected loggers' actions, LED, status texts,
// the Home tab's reader page and its automatic actions' check boxes, the download's progress
// and Cancel, Read and End, adapters plugged in or removed. It answers the flow's questions
// (desk::InsertQuestions) and asks the window the rest through ReaderHost. The window binds its
// own steps (tabs, details, read errors, the reader emptied) to the flow's signals itself.

#include "desk/insert_flow.h"
#include "reader/reader_events.h"

#include <QMessageBox>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QWidget;

namespace fw {
class IniFile;
class ReaderEngine;
namespace desk {
class OnlineWatch;
}
namespace onewire {
class PortProvider;
}
namespace sim {
class SimNetwork;
}
} // namespace fw

namespace fw::app {

class ActionPanel;
class DeviceChangeWatcher;
class DeviceIoRunner;
class MainTabs;
class ReaderPort;
class StatusLine;
struct MainWindowEnvironment;

// What only the window knows.
class ReaderHost {
public:
    virtual ~ReaderHost() = default;
    virtual IniFile* readerSettings() const = 0;
    virtual int readerPort() const = 0; // the options' port: 0 USB, -1 disabled, n serial
    virtual int readerLoggerType() const = 0;
    // Bulk programming: the Start button reads "Bulk Off" and Start is enabled.
    virtual bool bulkProgramming() const = 0;
    virtual QMessageBox::StandardButton askReader(QMessageBox::Icon icon, const QString& text,
                                                  QMessageBox::StandardButtons buttons) = 0;
    virtual void readerStatus(const QString& text) = 0;
    // The actions from the logger's image as last read.
    virtual void refreshConnectedActions() = 0;
};

// The window's controls the binding drives.
struct ReaderControls {
    MainTabs* tabs = nullptr;
    QAction* read = nullptr;
    QAction* start = nullptr;
    QAction* end = nullptr;
    QLabel* restartHint = nullptr; // "To restart, press End first."
    StatusLine* status = nullptr;
    ActionPanel* actionPanel = nullptr; // the LED
    QStackedWidget* instructionPages = nullptr;
    QWidget* readerPresent = nullptr;
    QWidget* readerAbsent = nullptr;
    QCheckBox* autoDownload = nullptr;
    QCheckBox* autoStopLogging = nullptr;
    QCheckBox* autoExportToMultigraph = nullptr;
    QCheckBox* autoStart = nullptr;
};

class ReaderBinding : public QObject, private desk::InsertQuestions {
    Q_OBJECT
public:
    // All outlive the binding (the environment is the window's).
    ReaderBinding(ReaderHost& host, const MainWindowEnvironment& env, ReaderEngine& engine,
                  onewire::PortProvider& provider, DeviceIoRunner& io, desk::InsertFlow& insert,
                  desk::OnlineWatch& online, QObject* parent = nullptr);
    ~ReaderBinding() override;

    // The engine's port: the simulated network (returned) or the options' adapter.
    std::shared_ptr<sim::SimNetwork> setUpPort();
    // Binds the flow to the controls and starts the device watch.
    void bind(const ReaderControls& controls);
    // The port was disabled at start: the engine stays off until the next start.
    bool disabledAtStart() const { return disabledAtStart_; }

    // The insert flow's settings from the options as they stand.
    void loadInsertSettings();
    bool connectReader();
    // Adapters were plugged in or removed: beep; with the USB port and a stopped engine, search
    // the USB adapters again and start communicating.
    void adaptersChanged();
    void selectInstructionsPage(const QString& commsStatus);
    DeviceChangeWatcher* deviceWatcher() const { return deviceWatcher_; }

private:
    bool detailsTabVisible() const override;
    bool stopEnabled() const override;
    bool bulkProgramming() const override { return host_.bulkProgramming(); }
    bool confirmStop() override;
    // While a device call is in flight: `again` queued for when it is over; true then.
    bool laterIfDeviceBusy(std::function<void()> again);
    void checkAdapterAccess();
    void startDeviceWatch();
    void showInsertOptions();
    void insertOptionToggled(QCheckBox* box, bool on);
    void bindFlow();

    ReaderHost& host_;
    const MainWindowEnvironment& env_;
    ReaderEngine& engine_;
    DeviceIoRunner& io_;
    desk::InsertFlow& insert_;
    desk::OnlineWatch& online_;
    std::unique_ptr<ReaderPort> port_; // the engine's port and the adapter's access check
    ReaderControls c_;
    Subscriptions engineEvents_;
    DeviceChangeWatcher* deviceWatcher_ = nullptr;
    bool disabledAtStart_ = false;
};

} // namespace fw::app
