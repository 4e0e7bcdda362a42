/*
 * Lets tests reach the main window's private controls and steps. The static functions run the
 * window's private database, mail and report steps. A MainWindowPeer object, made by ui(window),
 * binds one member to each control. The reference members follow the window's own fields, so a
 * pointer the window sets again later is seen through them. The plain pointer members are copied
 * once, when the peer is built. The peer holds references into the window, so it must not outlive
 * that window.
 */
#pragma once
// The main window's controls for tests: the window keeps them private, its peer hands them
// out by reference (ui(window).doRead).

#include "app/action_panel.h"
#include "app/demo_reader_panel.h"
#include "app/harvex_list_window.h"
#include "app/mail_dialog.h"
#include "app/main_actions.h"
#include "app/main_window.h"
#include "app/main_window_hosts.h"
#include "app/memory_usage_dialog.h"
#include "app/mission_settings_panel.h"
#include "app/multigraph_window.h"
#include "app/offset_panel.h"
#include "app/status_line.h"
#include "desk/database_service.h"
#include "desk/mail_service.h"
#include "desk/mission_programmer.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace fw::test {

struct MainWindowPeer {
    // The results database and e-mail (private steps of the window).
    static void openTheDatabase(app::MainWindow& w) { w.database().open(); }
    static void emailResults(app::MainWindow& w) { w.mail().emailResults(); }
    static void findCustomer(app::MainWindow& w, const QString& id) {
        w.database().findCustomer(id);
    }
    // Exports and report layouts asked of the report thread and not yet done.
    static int outputsPending(app::MainWindow& w) { return w.outputs().pending(); }
    // Serves the window's events until its database, mail and report threads and the
    // multigraph's file thread have answered all that was asked of them (and what those
    // answers asked in turn).
    static void settle(app::MainWindow& w) {
        // Idle means none of the four queues has a request pending. The multigraph is reached
        // through record() and dereferenced, so the window must have one before settle() is
        // called.
        const auto idle = [&w] {
            return w.database().service().pending() == 0 && w.mail().service().pending() == 0 &&
                   w.outputs().pending() == 0 && w.record().multigraph()->pending() == 0;
        };
        // The wait is bounded at 60 s of wall time. When the bound runs out the function simply
        // returns without failing, so it is the test's own check after settle() that catches a
        // queue that never drains.
        QElapsedTimer bound;
        bound.start();
        while (bound.elapsed() < 60000) {
            // Each pass serves events for at most 10 ms, so the idle check runs often and the
            // function returns soon after the threads go quiet.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!idle()) continue;
            QCoreApplication::processEvents(); // the last answers
            // The second idle check is needed because serving the last answers can queue new work.
            // The wait only ends when idle() holds on both sides of one full event pass.
            if (idle()) return;
        }
    }
    static bool databaseOpen(app::MainWindow& w) { return w.database().service().isOpen(); }
    // The pointer is read after openHarvexList() runs, so it is whatever list that call left in
    // harvexList_.
    static app::HarvexListWindow* openHarvexList(app::MainWindow& w) {
        w.openHarvexList();
        return w.harvexList_;
    }
    static app::SummaryTab* summaryTab(app::MainWindow& w) { return w.summaryTab_; }
    // The printed reports' base templates are read from here instead of the program's folder.
    static QString& reportFolder(app::MainWindow& w) { return w.outputs().templateFolder(); }
    // The evidence lines every page of a report printed from the window carries.
    static std::string reportEvidence(const app::MainWindow& w) {
        return w.hosts_->reportEvidence();
    }
    static void sendMail(app::MailDialog& d) { d.sendMail(); }
    static QLineEdit* receiverEmail(app::MailDialog& d) { return d.receiverEmail_; }
    static QLineEdit* theAttachment(app::MailDialog& d) { return d.theAttachment_; }
    static QCheckBox* sendDirectly(app::MailDialog& d) { return d.useOutlook_; }
    static QCheckBox* attachCsv(app::MailDialog& d) { return d.attachCsv_; }
    // The texts last handed to the analysis report (description, comments).
    static std::optional<std::pair<QString, QString>> lastAnalysisReport(app::MainWindow& w) {
        return w.outputs().lastAnalysisReport();
    }

