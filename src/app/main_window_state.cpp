// The main window's modes: tabs, the action-state table, the status line, the LED, the
// options it reads, activation and exit.
#include "app/action_panel.h"
#include "app/app_globals.h"
#include "app/device_io_runner.h"
#include "app/log_graph_panel.h"
#include "app/logger_list_window.h"
#include "app/main_window.h"
#include "app/offset_panel.h"
#include "app/options_dialog.h"
#include "app/qt_strings.h"
#include "app/status_line.h"
#include "app/summary_tab.h"
#include "app/tray_icon.h"
#include "core/data_folders.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "thermochron/status_decoding.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextEdit>

namespace fw::app {

namespace {

void setAction(QAction* action, const QString& caption, bool enabled) {
    action->setText(caption);
    action->setEnabled(enabled);
}

} // namespace

// --- Options ----------------------------------------------------------------------------

int MainWindow::optPort() const {
    if (env_.demo || env_.network) return 0;
    return readIniInteger("FormControl", "ThePort", ini(), 0);
}

int MainWindow::optAutoSave() const {
    return readIniInteger("FormControl", "OptAutoSave", ini(), 1);
}

int MainWindow::optLoggerType() const {
    return readIniInteger("FormControl", "LoggerType", ini(), 0);
}

int MainWindow::optModeSettings() const {
    return readIniInteger("FormControl", "ModeSettings", ini(), 0);
}

bool MainWindow::optFlag(const char* key, bool fallback) const {
    return readIniBool("FormControl", key, ini(), fallback);
}

QString MainWindow::saveLocation() const {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString location = QString::fromStdString(readIniString("FormControl", "Location", ini(), ""));
    if (location.isEmpty()) return documents;
    // "[MyDocuments]Frostwick" and "[MyDocuments]\Frostwick" both name a folder inside it.
    return QString::fromStdString(
        expandMyDocuments(location.toStdString(), documents.toStdString()));
}

bool MainWindow::openOptions() {
    const std::function<void()>& open =
        env_.showOptions ? env_.showOptions : mainWindowOptionsOpener();
    if (!open) return false;
    open();
    if (OptionsDialog* options = optionsForm())
        connect(options, &OptionsDialog::closed, this, &MainWindow::optionsClosed,
                Qt::UniqueConnection);
    return true;
}

void MainWindow::optionsClosed() {
    if (laterIfDeviceBusy([this] { optionsClosed(); })) return;
    if (IniFile* settings = ini()) session_->options().load(*settings);
    showTabs();
    if (session_->displayLog) logGraph_->redrawTabCharts(session_->results(), session_->options());
}

// --- Tabs and actions ---------------------------------------------------------------------

void MainWindow::showTabs() {
    const desk::ResultsSession& s = *session_;
    const ThermochronOptions& o = s.options();
    auto show = [this](QWidget* tab, bool visible) { showTab(tab, visible); };
    show(summaryTab_, s.displayLog);
    show(detailsTab_, s.devicePresent);
    show(tcSettingsTab_, optFlag("ShowSettings", true) && s.displayConfig && optLoggerType() == 0);
    show(ltSettingsTab_, false);
    show(logTab_, s.displayLog);
    show(actionsTab_, s.displayLog);
    show(histogramTab_, o.showHistogram && s.displayLog);
    show(alarmTab_, o.showAlarms && s.displayLog);
    show(tcCalibration_, false);
    show(tabHome_, true);
    show(tabBlog_, true);
}

void MainWindow::showTab(QWidget* tab, bool visible) {
    const int index = tabControl_->indexOf(tab);
    if (tabControl_->isTabVisible(index) != visible) tabControl_->setTabVisible(index, visible);
}

void MainWindow::refreshActionStates(bool present, bool running, bool savedFile,
                                     int missionSamples) {
    doStart_->setEnabled(false);
    doEnd_->setEnabled(false);
    if (!present) {
        const QString none = tx("No device", "RSNoDevice");
        setAction(doStart_, none, false);
        setAction(doEnd_, none, false);
        setAction(doReprogram_, none, false);
        setAction(doRead_, none, false);
        setAction(doLoad_, tx("Load", "RSLoad"), true);
        return;
    }
    if (savedFile) {
        const QString saved = tx("Saved file", "RSSavedFile");
        setAction(doStart_, saved, false);
        setAction(doEnd_, saved, false);
        setAction(doReprogram_, saved, false);
        setAction(doLoad_, tx("Load", "RSLoad"), true);
        return;
    }
    if (running) {
        setAction(doStart_, tx("Already running", "RSAlreadyRunning"), false);
        setAction(doEnd_, tx("End", "RSEndCaption"), true);
    } else {
        setAction(doStart_, tx("Start", "RSStartCaption"), true);
        setAction(doEnd_, tx("Not running", "RSNotRunning"), false);
    }
    setAction(doReprogram_, tx("Reprogram", "RSReprogram"), true);
    setAction(doLoad_, tx("Remove device to load", "RSRemoveDeviceToLoad"), false);
    if (optFlag("DisableStart", false)) {
        const QString disabled = tx("Disabled", "RSDisabled");
        setAction(doStart_, disabled, false);
        setAction(doEnd_, disabled, false);
    }
    mission_->refreshStartCaption();
    if (missionSamples <= 0)
        setAction(doRead_, tx("No readings", "RSNoReadings"), false);
    else
        setAction(doRead_, tx("Read", "RSRead"), true);
}

void MainWindow::refreshConnectedActions() {
    if (session_->readingFile) return;
    // From the image as last read: a clock read after a stop changes the mission flag too.
    const DecodedStatus st = summarizeStatus(images());
    refreshActionStates(true, st.missionRunning, false, st.missionCount);
    restartLabel_->setVisible(doEnd_->isEnabled());
}

void MainWindow::noDeviceState() {
    const QString none = tx("No device connected", "RSNoDeviceConnected");
    detailsTxt_->setPlainText(none);
    resultsTxt_->setPlainText(none);
    record_->clearStatus();
    doRead_->setEnabled(false);
    doStart_->setEnabled(false);
    doLoad_->setEnabled(true);
    // Nothing on screen to save.
    doSave_->setEnabled(false);
    saveAs_->setEnabled(false);
    refreshActionStates(false, false, false, 0);
    session_->displayLog = false;
    tabControl_->setCurrentWidget(tabHome_);
    showTabs();
    mission_->closeOffsetPanel();
    mission_->showOffsetButton();
    mission_->updateSettingsEnabled();
}

void MainWindow::setStatusPanel(const QString& text) {
    status_->setText(text);
}

void MainWindow::setLed(bool busy) {
    actionPanel_->setLed(busy);
}

void MainWindow::setDisplayBasedOnType() {
    if (laterIfDeviceBusy([this] { setDisplayBasedOnType(); })) return;
    // Options saved in the options window take effect from here on.
    if (IniFile* settings = ini()) session_->options().load(*settings);
    loadInsertSettings();
    followListMode();
    if (optLoggerType() == 0 && optPort() != -1) connectReader();
    showTab(tcCalibration_, false);
}

void MainWindow::enableSettings(bool enabled) {
    mission_->enableSettings(enabled);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Every activation starts a stopped engine again (after "Reader not found.").
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isLoading_)
        setDisplayBasedOnType();
}

