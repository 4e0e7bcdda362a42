#pragma once
// The main window's controls for tests: the window keeps them private, its peer hands them
// out by reference (ui(window).doRead).

#include "app/demo_reader_panel.h"
#include "app/harvex_list_window.h"
#include "app/mail_dialog.h"
#include "app/main_window.h"
#include "app/memory_usage_dialog.h"
#include "app/mission_settings_panel.h"
#include "app/multigraph_window.h"
#include "desk/database_service.h"
#include "desk/mail_service.h"
#include "desk/report_writer.h"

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
    static void openTheDatabase(app::MainWindow& w) { w.openTheDatabase(); }
    static void emailResults(app::MainWindow& w) { w.emailResults(); }
    static void findCustomer(app::MainWindow& w, const QString& id) { w.findCustomer(id); }
    // Serves the window's events until its database, mail and report threads have answered
    // all that was asked of them (and what those answers asked in turn).
    static void settle(app::MainWindow& w) {
        const auto idle = [&w] {
            return w.database_->pending() == 0 && w.mail_->pending() == 0 &&
                   w.reports_->pending() == 0;
        };
        QElapsedTimer bound;
        bound.start();
        while (bound.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!idle()) continue;
            QCoreApplication::processEvents(); // the last answers
            if (idle()) return;
        }
    }
    static bool databaseOpen(const app::MainWindow& w) { return w.database_->isOpen(); }
    static app::HarvexListWindow* openHarvexList(app::MainWindow& w) {
        w.openHarvexList();
        return w.harvexList_;
    }
    // The printed reports' base templates are read from here instead of the program's folder.
    static QString& reportFolder(app::MainWindow& w) { return w.reportFolder_; }
    static void sendClick(app::MailDialog& d) { d.sendClick(); }
    static QLineEdit* receiverEmail(app::MailDialog& d) { return d.receiverEmail_; }
    static QLineEdit* theAttachment(app::MailDialog& d) { return d.theAttachment_; }
    static QCheckBox* sendDirectly(app::MailDialog& d) { return d.useOutlook_; }
    static QCheckBox* attachCsv(app::MailDialog& d) { return d.attachCsv_; }
    // The texts last handed to the analysis report (description, comments).
    static std::optional<std::pair<QString, QString>> lastAnalysisReport(app::MainWindow& w) {
        if (!w.lastAnalysisReport_) return std::nullopt;
        return std::pair{w.lastAnalysisReport_->description, w.lastAnalysisReport_->comments};
    }

    explicit MainWindowPeer(app::MainWindow& w)
        : isLoading(w.isLoading_), tabControl(w.tabControl), detailsTab(w.detailsTab),
          tcSettingsTab(w.tcSettingsTab), ltSettingsTab(w.ltSettingsTab), logTab(w.logTab),
          actionsTab(w.actionsTab), histogramTab(w.histogramTab), alarmTab(w.alarmTab),
          tcCalibration(w.tcCalibration), tabHome(w.tabHome), tabBlog(w.tabBlog),
          doStart(w.doStart), doRead(w.doRead), doEnd(w.doEnd), doLoad(w.doLoad), doSave(w.doSave),
          saveAs1(w.saveAs1), doReprogram(w.doReprogram), doShowCalibration(w.doShowCalibration),
          doThermochronMemoryUsage(w.doThermochronMemoryUsage), doHarvex(w.doHarvex),
          doDiagnostics(w.doDiagnostics), doBulkProgram(w.doBulkProgram), doOptions(w.doOptions),
          doTrayIcon(w.doTrayIcon), doExit(w.doExit), homeTabOptions(w.homeTabOptions),
          detailsTxt(w.detailsTxt), resultsTxt(w.resultsTxt), theLog(w.theLog),
          fileLocation(w.fileLocation), autoexportTxtChk(w.autoexportTxtChk),
          autoexportExcelChk(w.autoexportExcelChk),
          useExistingWorkbookChk(w.useExistingWorkbookChk), useOutlook(w.useOutlook),
          chkAltLines(w.chkAltLines), autoDownload(w.autoDownload),
          autoStopLogging(w.autoStopLogging), autoExportToMultigraph(w.autoExportToMultigraph),
          autoStart(w.autoStart), pnlInstructions(w.pnlInstructions),
          instructionPages(w.instructionPages), readerPresent(w.readerPresent),
          readerAbsent(w.readerAbsent), pnlUpdate(w.pnlUpdate), btnUpgrade(w.btnUpgrade),
          fileListHost(w.fileListHost), statusText(w.statusText), led(w.led),
          downloadProgress(w.downloadProgress), downloadCancel(w.downloadCancel),
          restartLabel1(w.restartLabel1), settingsPanel(w.settingsPanel),
          shutdownTimer(w.shutdownTimer), demoPanel(w.demoPanel), help1(w.help1),
          writeLanguageTemplate1(w.writeLanguageTemplate1), saveCommLog1(w.saveCommLog1),
          missionPanel(w.missionPanel), btnDontReprogram(w.btnDontReprogram),
          changedescription1(w.changedescription1), btnAdjustOffset(w.btnAdjustOffset),
          panelOffset(w.panelOffset), spinOffset(w.spinOffset),
          bulkProgramCount(w.bulkProgramCount_), lastWrite(w.lastWrite_),
          memoryUsageHook(w.memoryUsageHook_), logGraph(w.logGraph), multigraph(w.multigraph),
          mailDialog(w.mailDialog_), findEdit(w.findEdit), findBtn(w.findBtn),
          emailBtn(w.emailBtn) {}

    bool& isLoading; // controls being loaded: their changes are not saved
    QTabWidget*& tabControl;
    QWidget*& detailsTab;
    QWidget*& tcSettingsTab;
    QWidget*& ltSettingsTab;
    QWidget*& logTab;
    QWidget*& actionsTab;
    QWidget*& histogramTab;
    QWidget*& alarmTab;
    QWidget*& tcCalibration;
    QWidget*& tabHome;
    QWidget*& tabBlog;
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
    QTableView*& theLog;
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
    QLabel*& statusText;
    QLabel*& led;
    QProgressBar*& downloadProgress;
    QPushButton*& downloadCancel;
    QLabel*& restartLabel1;
    QWidget*& settingsPanel;
    QTimer*& shutdownTimer;
    app::DemoReaderPanel*& demoPanel;
    QMenu*& help1;
    QAction*& writeLanguageTemplate1;
    QAction*& saveCommLog1;
    app::MissionSettingsPanel*& missionPanel;
    QPushButton*& btnDontReprogram;
    QAction*& changedescription1;
    QPushButton*& btnAdjustOffset;
    QWidget*& panelOffset;
    QDoubleSpinBox*& spinOffset;
    int& bulkProgramCount;
    WriteOutcome& lastWrite;
    std::function<void(app::MemoryUsageDialog&)>& memoryUsageHook;
    app::LogGraphPanel*& logGraph;
    std::unique_ptr<app::MultigraphWindow>& multigraph;
    app::MailDialog*& mailDialog;
    QLineEdit*& findEdit;
    QPushButton*& findBtn;
    QPushButton*& emailBtn;
};

inline MainWindowPeer ui(app::MainWindow& w) {
    return MainWindowPeer(w);
}

} // namespace fw::test
