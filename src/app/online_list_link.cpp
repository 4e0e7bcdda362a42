/*
 * Wires the main window to the online logger list and the tray icon. The constructor makes the
 * tray icon, routes its menu, the two actions and the OnlineWatch signals, and records the reading
 * mode so followListMode can spot a switch. createOnlineList makes the list only when first needed
 * and keeps it in list_, so every handler that forwards to the list checks it first. The list
 * reads its options from the host's settings on each request and hands loggers back through
 * takeLoggerFromList, which raises the window and picks a tab by display mode.
 */
#include "app/online_list_link.h"

#include "app/evidence_status.h"
#include "app/logger_list_window.h"
#include "app/main_tabs.h"
#include "app/qt_strings.h"
#include "app/reader_binding.h"
#include "app/summary_tab.h"
#include "app/tray_icon.h"
#include "app/window_environment.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "desk/online_watch.h"

#include <QAction>

#include <algorithm>

namespace fw::app {

OnlineListLink::OnlineListLink(OnlineListHost& host, const MainWindowEnvironment& env,
                               const OnlineListParts& parts, const QString& productName,
                               QObject* parent)
    : QObject(parent), host_(host), env_(env), parts_(parts), productName_(productName) {
    // The icon is parented to the link, so Qt deletes it with the link; from here on tray_ is
    // never null.
    tray_ = new TrayIcon(productName_, this);
    tray_->onShow = [this] { restoreFromTray(); };
    tray_->onExit = [this] { host_.listExit(); };
    tray_->onDownloadAll = [this] {
        if (list_) list_->downloadAll();
    };
    connect(parts_.minimiseToTray, &QAction::triggered, this, &OnlineListLink::minimiseToTray);
    connect(parts_.openList, &QAction::triggered, this, &OnlineListLink::openOnlineList);
    desk::OnlineWatch* online = parts_.online;
    connect(online, &desk::OnlineWatch::insertSettingsNeeded, parts_.reader,
            &ReaderBinding::loadInsertSettings);
    connect(online, &desk::OnlineWatch::saveRequested, this, [this] { host_.listSave(); });
    connect(online, &desk::OnlineWatch::listFileSaved, this, [this] {
        if (list_) list_->fileSaved();
    });
    connect(online, &desk::OnlineWatch::nextLoggerDue, this, [this] {
        if (list_) list_->processNext();
    });
    // The stored mode seeds the last mode seen, so an online mode already set at start-up does not
    // count as a switch in followListMode.
    listModeSeen_ = readIniInteger(settings::reader::ModeSettings, host_.listSettings(), 0);
}

OnlineListLink::~OnlineListLink() = default;

LoggerListWindow* OnlineListLink::createOnlineList() {
    // The list is made once; later calls return the same list, which stays on the one reader
    // engine.
    if (list_) return list_.get();
    LoggerListEnvironment env;
    env.engine = parts_.engine;
    env.io = parts_.io;
    env.tray = tray_;
    env.options = [this] {
        LoggerListOptions o;
        IniFile* ini = host_.listSettings();
        o.readerType = readIniInteger(settings::reader::LoggerType, ini, 0);
        // The poll period defaults to 100 and is clamped to 0..65535, so a stored 70000 gives
        // 65535 and a stored -5 gives 0.
        o.pollSeconds =
            std::clamp(readIniInteger(settings::reader::PollBusPeriod, ini, 100), 0, 65535);
        o.autoDownload = readIniBool(settings::reader::AutomaticDownload, ini, false);
        // The download period in hours defaults to 0 and is clamped to 0..255.
        o.downloadHours =
            std::clamp(readIniInteger(settings::reader::AutomaticDownloadPeriod, ini, 0), 0, 255);
        o.delayRules = onlineDelayRules(ini);
        return o;
    };
    env.handOver = [this](const std::string& reg, ListDisplayMode mode) {
        takeLoggerFromList(reg, mode);
    };
    env.loadFile = [this] { host_.listLoadFile(); };
    env.quit = [this] { host_.listExit(); };
    env.beep = env_.beep;
    env.message = [this](QMessageBox::Icon icon, const QString& text,
                         QMessageBox::StandardButtons buttons) {
        return host_.askList(icon, text, buttons);
    };
    // Each calibration table written goes into the audit trail, with the reason when the
    // settings ask for one (not given: nothing is written).
    env.calibrationTrail = [this]() -> std::optional<CalibrationRecorder> {
        EvidenceStatus* evidence = parts_.evidence;
        const std::optional<std::string> reason = evidence->askReason(host_.listSettings());
        if (!reason) return std::nullopt;
        // The reason is asked for once, when the recorder is requested, and captured by value, so
        // every slot change recorded through this recorder carries that same reason.
        return
            [evidence, reason = *reason](const std::string& reg, const CalibrationSlotChange& c) {
                evidence->recordCalibration(reg, c, reason);
            };
    };
    list_ = std::make_unique<LoggerListWindow>(std::move(env));
    // OnlineWatch is told that the list is open only after list_ holds it.
    parts_.online->setListOpen(true);
    return list_.get();
}

void OnlineListLink::showOnlineList(bool stayOnTop) {
    LoggerListWindow* list = createOnlineList();
    // On a shown window, setWindowFlag hides it, so show() and raise() follow. The flag is set on
    // every call, so a later call can also turn stay-on-top off.
    list->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    list->show();
    list->raise();
}

void OnlineListLink::openOnlineList() {
    // Any non-zero List view setting means stay on top. showOnlineList always leaves list_ set, so
    // activateWindow has a list to act on.
    showOnlineList(readIniInteger(settings::reader::ListSettings, host_.listSettings(), 0) != 0);
    list_->activateWindow();
}

void OnlineListLink::followListMode() {
    const int mode = readIniInteger(settings::reader::ModeSettings, host_.listSettings(), 0);
    // The list opens only on a change from 0 to non-zero. With 0 seen and 1 stored, it opens. With
    // 1 seen and 1 stored, nothing happens. If the mode goes back to 0 and then to 1, it opens
    // again on that second switch.
    if (mode != 0 && listModeSeen_ == 0) openOnlineList();
    listModeSeen_ = mode;
}

void OnlineListLink::minimiseToTray() {
    parts_.window->hide();
    if (list_) list_->hide();
    tray_->setVisible(true);
    tray_->setBalloonTitle(productName_);
    tray_->setBalloonText(tx("Waiting", "RSTrayWaiting"));
    tray_->showBalloon();
}

void OnlineListLink::restoreFromTray() {
    // The icon stays while the list watches: its alarms go on arriving there.
    if (!list_ || !list_->watching()) tray_->setVisible(false);
    parts_.window->show();
    parts_.window->raise();
    if (list_) list_->show();
}

void OnlineListLink::takeLoggerFromList(const std::string& registration, ListDisplayMode mode) {
    // An automatic-download hand-over runs in the background: the window is not raised and
    // handOverDone is not called for it.
    if (mode != ListDisplayMode::AutoDownload) {
        parts_.window->show();
        parts_.window->raise();
        parts_.window->activateWindow();
    }
    // The mode crosses over by its integer value, so ListDisplayMode and desk::ListHandOver must
    // list their modes in the same order.
    parts_.online->handOver(registration, desk::ListHandOver(int(mode)));
    const MainTabs::Pages& page = parts_.tabs->pages();
    // Reprogram shows the settings page and Details shows the details page; every other mode
    // leaves the current tab as it is.
    if (mode == ListDisplayMode::Reprogram) parts_.tabs->setCurrentWidget(page.settings);
    if (mode == ListDisplayMode::Details) parts_.tabs->setCurrentWidget(page.details);
    if (mode != ListDisplayMode::AutoDownload && list_) list_->handOverDone();
}

void OnlineListLink::shutDown() {
    if (list_) {
        // The list is stopped before it is closed, and the tray icon is hidden last.
        list_->shutDown();
        list_->close();
    }
    tray_->setVisible(false);
}

} // namespace fw::app
