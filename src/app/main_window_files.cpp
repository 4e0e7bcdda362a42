// Results files in the main window: reload, save, the save check, drag and drop and the
// command line.
#include "app/evidence_status.h"
#include "app/file_list_widget.h"
#include "app/logger_list_window.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/qt_strings.h"
#include "app/readings_table_model.h"
#include "app/time_basis_view.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"
#include "desk/online_watch.h"
#include "thermochron/text_export.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <filesystem>

namespace fw::app {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// --- Reload ---------------------------------------------------------------------------------

bool MainWindow::readFile(const QString& fileName) {
    desk::ResultsSession& s = *session_;
    s.readingFile = true;
    insert_->deviceMode = 1;
    const LoadResult r = resultsFile_.load(fsPath(fileName), images());
    bool processed = false;
    switch (r.outcome) {
    case LoadOutcome::Missing:
        s.readingFile = false;
        return false;
    case LoadOutcome::EscortFile:
        escort_->readFile(fileName);
        break;
    case LoadOutcome::OtherExtension:
        break;
    case LoadOutcome::OpenFailed:
    case LoadOutcome::WrongSize:
    case LoadOutcome::ReadFailed:
    case LoadOutcome::NotResults:
        tell(boxIcon(r.icon), qs(r.message));
        s.readingFile = false;
        return false;
    case LoadOutcome::Loaded: {
        images().thermochronId = r.registration;
        s.justConnected = true;
        s.justConnected2 = true;
        timeBasis_->fileAnchored(fileName);
        processed = s.processLoadedFile(r.largeImage()) && s.failedStage().empty();
        if (!processed)
            tell(QMessageBox::Critical,
                 tx("Failed to process stored results. \r\nEnsure that the file was a saved "
                    "data file.",
                    "RSFailedProcessRecord")
                     .replace("\r\n", "\n"));
        doLoad_->setEnabled(true);
        doRead_->setEnabled(false);
        doEnd_->setEnabled(false);
        restartLabel_->setVisible(false);
        doStart_->setEnabled(false);
        refreshActionStates(true, false, true, 0);
        setCaptionReloaded(fileName);
        evidence_->fileOpened(fileName);
        break;
    }
    }
    s.readingFile = false;
    if (autoexportTxtChk_->isChecked() && fileName.size() >= 3) {
        const QString exportName = fileName.left(fileName.size() - 3) + "txt";
        if (!QFileInfo::exists(exportName)) readings_->exportToFile(exportName);
    }
    if (r.loaded()) outputs_->autoExportSpreadsheet(fileName, false);
    return r.loaded();
}

void MainWindow::setCaptionReloaded(const QString& fileName) {
    setWindowTitle(productName_ + tx(": Reloaded ", "RSReloaded") + QFileInfo(fileName).fileName());
}

void MainWindow::reloadFile(const QString& fileName) {
    // The image a reload fills is the one the engine may be reading into.
    if (laterIfDeviceBusy([this, fileName] { reloadFile(fileName); })) return;
    desk::ResultsSession& s = *session_;
    // Only a reload over a logger on the reader must survive that logger's removal; set with
    // no logger present, the flag would swallow the removal of the next logger inserted.
    const bool loggerPresent = insert_->deviceMode == 2;
    s.readingFile = true;
    if (loggerPresent) s.hasReloaded = true;
    readFile(fileName);
    s.hasSaved = true;
    s.readingFile = false;
    doSave_->setEnabled(false);
    saveAs_->setEnabled(true);
    if (optLoggerType() == 0 && engine_->isCommunicating()) engine_->resumeCommunicating();
}

void MainWindow::doLoadExecute() {
    checkSave();
    QString folder = lastOpenFolder_.isEmpty() ? saveLocation() : lastOpenFolder_;
    const QString filter = "Thermochron " + tx("Saved results", "RSSavedResults ") + " (*.sav)";
    QString name;
    if (env_.dialogs.openFile)
        name = env_.dialogs.openFile(folder, filter);
    else
        name =
            QFileDialog::getOpenFileName(this, tx("Reload file", "RSReloadFile"), folder, filter);
    if (name.isEmpty()) return;
    lastOpenFolder_ = QFileInfo(name).absolutePath();
    reloadFile(name);
}

void MainWindow::acceptFiles(const QStringList& files) {
    QString chosen;
    for (const QString& f : files)
        if (f.toLower().endsWith("sav") && QFileInfo(f).isFile()) chosen = f;
    if (!chosen.isEmpty()) reloadFile(chosen);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

QStringList MainWindow::droppedFiles(const QMimeData* mime) {
    QStringList files;
    if (mime)
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

void MainWindow::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    acceptFiles(droppedFiles(event->mimeData()));
}

void MainWindow::openCommandLine(const std::vector<std::string>& words) {
    if (words.empty()) return;
    std::size_t first = 0;
    const bool convert = words[0] == "/o" || words[0] == "/O";
    if (convert) first = 1;
    QString name;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (!name.isEmpty()) name += ' ';
        name += QString::fromStdString(words[i]);
    }
    if (!name.isEmpty() && QFileInfo::exists(name)) {
        reloadFile(name);
        if (convert) {
            QString target = name;
            target.replace(".sav", ".csv", Qt::CaseInsensitive);
            readings_->exportToFile(target);
            shutdownTimer_->start();
        }
    }
    session_->hasSaved = true;
}

// --- Save -----------------------------------------------------------------------------------

std::string MainWindow::SaveNumbers::next() {
    return nextSequenceNumber(window.ini());
}

void MainWindow::saveFile(const QString& fileName) {
    if (fileName.isEmpty()) return;
    desk::ResultsSession& s = *session_;
    if (optLoggerType() == 0) {
        resultsFile_.setSequenceNumbers(&saveNumbers_);
        const SaveResult r = resultsFile_.save(images(), fsPath(fileName));
        if (!r.written()) {
            tell(QMessageBox::Critical, qs(r.message).replace("\r\n", "\n"));
            return;
        }
        s.hasSaved = true;
        s.savedMission = s.missionKey();
        evidence_->fileSaved(qPath(r.writtenTo), r.registration);
        if (r.outcome == SaveOutcome::SavedToFallback) {
            // The results are safe under the fallback name; say where they went.
            tell(boxIcon(r.icon), qs(r.message).replace("\r\n", "\n"));
            setStatusPanel(qs(r.statusLine));
            refreshFileList();
            return;
        }
    }
    if (autoexportTxtChk_->isChecked() && fileName.size() >= 3)
        readings_->exportToFile(fileName.left(fileName.size() - 3) + "txt");
    if (QFileInfo::exists(fileName)) outputs_->autoExportSpreadsheet(fileName, true);
    if (QFileInfo::exists(fileName)) {
        online_->fileSaved();
        setStatusPanel(tx("Results saved in file:", "RSSavedIn ") + " " + fileName);
        refreshFileList();
        if (fileList_) fileList_->selectFile(fileName);
        // The file is safe; the database and the mail server are served on their own threads,
        // each step's failure said and the next one taken all the same.
        // The message is left out when the online list downloads unattended or the options
        // say so; the status line and the file list show where the file went.
        const bool quiet =
            online_->unattended() || !optFlag(settings::files::ShowSavedMessage, true);
        database_->recordSavedFile(fileName, [this, fileName, quiet] {
            mail_->autoEmail(fileName, [this, fileName, quiet] {
                if (!quiet)
                    tell(QMessageBox::Information,
                         tx("Results saved in file:", "RSSavedIn ") + "\n" + fileName);
            });
        });
    } else {
        tell(QMessageBox::Information,
             tx("Results failed to save to file. Please check the location and permissions.",
                "RSSavedFail ") +
                 "\n" + fileName);
    }
}

// Save and "Save as...": the name the naming options build from the logger's description,
// without and with the save dialog. An empty name (cancelled, or no data folder) saves nothing.
void MainWindow::doSaveExecute(bool saveAs, bool withoutDialog) {
    saveFile(env_.resultsFileName ? env_.resultsFileName(saveAs)
                                  : naming_->newResultsFileName(saveAs, withoutDialog));
}

// The save of a download: as Save, but with "Save downloads without the dialog" the naming
// options name the file and no save dialog is shown.
void MainWindow::saveDownload() {
    doSaveExecute(false, optFlag(settings::files::SaveWithoutDialog, false));
}

std::string MainWindow::reportEvidence() const {
    return evidence_->reportEvidence(evidence_->currentFile(), timeBasis_->basis());
}

void MainWindow::outputWritten(const std::string& action, const QString& file) {
    evidence_->recordOutput(action, file, evidence_->currentFile());
}

// The port the window downloads through, as seals name it.
std::string MainWindow::evidencePort() const {
    if (env_.network || env_.demo) return "sim";
    const int port = optPort();
    return port == 0 ? "usb" : "serial " + std::to_string(port);
}

void MainWindow::checkSave() {
    desk::ResultsSession& s = *session_;
    if (!s.hasSaved) {
        switch (optAutoSave()) {
        case 1:
            saveDownload();
            break;
        case 2:
            if (ask(QMessageBox::Question,
                    tx("Results not saved yet. Do you want to save them now?", "RSSaveResults"),
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                saveDownload();
            break;
        default:
            break;
        }
    }
    s.hasSaved = true;
}

} // namespace fw::app
