// The online logger list and the tray icon bound to the window: the list made on the window's
// reader engine and options, the loggers it hands over (display, details, reprogram and the
// automatic download's read-and-save), "Minimise to tray" and the tray's menu.
#include "app/device_io_runner.h"
#include "app/logger_list_window.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/tray_icon.h"
#include "core/ini_file.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>

namespace fw::app {

void MainWindow::buildTray() {
    tray_ = new TrayIcon(productName_, this);
    tray_->onShow = [this] { restoreFromTray(); };
    tray_->onExit = [this] { doExitExecute(); };
    tray_->onDownloadAll = [this] {
        if (onlineList_) onlineList_->downloadAll();
    };
    connect(doTrayIcon_, &QAction::triggered, this, &MainWindow::minimiseToTray);
}

LoggerListWindow* MainWindow::createOnlineList() {
    if (onlineList_) return onlineList_.get();
    LoggerListEnvironment env;
    env.engine = engine_.get();
    env.io = io_.get();
    env.tray = tray_;
    env.options = [this] {
        LoggerListOptions o;
        IniFile* settings = ini();
        o.readerType = readIniInteger("FormControl", "LoggerType", settings, 0);
        o.pollSeconds =
            std::clamp(readIniInteger("FormControl", "PollBusPeriod", settings, 100), 0, 65535);
        o.autoDownload = readIniBool("FormControl", "AutomaticDownloadChk", settings, false);
        o.downloadHours = std::clamp(
            readIniInteger("FormControl", "AutomaticDownloadPeriod", settings, 0), 0, 255);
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
    onlineList_ = std::make_unique<LoggerListWindow>(std::move(env));
    return onlineList_.get();
}

void MainWindow::showOnlineList(bool stayOnTop) {
    LoggerListWindow* list = createOnlineList();
    list->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    list->show();
    list->raise();
}

void MainWindow::minimiseToTray() {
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
    listMode_ = int(mode);
    savedForList_ = false;
    if (mode != ListDisplayMode::AutoDownload) {
        show();
        raise();
        activateWindow();
    }
    // The engine waits for this logger only, and the insert rule reads it.
    engine_->onlyLogger = registration;
    loadInsertSettings();
    insert_->deviceCurrent.clear();
    insert_->listDownload = mode == ListDisplayMode::AutoDownload;
    if (engine_->isRunning())
        engine_->resumeCommunicating();
    else
        engine_->startCommunicating();
    if (mode == ListDisplayMode::Reprogram) tabControl_->setCurrentWidget(tcSettingsTab_);
    if (mode == ListDisplayMode::Details) tabControl_->setCurrentWidget(detailsTab_);
    if (mode != ListDisplayMode::AutoDownload && onlineList_) onlineList_->handOverDone();
}

void MainWindow::listDownloadEnded(bool complete) {
    if (listMode_ != int(ListDisplayMode::AutoDownload) || !onlineList_) return;
    QTimer::singleShot(0, this, [this, complete] {
        if (listMode_ != int(ListDisplayMode::AutoDownload) || !onlineList_) return;
        if (complete && !savedForList_) doSaveExecute(false);
        if (savedForList_) onlineList_->fileSaved();
        listMode_ = int(ListDisplayMode::None);
        onlineList_->processNext();
    });
}

} // namespace fw::app
