// The online logger list and the tray icon bound to the window: the list made on the window's
// reader engine and options, the loggers it hands over (display, details, reprogram and the
// automatic download's read-and-save), "Minimise to tray" and the tray's menu.
#include "app/device_io_runner.h"
#include "app/evidence_status.h"
#include "app/logger_list_window.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/summary_tab.h"
#include "app/tray_icon.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "desk/online_watch.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>

namespace fw::app {

void MainWindow::buildTray() {
    // The tray's callbacks go back to the window. Download all is passed on only while the list
    // exists.
    tray_ = new TrayIcon(productName_, this);
    tray_->onShow = [this] { restoreFromTray(); };
    tray_->onExit = [this] { doExitExecute(); };
    tray_->onDownloadAll = [this] {
        if (onlineList_) onlineList_->downloadAll();
    };
    connect(doTrayIcon_, &QAction::triggered, this, &MainWindow::minimiseToTray);
    connect(doOnlineList_, &QAction::triggered, this, &MainWindow::openOnlineList);
    // The watch reports to the window through signals. The list-related ones are dropped while no
    // list exists.
    connect(online_, &desk::OnlineWatch::insertSettingsNeeded, this,
            &MainWindow::loadInsertSettings);
    connect(online_, &desk::OnlineWatch::saveRequested, this, [this] { saveDownload(); });
    connect(online_, &desk::OnlineWatch::listFileSaved, this, [this] {
        if (onlineList_) onlineList_->fileSaved();
    });
    connect(online_, &desk::OnlineWatch::nextLoggerDue, this, [this] {
        if (onlineList_) onlineList_->processNext();
    });
}

LoggerListWindow* MainWindow::createOnlineList() {
    // The list is built once, and later calls return the same window.
    if (onlineList_) return onlineList_.get();
    LoggerListEnvironment env;
    env.engine = engine_.get();
    env.io = io_.get();
    env.tray = tray_;
    // The options are read from the ini each time the list calls this, so settings changed later
    // still apply.
    env.options = [this] {
        LoggerListOptions o;
        IniFile* settings = ini();
        o.readerType = readIniInteger(settings::reader::LoggerType, settings, 0);
        // The poll period defaults to 100 and is clamped to 0..65535, so an ini value of 70000
        // becomes 65535.
        o.pollSeconds =
            std::clamp(readIniInteger(settings::reader::PollBusPeriod, settings, 100), 0, 65535);
        o.autoDownload = readIniBool(settings::reader::AutomaticDownload, settings, false);
        // The download period is clamped to 0..255 hours, and a negative value becomes 0.
        o.downloadHours = std::clamp(
            readIniInteger(settings::reader::AutomaticDownloadPeriod, settings, 0), 0, 255);
        o.delayRules = onlineDelayRules(settings);
        return o;
    };
    env.handOver = [this](const std::string& reg, ListDisplayMode mode) {
        takeLoggerFromList(reg, mode);
    };
    env.loadFile = [this] { doLoadExecute(); };
    env.quit = [this] { doExitExecute(); };
    env.beep = env_.beep;
    env.message = [this](QMessageBox::Icon icon, const QString& text,
                         QMessageBox::StandardButtons buttons) { return ask(icon, text, buttons); };
    // Each calibration table written goes into the audit trail, with the reason when the
    // settings ask for one (not given: nothing is written).
    env.calibrationTrail = [this]() -> std::optional<CalibrationRecorder> {
        // The reason is asked each time a calibration trail is requested. A cancel returns
        // nothing, so no recorder exists.
        const std::optional<std::string> reason = evidence_->askReason(ini());
        if (!reason) return std::nullopt;
        // The recorder keeps its own copy of the reason and uses it for every slot change it
        // records.
        return [this, reason = *reason](const std::string& reg, const CalibrationSlotChange& c) {
            evidence_->recordCalibration(reg, c, reason);
        };
    };
    // The environment is moved into the list, and the watch is told the list is open only after it
    // exists.
    onlineList_ = std::make_unique<LoggerListWindow>(std::move(env));
    online_->setListOpen(true);
    return onlineList_.get();
}

void MainWindow::showOnlineList(bool stayOnTop) {
    LoggerListWindow* list = createOnlineList();
    // The stay-on-top flag is set on every call. Changing a window flag can hide a shown Qt
    // window, so show comes after it.
    list->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    list->show();
    list->raise();
}

void MainWindow::openOnlineList() {
    // A non-zero ListSettings value keeps the list on top. showOnlineList has created the list, so
    // onlineList_ is not null on the next line.
    showOnlineList(readIniInteger(settings::reader::ListSettings, ini(), 0) != 0);
    onlineList_->activateWindow();
}

void MainWindow::followListMode() {
    const int mode = optModeSettings();
    // The list opens only when the mode changes from 0 to non-zero. A change from 1 to 2 does
    // nothing, and a return to 0 lets the next non-zero mode open it again.
    if (mode != 0 && listModeSeen_ == 0) openOnlineList();
    listModeSeen_ = mode;
}

void MainWindow::minimiseToTray() {
    // The list is hidden with the window, and the tray shows a "Waiting" balloon.
    hide();
    if (onlineList_) onlineList_->hide();
    tray_->setVisible(true);
    tray_->setBalloonTitle(productName_);
    tray_->setBalloonText(tx("Waiting", "RSTrayWaiting"));
    tray_->showBalloon();
}

void MainWindow::restoreFromTray() {
    // The icon stays while the list watches: its alarms go on arriving there.
    if (!onlineList_ || !onlineList_->watching()) tray_->setVisible(false);
    show();
    raise();
    if (onlineList_) onlineList_->show();
}

void MainWindow::takeLoggerFromList(const std::string& registration, ListDisplayMode mode) {
    // An automatic download works in the background without raising the window. Every other mode
    // brings the window forward first.
    if (mode != ListDisplayMode::AutoDownload) {
        show();
        raise();
        activateWindow();
    }
    // The list's mode is passed through its int value, so both enums must keep the same numbering.
    online_->handOver(registration, desk::ListHandOver(int(mode)));
    // Reprogram opens the Settings tab, and Details opens the Details tab.
    if (mode == ListDisplayMode::Reprogram) tabControl_->setCurrentWidget(tcSettingsTab_);
    if (mode == ListDisplayMode::Details) tabControl_->setCurrentWidget(detailsTab_);
    // handOverDone is not sent for automatic downloads.
    if (mode != ListDisplayMode::AutoDownload && onlineList_) onlineList_->handOverDone();
}

} // namespace fw::app
