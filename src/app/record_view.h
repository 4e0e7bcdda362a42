#pragma once
// The results in memory on screen: the results session's signals bound to the Details tab's
// panes, the readings table, the Summary tab and the Log tab's graph; the details and status
// documents, a read error, the time analysis and the 6D Listeria check run from the graph, and
// the "Multigraph" window the graph copies into. The window's actions, tabs, questions and the
// Settings tab are asked through RecordHost.

#include "analysis/time_analysis.h"
#include "desk/results_session.h"
#include "desk/status_report.h"
#include "thermochron/results_file.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <string>

class QAction;
class QLabel;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace fw {
class IniFile;
class ReaderEngine;
} // namespace fw
namespace fw::desk {
struct ReadErrorDetails;
} // namespace fw::desk

namespace fw::app {

class FileListWidget;
class LogGraphPanel;
class MultigraphWindow;
class ReadingsTableActions;
class ReadingsTableModel;
class ReportOutputs;
class SummaryTab;
class TimeBasisView;

// What the results on screen ask of the window.
class RecordHost {
public:
    virtual ~RecordHost() = default;
    virtual IniFile* recordSettings() const = 0;
    virtual void recordStatus(const QString& text) = 0;
    // The caption back to the product's name (no results file named).
    virtual void resetCaption() = 0;
    virtual void tellRecord(QMessageBox::Icon icon, const QString& text) = 0;
    // The main actions follow the results shown: a reloaded file's, or the logger's.
    virtual void refreshRecordActions(bool fromFile) = 0;
    virtual void showRecordTabs() = 0;
    // Save and "Save as..." enabled.
    virtual void enableRecordSave() = 0;
    // The save check before results in memory are replaced.
    virtual void checkRecordSave() = 0;
    // Between the download's stages: the device's events served.
    virtual void serveDeviceEvents() = 0;
    // "Auto export to Multigraph" on the Home tab.
    virtual bool multigraphExportChosen() const = 0;
    // The reading mode (modeSettings): 0 offline, 1 online list.
    virtual int readingMode() const = 0;
    // "Options": the options window shown; false when this run has none.
    virtual bool openRecordOptions() = 0;
    // The details of a logger model were built: the Settings tab is set up for `modelCode`.
    virtual void setUpMissionFor(int modelCode) = 0;
    // The details are on screen: the Settings tab's controls and "Adjust offset" follow the
    // logger on the reader.
    virtual void refreshMissionControls() = 0;
};

class RecordView : public QObject, private desk::ListQuestions {
    Q_OBJECT
public:
    // The controls the results are shown in (made by the window's tabs).
    struct Panes {
        QTabWidget* tabs = nullptr;
        QWidget* summaryPage = nullptr;
        QWidget* detailsPage = nullptr;
        QWidget* logPage = nullptr;
        QTextEdit* details = nullptr;
        QTextEdit* status = nullptr;
        QLabel* restartHint = nullptr; // "To restart, press End first."
        QAction* stop = nullptr;       // whether the restart hint shows
        SummaryTab* summary = nullptr;
        LogGraphPanel* graph = nullptr;
        ReadingsTableModel* table = nullptr;
        ReadingsTableActions* tableActions = nullptr;
        TimeBasisView* timeBasis = nullptr;
        FileListWidget* fileList = nullptr;
    };
    // The dialogs the Summary tab and the Multigraph window use (empty: real dialogs).
    struct Dialogs {
        std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& text,
                                                  QMessageBox::StandardButtons buttons)>
            message;
        std::function<QString(const QString& startName, const QString& filter)> saveFile;
    };

    RecordView(QObject* parent, RecordHost& host, ReaderEngine& engine,
               desk::ResultsSession& session, ReportOutputs& outputs);
    ~RecordView() override;

    // Binds the results session's signals to the panes.
    void bindSession(const Panes& panes);
    // Binds the Log tab's graph, the Summary tab and makes the Multigraph window (hidden).
    void bindGraph(const Dialogs& dialogs);

    // The details and status documents of the logger or file in memory.
    void showDetails();
    // A download that failed: its error in the details pane.
    void showReadError(const desk::ReadErrorDetails& details);
    // The readings table, the graph and the Summary tab show a decoded mission.
    void readingsDecoded(const ResultsRecord& record);
    // The whole download is on screen: the Summary tab is shown and the results may be saved.
    void showResults();
    // Nothing on screen: the status pane's document and analysis are dropped.
    void clearStatus();

    // The description of the logger on screen (as its details named it).
    const QString& loggerDescription() const { return loggerDescription_; }
    // What the status pane shows: the status document and the last check's report.
    const desk::StatusReport& statusReport() const { return status_; }
    MultigraphWindow* multigraph() const { return multigraph_.get(); }

    // The time analysis profile in force: the options window's, as last loaded or saved;
    // without one, the settings file's section.
    TimeAnalysisSettings timeAnalysisSettings() const;
    // Runs a check over the graph's series and shows its report after the status document.
    void runAnalysis(AnalysisType type, std::span<const HaccpPoint> series);

private:
    // What the results session asks: the online list's mode; the window never reports the
    // list as present after a read.
    desk::ListMode listMode() const override;
    bool listAfterRead() override { return false; }
    // The status pane: the status document, then the analysis report when one was run on it.
    void showStatus();
    void refreshActions();
    // A copied series is named after its logger.
    std::string multigraphTitle(bool humidity) const;

    RecordHost& host_;
    ReaderEngine& engine_;
    desk::ResultsSession& session_;
    ReportOutputs& outputs_;
    Panes panes_;
    std::unique_ptr<MultigraphWindow> multigraph_;
    QString loggerDescription_;
    desk::StatusReport status_;
};

} // namespace fw::app
