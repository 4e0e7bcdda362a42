#pragma once
// MainWindow: the main window. It owns the reader engine, the results session and the insert
// flow (src/desk) and binds their signals to its tabs (DetailsTab, SettingsTab, LogTab,
// ActionsTab, HomeTab) and the readings table; it applies desk::decideTabs and
// desk::decideActionStates (src/desk/action_states.h) to its tabs and main actions.
//
// The window is split by responsibility:
//   main_window.cpp        creation: tabs bound to the window, the main actions connected
//   main_actions.h         the main actions and the File, Logger and Tools menus
//   main_window_state.cpp  modes, action states and tabs applied, status line, LED, exit
//   main_window_comm_log.cpp  Help > "Save communication log..."
//   main_window_hosts.h    the window's answers to the classes below (MainWindow::Hosts)
//
// What it binds besides: RecordView (the results session's signals, the details and status
// panes, the readings table, the graph, the time analysis and the Multigraph window),
// ResultsFileActions (reload, save, the save check, drops, the command
// line), MissionActions (the Settings tab, Start, bulk programming, the offset, over
// desk::MissionProgrammer), desk::UpdateCheck, desk::OnlineWatch (the online list's
// hand-overs), ReportOutputs (the printed report, the workbook and the document),
// ReadingsTableActions (the Log tab's table and the text export), ResultsDatabaseLink,
// MailLink, ResultsFileNaming, EscortReader and HelpMenu; each asks the window through its host
// interface, which MainWindow::Hosts implements. ReaderBinding binds the insert flow to the
// controls (the port, the device watch, the Home tab's automatic actions), OnlineListLink the
// online logger list and the tray icon, MainTabs shows and hides the tabs (desk::decideTabs);
// ActionPanel holds the main actions' buttons and the LED, StatusLine the status text and the
// download's progress; the details and status panes show their documents by showDocument
// (pane_document.h).
//
// Every message box and file dialog goes through MainWindowDialogs, so tests answer them.

#include "analysis/graph_data.h"
#include "app/escort_reader.h"
#include "app/help_menu.h"
#include "app/mail_link.h"
#include "app/main_tabs.h"
#include "app/mission_actions.h"
#include "app/online_list_link.h"
#include "app/reader_binding.h"
#include "app/readings_table_actions.h"
#include "app/record_view.h"
#include "app/report_outputs.h"
#include "app/results_database_link.h"
#include "app/results_file_actions.h"
#include "app/results_file_naming.h"
#include "app/window_environment.h"
#include "core/file_naming.h"
#include "core/settings_areas.h"
#include "core/settings_keys.h"
#include "desk/insert_flow.h"
#include "desk/results_session.h"
#include "escort/escort_session.h"
#include "reader/mission_writer.h"
#include "reader/reader_engine.h"
#include "report/report_source.h"
#include "thermochron/results_file.h"

#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTextEdit;
class QTimer;
class QWidget;

namespace fw {
class IniFile;
}
namespace fw::sim {
class SimNetwork;
} // namespace fw::sim
namespace fw::test {
struct MainWindowPeer;
}
namespace fw::desk {
class UpdateCheck;
class OnlineWatch;
} // namespace fw::desk

