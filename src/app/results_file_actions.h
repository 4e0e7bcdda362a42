#pragma once
// Results files in the main window: "Reload file" and the reload of a dropped file or of the
// command line's, Save and "Save as..." with the steps after a save (text file, workbook,
// database, e-mail), and the save check before results in memory are replaced. What to do with
// a drop, the command line and the save option is desk's (results_file_choices.h); the
// window's controls, questions and the later steps are asked through FilesHost.

#include "core/settings_areas.h"
#include "core/settings_keys.h"
#include "thermochron/results_file.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace fw {
class IniFile;
class ReaderEngine;
} // namespace fw
namespace fw::desk {
class InsertFlow;
class ResultsSession;
} // namespace fw::desk

namespace fw::app {

class EvidenceStatus;

// What the results files ask of the window.
class FilesHost {
public:
    virtual ~FilesHost() = default;
    virtual IniFile* filesSettings() const = 0;
    // The options as saved (what a save does and shows, the logger type).
    virtual WindowOptions filesOptions() const = 0;
    // The folder the open dialog starts in before a file was reloaded.
    virtual QString filesFolder() const = 0;
    virtual QMessageBox::StandardButton askFiles(QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons) = 0;
    virtual void filesStatus(const QString& text) = 0;
    // While a device call is in flight: queues `again` for when it is over and returns true.
    virtual bool filesLaterIfBusy(std::function<void()> again) = 0;
    virtual EvidenceStatus& filesEvidence() = 0;
    // An Escort logger's file: read through its library.
    virtual void readEscortFile(const QString& fileName) = 0;
    // A results file is being reloaded: its times are shown on the clock it names.
    virtual void anchorTimes(const QString& fileName) = 0;
    // A results file was loaded: the actions and the caption say so.
    virtual void showReloaded(const QString& fileName) = 0;
    virtual void enableSave(bool save, bool saveAs) = 0;
    // "Auto export to text file" on the Actions tab.
    virtual bool textExportChosen() const = 0;
    // The readings as the Log tab shows them written to `file` on the export worker; `done`
    // (when set) is told on this thread whether it was written.
    virtual void exportReadings(const QString& file, std::function<void(bool written)> done) = 0;
    // The workbook written after a reload or a save, when the options say so.
    virtual void autoExportSpreadsheet(const QString& fileName, bool afterSave) = 0;
    // The name a save writes to (saveAs: after the save dialog; withoutDialog: as the naming
    // options build it); empty: nothing is saved.
    virtual QString newResultsFileName(bool saveAs, bool withoutDialog) = 0;
    // Results files changed; `saved` (when given) is selected in the file list.
    virtual void resultsFilesChanged(const QString& saved) = 0;
    // The online list downloads unattended: no message after a save.
    virtual bool unattended() const = 0;
    // A save of the online list's automatic cycle is done.
    virtual void onlineFileSaved() = 0;
    // The steps after a saved file (database, then e-mail), each on its own thread; `done`
    // runs after the last whatever came of them.
    virtual void afterSave(const QString& fileName, std::function<void()> done) = 0;
    // The command line's conversion is done: the program ends shortly.
    virtual void quitSoon() = 0;
};

class ResultsFileActions : public QObject {
    Q_OBJECT
public:
    // What the open dialog is: the chosen name, empty when cancelled (empty: the real one).
    using OpenDialog = std::function<QString(const QString& folder, const QString& filter)>;

    // `window`: the open dialog's parent; it accepts drops of results files.
    ResultsFileActions(QWidget* window, FilesHost& host, ReaderEngine& engine,
                       desk::ResultsSession& session, desk::InsertFlow& insert,
                       OpenDialog openDialog);

    // Loads a results file as a reload; false when nothing was loaded.
    bool readFile(const QString& fileName);
    // The reload steps after the open dialog (also drag and drop and the file list).
    void reloadFile(const QString& fileName);
    // "Reload file": the save check, the open dialog, the reload.
    void load();
    void saveFile(const QString& fileName);
    // Save and "Save as...": the name the naming options build, without and with the dialog.
    void save(bool saveAs, bool withoutDialog = false);
    // The save of a download: as Save, but with "Save downloads without the dialog" no save
    // dialog is shown.
    void saveDownload();
    // Results in memory not saved yet are saved (or asked about) as the options say.
    void checkSave();
    // The results file among `files` reloaded.
    void acceptFiles(const QStringList& files);
    // The local files of a drop.
    static QStringList droppedFiles(const QMimeData* mime);
    // The command line: "/o" first converts (done without a window by main()); the other
    // words joined by blanks name a file to reload.
    void openCommandLine(const std::vector<std::string>& words);

    ResultsFile& resultsFile() { return resultsFile_; }

protected:
    // The window's drags and drops of files.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A save's fallback name takes the same sequence number as the file naming.
    struct SaveNumbers : SequenceNumbers {
        explicit SaveNumbers(FilesHost& owner) : host(owner) {}
        std::string next() override;
        FilesHost& host;
    };

    QWidget* window_;
    FilesHost& host_;
    ReaderEngine& engine_;
    desk::ResultsSession& session_;
    desk::InsertFlow& insert_;
    OpenDialog openDialog_;
    SaveNumbers saveNumbers_;
    ResultsFile resultsFile_;
    QString lastOpenFolder_;
};

} // namespace fw::app