void MainWindow::doDiagnosticsExecute() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize s = screen ? screen->size() : QSize();
    const int screenDpi = screen ? int(screen->logicalDotsPerInch()) : 0;
    const QString text = QString("Screen Width: %1\nScreen Height: %2\nForm Width: %3\n"
                                 "Form Height: %4\nScreen pixels/Inch: %5\nForm Pixels/Inch: %6")
                             .arg(s.width())
                             .arg(s.height())
                             .arg(width())
                             .arg(height())
                             .arg(screenDpi)
                             .arg(logicalDpiY());
    ask(QMessageBox::Question, text, QMessageBox::Ok);
}

void MainWindow::doExitExecute() {
    if (ask(QMessageBox::Warning, tx("Are you sure you want to exit?", "RSExitCheck"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    exiting_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // In the middle of a device call: a download stops at its next page, and the window
    // closes once the engine is out of its work.
    if (io_->busy()) {
        event->ignore();
        engine_->cancelDownload();
        io_->defer([this] { close(); });
        return;
    }
    // The save check runs before the program ends, whichever way the window was closed.
    files_->checkSave();
    engine_->stopCommunicating(true);
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        if (onlineList_) {
            onlineList_->shutDown();
            onlineList_->close();
        }
        tray_->setVisible(false);
        emit closed();
    }
}

QMessageBox::StandardButton MainWindow::ask(QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
    if (env_.dialogs.message) return env_.dialogs.message(icon, text, buttons);
    QMessageBox box(icon, productName_, text, buttons, this);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace fw::app