namespace fw::app {

class ReadingsTableModel;
class LogGraphPanel;
class SummaryTab;
class DemoReaderPanel;
class DeviceIoRunner;
class FileListWidget;
class HarvexListWindow;
class ActionPanel;
class ClosingWrites;
class MainActions;
class StatusLine;

// What "Options" of the main window runs when its environment names nothing (set by start-up
// once the options window exists).
std::function<void()>& mainWindowOptionsOpener();

class MainWindow : public QMainWindow, private ReaderHost, private OnlineListHost {
    Q_OBJECT
public:
    explicit MainWindow(const QString& productName, QWidget* parent = nullptr);
    MainWindow(const QString& productName, MainWindowEnvironment environment,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The user settings file was created in this run: offer the save-location choice once the
    // splash is gone.
    bool firstRun() const { return firstRun_; }
    void setFirstRun(bool on) { firstRun_ = on; }
    // The language of the run (0 English, 1 built-in, 2 French, ...).
    int languageId() const { return currentLanguageId_; }

    // --- State ----------------------------------------------------------------------------
    // The logger on the reader and what is done by itself when one is put on or taken off
    // (deviceMode, deviceCurrent, justProgrammed, the removal timer, the insert rule).
    desk::InsertFlow& insertFlow() { return *insert_; }

    desk::ResultsSession& session() { return *session_; }
    ReaderEngine& reader() { return *engine_; }
    ThermochronImages& images() { return engine_->images; }
    ReadingsTableModel& readingsModel() { return *logModel_; }
    // The simulated network of a demo run (null otherwise).
    sim::SimNetwork* simNetwork() const { return network_.get(); }

    // --- Options the window reads ----------------------------------------------------------
    // As the settings file holds them now (read on each call: the options window, the online
    // list and the hosts' callers change them while the window runs); a demonstration's port
    // is always 0.
    WindowOptions windowOptions() const;
    QString saveLocation() const; // Location with "[MyDocuments]" replaced

    // --- Controller -----------------------------------------------------------------------
    // The tabs as the mode and the options say (desk::decideTabs).
    void showTabs();
    // The action-state table (desk::decideActionStates) applied to the actions.
    void refreshActionStates(bool present, bool running, bool savedFile, int missionSamples);
    void refreshConnectedActions() override; // from the image's mission flag and counter
    void noDeviceState();
    void setStatusPanel(const QString& text);
    // Escort loggers through their library: the live read on the options' serial port.
    void readEscort() { escort_->readLive(); }
    void setLed(bool busy);
    void setDisplayBasedOnType();
    // "Options": the options window shown, watched until it is put away; false when this run
    // has none.
    bool openOptions();
    // The options window was put away: the options it saved are in force, and the tabs and
    // the Histogram and Alarms charts follow them at once.
    void optionsClosed();

    // --- Results files: reload, save, the save check, drops, the command line -------------
    ResultsFileActions& files() { return *files_; }
    // The port the window downloads through, as seals name it.
    std::string evidencePort() const;

    // --- Log tab's readings table and the text export ----------------------------------------
    ReadingsTableActions& readingsActions() { return *readings_; }

    // --- The results on screen, mission programming, the outputs, database and e-mail --------
    RecordView& record() { return *record_; }
    MissionActions& mission() { return *mission_; }
    ReportOutputs& outputs() { return *outputs_; }
    ResultsDatabaseLink& database() { return *database_; }
    MailLink& mail() { return *mail_; }

    // --- Reader: the insert flow bound to the controls, the port and the device watch -------
    ReaderBinding& readerBinding() { return *reader_; }
    void showDiagnostics();
    // The thread the adapter's calls run on.
    DeviceIoRunner& deviceIo() { return *io_; }

    // --- Help menu (main_window_help.cpp) ---------------------------------------------------
    // The manual at a topic (help_window.h); the topic of the tab on show.
    void showHelp(int topic);
    int activeTabHelpTopic() const;
    void showRevisionHistory();

    // --- Home tab's file list -------------------------------------------------------------
    FileListWidget* fileList() const { return fileList_; }
    void refreshFileList();

    // --- Language and saved controls (main_window_language.cpp) ------------------------------
    // Makes `number` the language of the run (once, at creation; see fw::app::setLanguage).
    void setLanguage(int number);
    // Saves a settings control of the window (section FormControl); nothing while loading.
    void saveToIni(QWidget* sender);

    // --- Help > "Save communication log..." (main_window_comm_log.cpp) ---------------------
    // Asks for a file name (save dialog) and writes the communication log kept in memory to
    // it; a failure is told, a success shown on the status line.
    void saveCommunicationLog();

    // --- Online logger list and tray icon ---------------------------------------------------
    OnlineListLink& onlineLink() { return *onlineLink_; }

signals:
    // The window has accepted its close: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Tests reach the controls through their peer; nothing else does.
    friend struct test::MainWindowPeer;

    // --- Window state -----------------------------------------------------------------------
    QString productName_; // product title from Global/ProductName
    bool firstRun_ = false;
    bool isLoading_ = true; // controls are being loaded: their changes are not saved
    bool changesEnabled_ = false;
    int currentLanguageId_ = 0;

    // --- Controls (objectName = component name) -------------------------------------------
    MainTabs* tabControl_ = nullptr;       // the tab control and its pages (MainTabs::Pages)
    std::unique_ptr<MainActions> actions_; // the main actions and menus (main_actions.h)

    QTextEdit* detailsTxt_ = nullptr;
    QTextEdit* resultsTxt_ = nullptr;
    QTableView* readingsTable_ = nullptr;
    SummaryTab* summaryTab_ = nullptr;  // the verdict, excursions and rules
    LogGraphPanel* logGraph_ = nullptr; // the Log tab's graph, the Histogram and Alarms charts
    QLineEdit* fileLocation_ = nullptr;
    QCheckBox* autoexportTxtChk_ = nullptr;
    QCheckBox* autoexportExcelChk_ = nullptr;
    QCheckBox* useExistingWorkbookChk_ = nullptr;
    QCheckBox* useOutlook_ = nullptr;
    QCheckBox* chkAltLines_ = nullptr;
    QCheckBox* autoDownload_ = nullptr;
    QCheckBox* autoStopLogging_ = nullptr;
    QCheckBox* autoExportToMultigraph_ = nullptr;
    QCheckBox* autoStart_ = nullptr;
    QWidget* pnlInstructions_ = nullptr;
    QStackedWidget* instructionPages_ = nullptr;
    QWidget* readerPresent_ = nullptr;
    QWidget* readerAbsent_ = nullptr;
    QWidget* pnlUpdate_ = nullptr;
    QPushButton* btnUpgrade_ = nullptr;
    QWidget* fileListHost_ = nullptr;    // the saved-results file list goes here
    StatusLine* status_ = nullptr;       // the status text, the download's progress and Cancel
    ActionPanel* actionPanel_ = nullptr; // the main actions' buttons and the LED
    QLabel* restartLabel_ = nullptr;     // "To restart, press End first." (Settings tab)
    QTimer* shutdownTimer_ = nullptr;
    DemoReaderPanel* demoPanel_ = nullptr;
    HelpMenu* help_ = nullptr; // the Help menu (help_menu.h)
    void showPlugInHint();
    // The update check: a newer version shows the "Update available" button, and when the
    // user asked the answer is on the status line (main_window_help.cpp).
    desk::UpdateCheck* updates_ = nullptr;
    void bindUpdateCheck();

    void build();
    QWidget* buildDetailsTab();
    // The Settings tab's mission, bulk programming, the offset (mission_actions.h).
    MissionActions* mission_ = nullptr;
    // The window's answers to the classes it binds (main_window_hosts.h).
    class Hosts;
    std::unique_ptr<Hosts> hosts_;
    QWidget* buildLogTab();
    QWidget* buildActionsTab();
    // The printed report and the spreadsheet and word-processor files (report_outputs.h).
    ReportOutputs* outputs_ = nullptr;
    ReadingsTableActions* readings_ = nullptr; // the Log tab's table and the text export
    QWidget* buildHomeTab();
    void bindActions();
    void buildHelpMenu();
    void applyLanguageOption();
    void loadFormFields();
    void bindReader();
    void placeFileList();
    // What the reader binding asks the window.
    IniFile* readerSettings() const override { return ini(); }
    int readerPort() const override { return windowOptions().port; }
    int readerLoggerType() const override { return windowOptions().loggerType; }
    bool bulkProgramming() const override { return mission_->bulkProgramming(); }
    QMessageBox::StandardButton askReader(QMessageBox::Icon icon, const QString& text,
                                          QMessageBox::StandardButtons buttons) override {
        return ask(icon, text, buttons);
    }
    void readerStatus(const QString& text) override { setStatusPanel(text); }
    // While a device call is in flight (the window serving its events in the middle of the
    // engine's work): queues `again` for when it is over and returns true.
    bool laterIfDeviceBusy(std::function<void()> again);

    // The results on screen: details and status panes, the table, the graph (record_view.h).
    RecordView* record_ = nullptr;

    void quitProgram();

    QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons);
    void tell(QMessageBox::Icon icon, const QString& text) { ask(icon, text, QMessageBox::Ok); }
    // Input box (title, prompt, proposal): the text entered, nullopt when cancelled.
    std::optional<QString> askText(const QString& title, const QString& prompt,
                                   const QString& proposal, bool password = false);
    // File naming of new results files (results_file_naming.h).
    std::unique_ptr<ResultsFileNaming> naming_;
    std::string namingDescription() const; // the first description slot's value
    IniFile* ini() const;

