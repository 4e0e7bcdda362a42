/*
 * Gathers every host interface the main window's helpers call back through into one class, each
 * override forwarding to a MainWindow member or widget. Hosts keeps only a reference to the
 * window, so the window has to outlive it. Many answers are shared across the interfaces: every
 * settings getter returns ini(), every tell call lands in tell(), every status call in
 * setStatusPanel() and every ask call in ask(). Beyond plain forwarding, a few methods set groups
 * of action states together or chain the steps that run after a file is saved.
 */
#pragma once
// The main window's answers to the classes it binds through host interfaces: one adapter, so
// the window itself implements none of them.

#include "app/main_actions.h"
#include "app/main_window.h"

#include "app/closing_writes.h"
#include "app/device_io_runner.h"
#include "app/evidence_status.h"
#include "app/file_list_widget.h"
#include "app/log_graph_panel.h"
#include "app/qt_strings.h"
#include "app/readings_table_model.h"
#include "app/time_basis_view.h"
#include "core/settings_keys.h"
#include "desk/online_watch.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

namespace fw::app {

// Inheriting all ten interfaces lets a single object answer every one of them.
class MainWindow::Hosts : public MissionHost,
                          public FilesHost,
                          public ReportHost,
                          public ReadingsHost,
                          public DatabaseHost,
                          public MailHost,
                          public NamingHost,
                          public EscortHost,
                          public HelpHost,
                          public RecordHost {
public:
    // Holds no state besides this reference.
    explicit Hosts(MainWindow& window) : w_(window) {}

    // --- MissionHost ------------------------------------------------------------------------
    IniFile* missionSettings() const override { return w_.ini(); }
    WindowOptions missionOptions() const override { return w_.windowOptions(); }
    QMessageBox::StandardButton askMission(QMessageBox::Icon icon, const QString& text,
                                           QMessageBox::StandardButtons buttons) override {
        return w_.ask(icon, text, buttons);
    }
    std::optional<QString> askMissionText(const QString& title, const QString& prompt,
                                          const QString& proposal) override {
        return w_.askText(title, prompt, proposal);
    }
    void missionStatus(const QString& text) override { w_.setStatusPanel(text); }
    // Passes the retry callback on untouched and returns laterIfDeviceBusy's answer as is.
    bool missionLaterIfBusy(std::function<void()> again) override {
        return w_.laterIfDeviceBusy(std::move(again));
    }
    EvidenceStatus& missionEvidence() override { return *w_.evidence_; }
    void showTabs() override { w_.showTabs(); }
    // showTabs runs first, then the Settings page is made current.
    void showSettingsTab() override {
        w_.showTabs();
        w_.tabControl_->setCurrentWidget(w_.tabControl_->pages().settings);
    }
    void checkSave() override { w_.files_->checkSave(); }
    // An edit refreshes the details view and enables both Save and Save As.
    void resultsEdited() override {
        w_.record_->showDetails();
        w_.actions_->save->setEnabled(true);
        w_.actions_->saveAs->setEnabled(true);
    }
    void saveControl(QWidget* control) override { w_.saveToIni(control); }

    // --- FilesHost --------------------------------------------------------------------------
    IniFile* filesSettings() const override { return w_.ini(); }
    WindowOptions filesOptions() const override { return w_.windowOptions(); }
    QString filesFolder() const override { return w_.saveLocation(); }
    QMessageBox::StandardButton askFiles(QMessageBox::Icon icon, const QString& text,
                                         QMessageBox::StandardButtons buttons) override {
        return w_.ask(icon, text, buttons);
    }
    void filesStatus(const QString& text) override { w_.setStatusPanel(text); }
    bool filesLaterIfBusy(std::function<void()> again) override {
        return w_.laterIfDeviceBusy(std::move(again));
    }
    EvidenceStatus& filesEvidence() override { return *w_.evidence_; }
    void readEscortFile(const QString& fileName) override { w_.escort_->readFile(fileName); }
    void anchorTimes(const QString& fileName) override { w_.timeBasis_->fileAnchored(fileName); }
    // Puts the window into its reloaded-file state: Load stays available, Read, End and Start are
    // disabled, and the restart label is hidden. The caption names only the file, e.g. a path
    // ending in run7.dat gives the product name followed by ": Reloaded run7.dat". The evidence
    // record is told last.
    void showReloaded(const QString& fileName) override {
        w_.actions_->load->setEnabled(true);
        w_.actions_->read->setEnabled(false);
        w_.actions_->end->setEnabled(false);
        w_.restartLabel_->setVisible(false);
        w_.actions_->start->setEnabled(false);
        w_.refreshActionStates(true, false, true, 0);
        w_.setWindowTitle(w_.productName_ + tx(": Reloaded ", "RSReloaded") +
                          QFileInfo(fileName).fileName());
        w_.evidence_->fileOpened(fileName);
    }
    void enableSave(bool save, bool saveAs) override {
        w_.actions_->save->setEnabled(save);
        w_.actions_->saveAs->setEnabled(saveAs);
    }
    bool textExportChosen() const override { return w_.autoexportTxtChk_->isChecked(); }
    void exportReadings(const QString& file, std::function<void(bool)> done) override {
        w_.readings_->exportToFile(file, std::move(done));
    }
    void autoExportSpreadsheet(const QString& fileName, bool afterSave) override {
        w_.outputs_->autoExportSpreadsheet(fileName, afterSave);
    }
    // A results-file namer supplied in env_ takes precedence and receives only saveAs; otherwise
    // naming_ decides, with withoutDialog passed on.
    QString newResultsFileName(bool saveAs, bool withoutDialog) override {
        return w_.env_.resultsFileName ? w_.env_.resultsFileName(saveAs)
                                       : w_.naming_->newResultsFileName(saveAs, withoutDialog);
    }
    // The list is refreshed every time; the saved file is selected only when a name is given and a
    // file list exists.
    void resultsFilesChanged(const QString& saved) override {
        w_.refreshFileList();
        if (!saved.isEmpty() && w_.fileList_) w_.fileList_->selectFile(saved);
    }
    bool unattended() const override { return w_.online_->unattended(); }
    void onlineFileSaved() override { w_.online_->fileSaved(); }
    // The steps run in order: record in the database, then auto mail, then done. The closing check
    // sits in both callbacks, so a close that begins while either step is still working stops what
    // follows. An empty done is skipped.
    void afterSave(const QString& fileName, std::function<void()> done) override {
        // Once the window is closing, no mail is sent and nothing more is said.
        w_.database_->recordSavedFile(fileName, [this, fileName, done = std::move(done)] {
            if (w_.closingWrites_->closing()) return;
            w_.mail_->autoEmail(fileName, [this, done] {
                if (!w_.closingWrites_->closing() && done) done();
            });
        });
    }
    // Only starts shutdownTimer_; nothing is closed in this call.
    void quitSoon() override { w_.shutdownTimer_->start(); }

    // --- ReportHost and ReadingsHost: the printed report, office files, the readings table ----
    bool histogramShown() const override {
        return w_.tabControl_->tabShown(w_.tabControl_->pages().histogram);
    }
    QMessageBox::StandardButton askReadings(QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons) override {
        return w_.ask(icon, text, buttons);
    }
    // The report reads the same table the Log tab's model shows.
    const ReadingsTable& reportTable() const override { return w_.logModel_->table(); }
    const desk::ResultsSession& reportSession() const override { return *w_.session_; }
    LogGraphPanel& reportGraph() const override { return *w_.logGraph_; }
    IniFile* reportSettings() const override { return w_.ini(); }
    std::string reportRegistration() const override { return w_.engine_->thermochronId(); }
    bool thermochronReader() const override { return w_.windowOptions().thermochronReader(); }
    QString reportProductName() const override { return w_.productName_; }
    QString reportDescription() const override { return w_.record_->loggerDescription(); }
    QString detailsPaneText() const override { return w_.detailsTxt_->toPlainText(); }
    QString statusPaneText() const override { return w_.resultsTxt_->toPlainText(); }
    QString resultsFolder() const override { return w_.saveLocation(); }
    // The Actions tab's check boxes are read at the moment of each call, not cached.
    bool openWhenWritten() const override { return w_.useExistingWorkbookChk_->isChecked(); }
    bool workbookAfterSave() const override { return w_.autoexportExcelChk_->isChecked(); }
    void tellReport(QMessageBox::Icon icon, const QString& text) override { w_.tell(icon, text); }
    void reportStatus(const QString& text) override { w_.setStatusPanel(text); }
    // The evidence lines every page of a printed report carries.
    std::string reportEvidence() const override {
        return w_.evidence_->reportEvidence(w_.evidence_->currentFile(), w_.timeBasis_->basis());
    }
    // Each written output is logged against the current file.
    void outputWritten(const std::string& action, const QString& file) override {
        w_.evidence_->recordOutput(action, file, w_.evidence_->currentFile());
    }
    void reportControlChanged(QWidget* control) override { w_.saveToIni(control); }

    // --- DatabaseHost and MailHost ------------------------------------------------------------
    IniFile* databaseSettings() const override { return w_.ini(); }
    bool databaseInUse() const override { return w_.windowOptions().useDatabase; }
    // The prompt is titled with the product name and starts empty. askText's optional result
    // passes straight back, so a nullopt from it reaches the caller unchanged.
    std::optional<QString> askPassword(const QString& prompt) override {
        return w_.askText(w_.productName_, prompt, {}, true);
    }
    void tellDatabase(QMessageBox::Icon icon, const QString& text) override { w_.tell(icon, text); }
    void databaseStatus(const QString& text) override { w_.setStatusPanel(text); }
    // n goes straight through to the mission tab's description fields; no range check is made
    // here.
    QLineEdit* descriptionEdit(int n) const override { return w_.mission_->descriptionEdit(n); }
    IniFile* mailSettings() const override { return w_.ini(); }
    std::string mailDescription() const override { return w_.namingDescription(); }
    // Direct sending follows the useOutlook_ check box.
    bool sendDirectly() const override { return w_.useOutlook_->isChecked(); }
    // The CSV for mail is written by the same readings export that exportReadings uses.
    void writeReadingsCsv(const QString& csv, std::function<void(bool)> done) override {
        w_.readings_->exportToFile(csv, std::move(done));
    }
    void tellMail(QMessageBox::Icon icon, const QString& text) override { w_.tell(icon, text); }
    void mailStatus(const QString& text) override { w_.setStatusPanel(text); }

    // --- NamingHost, EscortHost, HelpHost -----------------------------------------------------
    std::string namingDescription() const override { return w_.namingDescription(); }
    IniFile* namingSettings() const override { return w_.ini(); }
    void tellNaming(QMessageBox::Icon icon, const QString& text) override { w_.tell(icon, text); }
    // The escort uses the port number from the window options.
    int escortPort() const override { return w_.windowOptions().port; }
    void tellEscort(QMessageBox::Icon icon, const QString& text) override { w_.tell(icon, text); }
    void showEscortReadings(const QString& details,
                            const std::vector<std::vector<std::string>>& rows,
                            GraphData graph) override {
        w_.showEscortReadings(details, rows, std::move(graph));
    }
    int activeTabHelpTopic() const override { return w_.activeTabHelpTopic(); }
    void tellHelp(QMessageBox::Icon icon, const QString& text) override { w_.tell(icon, text); }

    // --- RecordHost -------------------------------------------------------------------------
    IniFile* recordSettings() const override { return w_.ini(); }
    void recordStatus(const QString& text) override { w_.setStatusPanel(text); }
    void resetCaption() override { w_.setWindowTitle(w_.productName_); }
    void tellRecord(QMessageBox::Icon icon, const QString& text) override { w_.tell(icon, text); }
    // A file-backed record gets the same action states as a reloaded file; otherwise
    // refreshConnectedActions sets them.
    void refreshRecordActions(bool fromFile) override {
        if (fromFile)
            w_.refreshActionStates(true, false, true, 0);
        else
            w_.refreshConnectedActions();
    }
    void showRecordTabs() override { w_.showTabs(); }
    void enableRecordSave() override {
        w_.actions_->save->setEnabled(true);
        w_.actions_->saveAs->setEnabled(true);
    }
    void checkRecordSave() override { w_.files_->checkSave(); }
    void serveDeviceEvents() override { w_.io_->serveEvents(); }
    // Read from insert_'s settings rather than from a check box.
    bool multigraphExportChosen() const override {
        return w_.insert_->settings.autoExportToMultigraph;
    }
    int readingMode() const override { return w_.windowOptions().readingMode; }
    bool openRecordOptions() override { return w_.openOptions(); }
    void setUpMissionFor(int modelCode) override { w_.mission_->setUpSettingsFor(modelCode); }
    // The enabled states are updated before the offset button is shown.
    void refreshMissionControls() override {
        w_.mission_->updateSettingsEnabled();
        w_.mission_->showOffsetButton();
    }

private:
    // Non-owning, and bound once at construction.
    MainWindow& w_;
};

} // namespace fw::app