    // Every member is bound in the initialiser list. The tab control's pages(), actions_, status_,
    // help_, mission(), record(), mail() and database() are all dereferenced here, so the window
    // must be fully built before a peer is made.
    explicit MainWindowPeer(app::MainWindow& w)
        : isLoading(w.isLoading_), tabControl(w.tabControl_),
          detailsTab(w.tabControl_->pages().details),
          tcSettingsTab(w.tabControl_->pages().settings),
          ltSettingsTab(w.tabControl_->pages().ltSettings), logTab(w.tabControl_->pages().log),
          actionsTab(w.tabControl_->pages().actions),
          histogramTab(w.tabControl_->pages().histogram), alarmTab(w.tabControl_->pages().alarms),
          tcCalibration(w.tabControl_->pages().calibration), tabHome(w.tabControl_->pages().home),
          tabBlog(w.tabControl_->pages().blog), doStart(w.actions_->start),
          doRead(w.actions_->read), doEnd(w.actions_->end), doLoad(w.actions_->load),
          doSave(w.actions_->save), saveAs1(w.actions_->saveAs), doReprogram(w.actions_->reprogram),
          doShowCalibration(w.actions_->showCalibration),
          doThermochronMemoryUsage(w.actions_->memoryUsage), doHarvex(w.actions_->harvex),
          doDiagnostics(w.actions_->diagnostics), doBulkProgram(w.actions_->bulkProgram),
          doOptions(w.actions_->options), doTrayIcon(w.actions_->trayIcon),
          doExit(w.actions_->exit), homeTabOptions(w.actions_->homeTabOptions),
          detailsTxt(w.detailsTxt_), resultsTxt(w.resultsTxt_), readingsTable(w.readingsTable_),
          fileLocation(w.fileLocation_), autoexportTxtChk(w.autoexportTxtChk_),
          autoexportExcelChk(w.autoexportExcelChk_),
          useExistingWorkbookChk(w.useExistingWorkbookChk_), useOutlook(w.useOutlook_),
          chkAltLines(w.chkAltLines_), autoDownload(w.autoDownload_),
          autoStopLogging(w.autoStopLogging_), autoExportToMultigraph(w.autoExportToMultigraph_),
          autoStart(w.autoStart_), pnlInstructions(w.pnlInstructions_),
          instructionPages(w.instructionPages_), readerPresent(w.readerPresent_),
          readerAbsent(w.readerAbsent_), pnlUpdate(w.pnlUpdate_), btnUpgrade(w.btnUpgrade_),
          fileListHost(w.fileListHost_), statusText(w.status_->label()), led(w.actionPanel_->led()),
          downloadProgress(w.status_->progressBar()), downloadCancel(w.status_->cancelButton()),
          reportCancel(w.status_->reportCancelButton()), restartLabel1(w.restartLabel_),
          settingsPanel(w.mission().panel()), shutdownTimer(w.shutdownTimer_),
          demoPanel(w.demoPanel_), help1(w.help_->menu()),
          writeLanguageTemplate1(w.help_->writeLanguageTemplate()),
          saveCommLog1(w.help_->saveCommLog()), missionPanel(w.mission().panel()),
          btnDontReprogram(w.mission().dontReprogramButton()),
          changedescription1(w.actions_->changeDescription),
          btnAdjustOffset(w.mission().offset()->button()),
          panelOffset(w.mission().offset()->panel()), spinOffset(w.mission().offset()->spin()),
          bulkProgramCount(w.mission().programmer().bulkCount()),
          lastWrite(w.mission().programmer().lastWrite()),
          memoryUsageHook(w.mission().memoryUsageHook()), logGraph(w.logGraph_),
          multigraph(w.record().multigraph()), mailDialog(w.mail().dialog()),
          findEdit(w.database().findEdit()), findBtn(w.database().findButton()),
          emailBtn(w.mail().emailButton()) {}