    MainWindowEnvironment env_;
    std::unique_ptr<DeviceIoRunner> io_; // outlives the engine: its links close through it
    std::shared_ptr<EngineTimers> timers_;
    std::shared_ptr<onewire::PortProvider> provider_;
    std::shared_ptr<sim::SimNetwork> network_;
    std::unique_ptr<ReaderEngine> engine_;
    std::unique_ptr<desk::ResultsSession> session_;
    class EvidenceStatus* evidence_ = nullptr; // seals, the audit trail, the seal status line
    class TimeBasisView* timeBasis_ = nullptr; // the clock times are shown on (View menu)
    std::unique_ptr<desk::InsertFlow> insert_; // bound to the engine and the session
    // The insert flow bound to the controls (after insert_: it goes first).
    std::unique_ptr<ReaderBinding> reader_;
    ResultsFileActions* files_ = nullptr; // reload, save, the save check (results_file_actions.h)
    ReadingsTableModel* logModel_ = nullptr;
    // The Escort library (opened at the first Escort operation).
    std::unique_ptr<EscortReader> escort_;
    // What an Escort logger read through its library shows (main_window_escort.cpp).
    void showEscortReadings(const QString& details,
                            const std::vector<std::vector<std::string>>& rows, GraphData graph);
    FileListWidget* fileList_ = nullptr;
    bool exiting_ = false;
    // The close waits for the files and database records asked for (closing_writes.h).
    ClosingWrites* closingWrites_ = nullptr;

    // --- Results database (results_database_link.h) ------------------------------------------
    ResultsDatabaseLink* database_ = nullptr;
    // The collector's download window (main_window_harvex.cpp).
    void openHarvexList();
    HarvexListWindow* harvexList_ = nullptr;
    bool harvexTookReaderPort_ = false; // the reader stopped while the collector has its port

    // --- E-mail (mail_link.h) -------------------------------------------------------------------
    MailLink* mail_ = nullptr;

    // --- Online logger list and tray icon (online_list_link.h) ---------------------------------
    // The list's hand-overs and its automatic cycle's save and next logger.
    desk::OnlineWatch* online_ = nullptr;
    std::unique_ptr<OnlineListLink> onlineLink_; // goes before the engine and the flow
    IniFile* listSettings() const override { return ini(); }
    void listLoadFile() override { files_->load(); }
    void listExit() override { quitProgram(); }
    void listSave() override { files_->saveDownload(); }
    QMessageBox::StandardButton askList(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons) override {
        return ask(icon, text, buttons);
    }

public:
    // "Show analysis report": the time analysis's description and results (lines end in CR).
    void showAnalysisReport(const QString& description, const QString& comments);
};

} // namespace fw::app
