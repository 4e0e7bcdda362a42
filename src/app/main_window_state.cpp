// The main window's modes: tabs, the action-state table, the status line, the LED, the
// options it reads, activation and exit.
#include "app/app_globals.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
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
    return ReadIniInteger("FormControl", "ThePort", ini(), 0);
}

int MainWindow::optAutoSave() const {
    return ReadIniInteger("FormControl", "OptAutoSave", ini(), 1);
}

int MainWindow::optLoggerType() const {
    return ReadIniInteger("FormControl", "LoggerType", ini(), 0);
}

int MainWindow::optModeSettings() const {
    return ReadIniInteger("FormControl", "ModeSettings", ini(), 0);
}

bool MainWindow::optFlag(const char* key, bool fallback) const {
    return ReadIniBool("FormControl", key, ini(), fallback);
}

QString MainWindow::saveLocation() const {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString location = QString::fromStdString(ReadIniString("FormControl", "Location", ini(), ""));
    if (location.isEmpty()) return documents;
    // "[MyDocuments]Frostwick" and "[MyDocuments]\Frostwick" both name a folder inside it.
    return QString::fromStdString(
        expandMyDocuments(location.toStdString(), documents.toStdString()));
}

// --- Tabs and actions ---------------------------------------------------------------------

void MainWindow::ShowTabs() {
    const ResultsSession& s = *session_;
    const ThermochronOptions& o = s.options();
    auto show = [this](QWidget* tab, bool visible) {
        TabControl->setTabVisible(TabControl->indexOf(tab), visible);
    };
    show(DetailsTab, s.DevicePresent);
    show(TCSettingsTab, optFlag("ShowSettings", true) && s.DisplayConfig && optLoggerType() == 0);
    show(LTSettingsTab, false);
    show(LogTab, s.DisplayLog);
    show(ActionsTab, s.DisplayLog);
    show(HistogramTab, o.showHistogram && s.DisplayLog);
    show(AlarmTab, o.showAlarms && s.DisplayLog);
    show(TC_Calibration, false);
    show(TabHome, true);
    show(TabBlog, true);
}

void MainWindow::RefreshActionStates(bool present, bool running, bool savedFile, int missionSamples) {
    DoStart->setEnabled(false);
    DoEnd->setEnabled(false);
    if (!present) {
        const QString none = tx("No device", "RSNoDevice");
        setAction(DoStart, none, false);
        setAction(DoEnd, none, false);
        setAction(DoReprogram, none, false);
        setAction(DoRead, none, false);
        setAction(DoLoad, tx("Load", "RSLoad"), true);
        return;
    }
    if (savedFile) {
        const QString saved = tx("Saved file", "RSSavedFile");
        setAction(DoStart, saved, false);
        setAction(DoEnd, saved, false);
        setAction(DoReprogram, saved, false);
        setAction(DoLoad, tx("Load", "RSLoad"), true);
        return;
    }
    if (running) {
        setAction(DoStart, tx("Already running", "RSAlreadyRunning"), false);
        setAction(DoEnd, tx("End", "RSEndCaption"), true);
    } else {
        setAction(DoStart, tx("Start", "RSStartCaption"), true);
        setAction(DoEnd, tx("Not running", "RSNotRunning"), false);
    }
    setAction(DoReprogram, tx("Reprogram", "RSReprogram"), true);
    setAction(DoLoad, tx("Remove device to load", "RSRemoveDeviceToLoad"), false);
    if (optFlag("DisableStart", false)) {
        const QString disabled = tx("Disabled", "RSDisabled");
        setAction(DoStart, disabled, false);
        setAction(DoEnd, disabled, false);
    }
    if (missionSamples <= 0)
        setAction(DoRead, tx("No readings", "RSNoReadings"), false);
    else
        setAction(DoRead, tx("Read", "RSRead"), true);
}

void MainWindow::RefreshConnectedActions() {
    if (session_->ReadingFile) return;
    // From the image as last read: a clock read after a stop changes the mission flag too.
    const DecodedStatus st = summarizeStatus(images());
    RefreshActionStates(true, st.missionRunning, false, st.missionCount);
    RestartLabel1->setVisible(DoEnd->isEnabled());
}

void MainWindow::NoDeviceState() {
    const QString none = tx("No device connected", "RSNoDeviceConnected");
    DetailsTxt->setPlainText(none);
    ResultsTxt->setPlainText(none);
    DoRead->setEnabled(false);
    DoStart->setEnabled(false);
    DoLoad->setEnabled(true);
    // Nothing on screen to save.
    DoSave->setEnabled(false);
    SaveAs1->setEnabled(false);
    RefreshActionStates(false, false, false, 0);
    session_->DisplayLog = false;
    TabControl->setCurrentWidget(TabHome);
    ShowTabs();
}

void MainWindow::SetStatusPanel(const QString& text) {
    StatusText->setText(tx("Status: ", "RSStatus") + text);
}

void MainWindow::SetLed(bool busy) {
    const char* colour = busy ? "#00ff00" : "#0000ff";
    Led->setStyleSheet(QString("background-color:%1; border:1px solid #202020; "
                               "border-radius:9px;")
                           .arg(colour));
    Led->setProperty("busy", busy);
}

void MainWindow::SetDisplayBasedOnType() {
    // Options saved in the options window take effect from here on.
    if (IniFile* settings = ini()) session_->options().load(*settings);
    loadInsertSettings();
    if (optLoggerType() == 0 && optPort() != -1) ConnectReader();
    TabControl->setTabVisible(TabControl->indexOf(TC_Calibration), false);
}

void MainWindow::EnableSettings(bool enabled) {
    SettingsPanel->setEnabled(enabled);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Every activation starts a stopped engine again (after "Reader not found.").
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !IsLoading)
        SetDisplayBasedOnType();
}

void MainWindow::DoDiagnosticsExecute() {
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

void MainWindow::DoExitExecute() {
    if (ask(QMessageBox::Warning, tx("Are you sure you want to exit?", "RSExitCheck"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    exiting_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The save check runs before the program ends, whichever way the window was closed.
    CheckSave();
    engine_->StopCommunicating(true);
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

QMessageBox::StandardButton MainWindow::ask(QMessageBox::Icon icon, const QString& text,
                                          QMessageBox::StandardButtons buttons) {
    if (env_.dialogs.message) return env_.dialogs.message(icon, text, buttons);
    QMessageBox box(icon, ProductName, text, buttons, this);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace fw::app