    bool& isLoading; // controls being loaded: their changes are not saved
    app::MainTabs*& tabControl;
    // The page members are const references, so a test can see which widget a page is but cannot
    // set it through the peer.
    QWidget* const& detailsTab;
    QWidget* const& tcSettingsTab;
    QWidget* const& ltSettingsTab;
    QWidget* const& logTab;
    QWidget* const& actionsTab;
    QWidget* const& histogramTab;
    QWidget* const& alarmTab;
    QWidget* const& tcCalibration;
    QWidget* const& tabHome;
    QWidget* const& tabBlog;
    // The action members are non-const references to the window's own pointers. A test changes an
    // action's text or enabled state through them, as the action-state tests do before each
    // refresh.
    QAction*& doStart;
    QAction*& doRead;
    QAction*& doEnd;
    QAction*& doLoad;
    QAction*& doSave;
    QAction*& saveAs1;
    QAction*& doReprogram;
    QAction*& doShowCalibration;
    QAction*& doThermochronMemoryUsage;
    QAction*& doHarvex;
    QAction*& doDiagnostics;
    QAction*& doBulkProgram;
    QAction*& doOptions;
    QAction*& doTrayIcon;
    QAction*& doExit;
    QAction*& homeTabOptions;
    QTextEdit*& detailsTxt;
    QTextEdit*& resultsTxt;
    QTableView*& readingsTable;
    QLineEdit*& fileLocation;
    QCheckBox*& autoexportTxtChk;
    QCheckBox*& autoexportExcelChk;
    QCheckBox*& useExistingWorkbookChk;
    QCheckBox*& useOutlook;
    QCheckBox*& chkAltLines;
    QCheckBox*& autoDownload;
    QCheckBox*& autoStopLogging;
    QCheckBox*& autoExportToMultigraph;
    QCheckBox*& autoStart;
    QWidget*& pnlInstructions;
    QStackedWidget*& instructionPages;
    QWidget*& readerPresent;
    QWidget*& readerAbsent;
    QWidget*& pnlUpdate;
    QPushButton*& btnUpgrade;
    QWidget*& fileListHost;
    // From here to reportCancel the members are plain pointers, taken once from the status line
    // and the action panel when the peer is built.
    QLabel* statusText;
    QLabel* led;
    QProgressBar* downloadProgress;
    QPushButton* downloadCancel;
    QPushButton* reportCancel; // beside the status text while a report is prepared
    QLabel*& restartLabel1;
    // settingsPanel and missionPanel are both taken from mission().panel(), so they hold the same
    // widget.
    QWidget* settingsPanel;
    QTimer*& shutdownTimer;
    app::DemoReaderPanel*& demoPanel;
    QMenu* help1;
    QAction* writeLanguageTemplate1;
    QAction* saveCommLog1;
    app::MissionSettingsPanel* missionPanel;
    QPushButton* btnDontReprogram;
    QAction*& changedescription1;
    QPushButton* btnAdjustOffset;
    QWidget* panelOffset;
    QDoubleSpinBox* spinOffset;
    // These are read-only references into the programmer, so a read after a bulk run or a write
    // sees the current count and outcome, not the values at construction.
    const int& bulkProgramCount;
    const WriteOutcome& lastWrite;
    // This is a non-const reference to the window's own hook, so a test can assign a function that
    // takes the memory usage dialog.
    std::function<void(app::MemoryUsageDialog&)>& memoryUsageHook;
    app::LogGraphPanel*& logGraph;
    app::MultigraphWindow* multigraph;
    app::MailDialog* const& mailDialog;
    QLineEdit* findEdit;
    QPushButton* findBtn;
    QPushButton* emailBtn;
};

// Builds a new peer on every call, and tests call it inline many times. Each call only binds
// references and copies a handful of pointers.
inline MainWindowPeer ui(app::MainWindow& w) {
    return MainWindowPeer(w);
}

} // namespace fw::test
