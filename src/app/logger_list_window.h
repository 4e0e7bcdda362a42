#pragma once
// LoggerListWindow: the online logger list. In the "Online monitoring (display list)" reading
// mode several loggers stay on one 1-Wire network; the list scans it, shows every logger with
// its description, state and current temperature, keeps an alarm in view for as long as it
// lasts (the row's colour and the "Alarm" column: a running logger outside its limits, or a
// logger that missed two scans, "not seen since ..."), tells the tray icon, hands a chosen
// logger to the main window (display, details, reprogram), downloads running loggers by
// themselves at a set period, and writes per-logger calibration tables.
//
// Layouts of the grid: the plain one (ID, Description, Temperature, Alarm; whole rows
// selected), the calibration one (ID, Description, Temperature, Offset, Resolution, Result,
// Type, Alarm; single cells, Offset editable), and the serial network of another logger
// family, whose columns are set up but which exchanges no traffic and says so in its first
// row.
//
// Device work: the scan and the calibration use the shared reader engine through its adapter
// calls, which run on the device thread (DeviceIoRunner); the window's thread serves its
// events meanwhile. Anything that starts while device work is in flight is deferred.
//
// Automatic cycle: with the list shown and either "Automatically download every" ticked or a
// poll period of at least 1 s, a scan runs at once and then every poll period. After a scan
// the due loggers (OnlineWatch::nextDue) are handed to the main window one at a time in the
// AutoDownload mode; the main window reads and saves each, then calls fileSaved() and
// processNext().

#include "reader/online_watch.h"

#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace fw {
class ReaderEngine;
struct CalibrationSlotChange;
} // namespace fw
namespace fw::test {
struct LoggerListPeer;
}

namespace fw::app {

class DeviceIoRunner;
class TrayIcon;

// What the main window does with the next logger handed to it.
enum class ListDisplayMode { None = 0, AutoDownload = 1, Display = 2, Reprogram = 3, Details = 4 };

// The options the list reads (section FormControl of the settings).
struct LoggerListOptions {
    int readerType = 0;        // LoggerType: 0 the Thermochron reader; 1-3 serial networks
    int pollSeconds = 100;     // PollBusPeriod, 0-65,535
    bool autoDownload = false; // AutomaticDownloadChk
    int downloadHours = 0;     // AutomaticDownloadPeriod, 0-255
    // The single-event rules the alarms follow; nullopt: each logger's own limits.
    std::optional<std::vector<OnlineDelayRule>> delayRules;
};

// Records one calibration table a logger took (the audit trail's entry).
using CalibrationRecorder =
    std::function<void(const std::string& registration, const CalibrationSlotChange& change)>;

struct LoggerListEnvironment {
    ReaderEngine* engine = nullptr; // the shared engine (required)
    DeviceIoRunner* io = nullptr;   // the device thread; null: device calls run in place
    TrayIcon* tray = nullptr;       // null: no tray texts
    // The options as they stand (read again at every show and scan).
    std::function<LoggerListOptions()> options;
    // The conversion's wait. Unset: the engine's own sleep, else the device thread's.
    std::function<void(int ms)> wait;
    // Now, as a date-time (days since 30 December 1899). Unset: the local clock.
    std::function<double()> now;
    // The last-download store. Unset: the per-machine store.
    std::optional<OnlineWatch::LastReadStore> lastReads;
    // The main window: take the logger (already the engine's logger in use) in `mode`;
    // reload a results file; exit the program.
    std::function<void(const std::string& registration, ListDisplayMode mode)> handOver;
    std::function<void()> loadFile;
    std::function<void()> quit;
    std::function<void()> beep;
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                              QMessageBox::StandardButtons)>
        message;
    // Asked once before a calibration writes: what records each table a logger took, or
    // nullopt when nothing is to be written (the reason asked for was not given). Unset:
    // the tables are written and nothing records them.
    std::function<std::optional<CalibrationRecorder>()> calibrationTrail;
};

class LoggerListWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LoggerListWindow(LoggerListEnvironment env, QWidget* parent = nullptr);
    ~LoggerListWindow() override;

    // --- Calls from the main window -------------------------------------------------------
    // The application exits: from now on every handler does nothing.
    void shutDown() { shuttingDown_ = true; }
    // The logger being downloaded automatically was saved: its last-download time is now.
    void fileSaved();
    // Hands the next due logger to the main window, or ends the cycle.
    void processNext();
    ListDisplayMode displayMode() const { return displayMode_; }
    // The main window has dealt with a Display, Details or Reprogram hand-over.
    void handOverDone();

    // --- Actions ---------------------------------------------------------------------------
    void updateList();
    void clearList();
    // Downloads every running logger now, whatever its last download (the tray's "Download
    // all").
    void downloadAll();
    void setCalibration(bool on);
    bool calibrationShown() const { return calibrationShown_; }
    void calibrate();

    const OnlineWatch& watch() const { return watch_; }
    // True while the automatic timer runs.
    bool watching() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend struct test::LoggerListPeer;

    void build();
    void buildMenus();
    void setUpGrid();
    void setUpSerialGrid();
    void showCalibrationColumns();
    void rebuildOrderBy(int defaultColumn);
    int orderColumn() const;
    void orderBy(int column);
    void find(const QString& text);
    int rowOf(const std::string& registration) const;
    int appendRow(const std::string& registration, const std::string& description);
    void showReading(int row, const OnlineEntry& entry);
    void showAlarm(int row, const OnlineEntry& entry);
    void tellTray();
    void cellEdited(int row, int column);
    void automaticTick();
    void startAutomaticTimer();
    // The selected data row's registration; empty without one.
    std::string selectedRegistration() const;
    void handOverSelected(ListDisplayMode mode);
    // Runs `work` now, or later when device work is in flight; false when it was deferred or
    // the window is shutting down.
    bool deviceReady(const std::function<void()>& again);
    void wait(int ms);
    double now() const;
    QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& text);
    QString cellText(int row, int column) const;
    void setCell(int row, int column, const QString& text);

    LoggerListEnvironment env_;
    OnlineWatch watch_;
    bool shuttingDown_ = false;
    bool scanning_ = false;
    bool systemChange_ = false;
    bool automaticallyProcessing_ = false;
    bool calibrationShown_ = false;
    bool serialLayout_ = false;
    bool downloadAllRequested_ = false;
    bool resumeEngine_ = false; // the engine polled before the scan paused it
    ListDisplayMode displayMode_ = ListDisplayMode::None;
    int currentTc_ = -1;
    QStringList headers_;

    // Controls (objectName = component name).
    QTableWidget* grid_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* displayButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* detailsButton_ = nullptr;
    QPushButton* reprogramButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    QGroupBox* orderByGroup_ = nullptr;
    QVBoxLayout* orderByLayout_ = nullptr;
    QButtonGroup* orderByButtons_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QWidget* calibrationPanel_ = nullptr;
    QDoubleSpinBox* setPoint_ = nullptr;
    QSpinBox* calibrationSlot_ = nullptr;
    QCheckBox* autocalibrate_ = nullptr;
    QPushButton* calibrateButton_ = nullptr;
    QAction* calibrationEnable_ = nullptr;
    QAction* calibrationDisable_ = nullptr;
    QTimer* automaticTimer_ = nullptr;
};

} // namespace fw::app
