// The main window's modes: the tabs and the action-state table as desk::decideTabs and
// desk::decideActionStates say, the window's own steps on the insert flow's signals (the rest
// is ReaderBinding's), the status line, the LED, the options it reads, activation and exit.
#include "app/action_panel.h"
#include "app/app_globals.h"
#include "app/closing_writes.h"
#include "app/device_io_runner.h"
#include "app/log_graph_panel.h"
#include "app/main_actions.h"
#include "app/main_tabs.h"
#include "app/main_window.h"
#include "app/offset_panel.h"
#include "app/options_dialog.h"
#include "app/qt_strings.h"
#include "app/status_line.h"
#include "app/summary_tab.h"
#include "core/data_folders.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"
#include "desk/mail_service.h"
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
#include <QTimer>

namespace fw::app {

// --- Options ----------------------------------------------------------------------------

WindowOptions MainWindow::windowOptions() const {
    WindowOptions options = WindowOptions::load(ini());
    if (env_.demo || env_.network) options.port = 0;
    return options;
}

QString MainWindow::saveLocation() const {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString location = QString::fromStdString(windowOptions().location);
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
    const WindowOptions options = windowOptions();
    tabControl_->showTabs(
        desk::decideTabs(*session_, options.showSettings && options.thermochronReader()));
}

void MainWindow::refreshActionStates(bool present, bool running, bool savedFile,
                                     int missionSamples) {
    const desk::ActionStates s = desk::decideActionStates(
        {present, running, savedFile, missionSamples, windowOptions().disableStart});
    actions_->apply(s);
    if (s.loggerCaptions) mission_->refreshStartCaption();
}

void MainWindow::refreshConnectedActions() {
    if (session_->readingFile) return;
    // From the image as last read: a clock read after a stop changes the mission flag too.
    const DecodedStatus st = summarizeStatus(images());
    refreshActionStates(true, st.missionRunning, false, st.missionCount);
    restartLabel_->setVisible(actions_->end->isEnabled());
}

void MainWindow::noDeviceState() {
    const QString none = tx("No device connected", "RSNoDeviceConnected");
    detailsTxt_->setPlainText(none);
    resultsTxt_->setPlainText(none);
    record_->clearStatus();
    actions_->noDevice();
    refreshActionStates(false, false, false, 0);
    session_->displayLog = false;
    tabControl_->setCurrentWidget(tabControl_->pages().home);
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

void MainWindow::bindReader() {
    using desk::InsertFlow;
    const InsertFlow* f = insert_.get();
    connect(f, &InsertFlow::tabsChanged, this, [this] { showTabs(); });
    connect(f, &InsertFlow::actionsChanged, this,
            [this] { refreshActionStates(true, false, false, 0); });
    connect(f, &InsertFlow::readerEmptied, this, [this] { noDeviceState(); });
    connect(f, &InsertFlow::detailsRequested, this, [this] { record_->showDetails(); });
    connect(f, &InsertFlow::readFailed, this,
            [this](const desk::ReadErrorDetails& d) { record_->showReadError(d); });
    reader_->bind({tabControl_, actions_->read, actions_->start, actions_->end, restartLabel_,
                   status_, actionPanel_, instructionPages_, readerPresent_, readerAbsent_,
                   autoDownload_, autoStopLogging_, autoExportToMultigraph_, autoStart_});
    if (env_.startReader && !reader_->disabledAtStart())
        QTimer::singleShot(0, this, [this] { setDisplayBasedOnType(); });
}

bool MainWindow::laterIfDeviceBusy(std::function<void()> again) {
    if (!io_->busy()) return false;
    io_->defer(std::move(again));
    return true;
}

void MainWindow::setDisplayBasedOnType() {
    if (laterIfDeviceBusy([this] { setDisplayBasedOnType(); })) return;
    // Options saved in the options window take effect from here on.
    if (IniFile* settings = ini()) session_->options().load(*settings);
    reader_->loadInsertSettings();
    onlineLink_->followListMode();
    if (const WindowOptions options = windowOptions();
        options.thermochronReader() && options.port != -1)
        reader_->connectReader();
    tabControl_->showTab(tabControl_->pages().calibration, false);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Every activation starts a stopped engine again (after "Reader not found.").
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isLoading_)
        setDisplayBasedOnType();
}

void MainWindow::showDiagnostics() {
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

void MainWindow::quitProgram() {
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
    if (!closingWrites_->closing()) {
        files_->checkSave();
        engine_->stopCommunicating(true);
        mail_->service().cancelAll();     // a mail being sent is not waited for
        status_->showReportCancel(false); // a report being prepared is dropped
    }
    // The files and database records asked for are written first, the window waiting for them.
    if (closingWrites_->holdClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        onlineLink_->shutDown();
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
