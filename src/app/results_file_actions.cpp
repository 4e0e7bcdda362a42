/*
 * Reloads and saves Thermochron results files for the main window. The open dialog, a drop and the
 * command line all end in reloadFile, which defers while the device is busy and then calls
 * readFile. readFile acts on the ResultsFile load outcome and then runs the text and workbook
 * exports. saveFile writes through ResultsFile only for a Thermochron reader, then exports and
 * hands the file to the host's after-save steps. The session flags readingFile, hasSaved and
 * hasReloaded are set around these steps, and checkSave runs before results in memory are
 * replaced.
 */
#include "app/results_file_actions.h"

#include "app/evidence_status.h"
#include "app/options_dialog.h"
#include "app/qt_strings.h"
#include "core/file_naming.h"
#include "core/translate.h"
#include "desk/insert_flow.h"
#include "desk/results_file_choices.h"
#include "desk/results_session.h"
#include "reader/reader_engine.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace fw::app {

namespace {

// MessageIcon::None, and any value not listed, gives a box with no icon.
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

ResultsFileActions::ResultsFileActions(QWidget* window, FilesHost& host, ReaderEngine& engine,
                                       desk::ResultsSession& session, desk::InsertFlow& insert,
                                       OpenDialog openDialog)
    : QObject(window), window_(window), host_(host), engine_(engine), session_(session),
      insert_(insert), openDialog_(std::move(openDialog)), saveNumbers_(host) {
    // Each file ResultsFile loads has its registers decoded into the images before the outcome is
    // returned.
    resultsFile_.setRegisterDecoder([](ThermochronImages& images) { decodeRegisters(images); });
    window->setAcceptDrops(true);
    // The filter sees the window's DragEnter and Drop events; eventFilter handles only those two
    // on window_.
    window->installEventFilter(this);
}

// --- Reload ---------------------------------------------------------------------------------

bool ResultsFileActions::readFile(const QString& fileName) {
    desk::ResultsSession& s = session_;
    // Set for the whole load and cleared on every return path below.
    s.readingFile = true;
    insert_.deviceMode = 1;
    const LoadResult r = resultsFile_.load(fsPath(fileName), engine_.images);
    switch (r.outcome) {
    // A file that does not exist returns false with no message.
    case LoadOutcome::Missing:
        s.readingFile = false;
        return false;
    // An Escort file is read by the host, then still goes through the export checks below.
    // r.loaded() decides what is returned.
    case LoadOutcome::EscortFile:
        host_.readEscortFile(fileName);
        break;
    case LoadOutcome::OtherExtension:
        break;
    // Each failure is shown with the icon the load chose, mapped through boxIcon.
    case LoadOutcome::OpenFailed:
    case LoadOutcome::WrongSize:
    case LoadOutcome::ReadFailed:
    case LoadOutcome::NotResults:
        host_.askFiles(boxIcon(r.icon), qs(r.message), QMessageBox::Ok);
        s.readingFile = false;
        return false;
    case LoadOutcome::Loaded: {
        // The registration read from the file becomes the current Thermochron ID before the
        // session processes the image.
        engine_.images.thermochronId = r.registration;
        s.justConnected = true;
        s.justConnected2 = true;
        host_.anchorTimes(fileName);
        // A processing failure still leaves the file shown as reloaded; only the error box is
        // added.
        if (!s.processLoadedFile(r.largeImage()) || !s.failedStage().empty())
            host_.askFiles(QMessageBox::Critical,
                           tx("Failed to process stored results. \r\nEnsure that the file was a "
                              "saved data file.",
                              "RSFailedProcessRecord")
                               .replace("\r\n", "\n"),
                           QMessageBox::Ok);
        host_.showReloaded(fileName);
        break;
    }
    }
    s.readingFile = false;
    // The text export is written only when no file of that name exists, so an earlier export is
    // never overwritten.
    if (host_.textExportChosen()) {
        const QString exportName = desk::textExportName(fileName);
        if (!exportName.isEmpty() && !QFileInfo::exists(exportName))
            host_.exportReadings(exportName, {});
    }
    // The workbook follows only a real load, with afterSave false to mark it as a reload.
    if (r.loaded()) host_.autoExportSpreadsheet(fileName, false);
    return r.loaded();
}

void ResultsFileActions::reloadFile(const QString& fileName) {
    // The image a reload fills is the one the engine may be reading into.
    if (host_.filesLaterIfBusy([this, fileName] { reloadFile(fileName); })) return;
    desk::ResultsSession& s = session_;
    // Only a reload over a logger on the reader must survive that logger's removal; set with
    // no logger present, the flag would swallow the removal of the next logger inserted.
    const bool loggerPresent = insert_.deviceMode == 2;
    s.readingFile = true;
    if (loggerPresent) s.hasReloaded = true;
    // deviceMode is read above because readFile sets it to 1 before loading.
    readFile(fileName);
    // Reloaded results are marked saved, so checkSave will not save or ask about them again.
    s.hasSaved = true;
    s.readingFile = false;
    // Save is disabled and "Save as..." left on, since the results already sit in a file.
    host_.enableSave(false, true);
    // Reader communication resumes only for a Thermochron reader that was communicating.
    if (host_.filesOptions().thermochronReader() && engine_.isCommunicating())
        engine_.resumeCommunicating();
}

void ResultsFileActions::load() {
    // Unsaved results are saved or asked about before the dialog can replace them.
    checkSave();
    // The folder of the last reload wins; before any reload the host's folder is used.
    const QString folder = lastOpenFolder_.isEmpty() ? host_.filesFolder() : lastOpenFolder_;
    const QString filter = "Thermochron " + tx("Saved results", "RSSavedResults ") + " (*.sav)";
    const QString name =
        openDialog_ ? openDialog_(folder, filter)
                    : QFileDialog::getOpenFileName(window_, tx("Reload file", "RSReloadFile"),
                                                   folder, filter);
    // An empty name means the dialog was cancelled.
    if (name.isEmpty()) return;
    lastOpenFolder_ = QFileInfo(name).absolutePath();
    reloadFile(name);
}

void ResultsFileActions::acceptFiles(const QStringList& files) {
    // desk::droppedResultsFile picks the one file to reload; empty means none qualified.
    if (const QString chosen = desk::droppedResultsFile(files); !chosen.isEmpty())
        reloadFile(chosen);
}

QStringList ResultsFileActions::droppedFiles(const QMimeData* mime) {
    QStringList files;
    // A null mime gives an empty list, and URLs that are not local files are skipped.
    if (mime)
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

bool ResultsFileActions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // Only drags that carry URLs are accepted; the event is consumed either way.
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    if (watched == window_ && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The drop is accepted even when no results file is among the files; acceptFiles then does
        // nothing.
        drop->acceptProposedAction();
        acceptFiles(droppedFiles(drop->mimeData()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ResultsFileActions::openCommandLine(const std::vector<std::string>& words) {
    // With no words, hasSaved is left as it was.
    if (words.empty()) return;
    const desk::CommandLineOpen open = desk::commandLineOpen(words);
    if (!open.file.isEmpty() && QFileInfo::exists(open.file)) {
        reloadFile(open.file);
        // The program quits after the export whether or not it was written.
        if (open.convert) {
            // The program ends once the file is written.
            host_.exportReadings(open.csvFile(), [this](bool) { host_.quitSoon(); });
        }
    }
    // Set even when the named file was missing.
    session_.hasSaved = true;
}

// --- Save -----------------------------------------------------------------------------------

std::string ResultsFileActions::SaveNumbers::next() {
    // Takes the next number from the files settings, the same counter the file naming uses.
    return nextSequenceNumber(host.filesSettings());
}

void ResultsFileActions::saveFile(const QString& fileName) {
    // An empty name (a cancelled dialog or no data folder) saves nothing and shows nothing.
    if (fileName.isEmpty()) return;
    desk::ResultsSession& s = session_;
    // For other logger types the write is skipped, and the later steps depend only on whether
    // fileName exists.
    if (host_.filesOptions().thermochronReader()) {
        // The fallback name takes its number from the naming counter (see SaveNumbers).
        resultsFile_.setSequenceNumbers(&saveNumbers_);
        const SaveResult r = resultsFile_.save(engine_.images, fsPath(fileName));
        if (!r.written()) {
            host_.askFiles(QMessageBox::Critical, qs(r.message).replace("\r\n", "\n"),
                           QMessageBox::Ok);
            return;
        }
        s.hasSaved = true;
        s.savedMission = s.missionKey();
        // The evidence gets the path actually written, which differs from fileName after a
        // fallback.
        host_.filesEvidence().fileSaved(qPath(r.writtenTo), r.registration);
        // After a fallback the exports and the after-save steps are skipped, and the file list
        // refreshes with nothing selected.
        if (r.outcome == SaveOutcome::SavedToFallback) {
            // The results are safe under the fallback name; say where they went.
            host_.askFiles(boxIcon(r.icon), qs(r.message).replace("\r\n", "\n"), QMessageBox::Ok);
            host_.filesStatus(qs(r.statusLine));
            host_.resultsFilesChanged({});
            return;
        }
    }
    if (host_.textExportChosen())
        if (const QString exportName = desk::textExportName(fileName); !exportName.isEmpty())
            host_.exportReadings(exportName, {});
    if (QFileInfo::exists(fileName)) host_.autoExportSpreadsheet(fileName, true);
    if (QFileInfo::exists(fileName)) {
        host_.onlineFileSaved();
        host_.filesStatus(tx("Results saved in file:", "RSSavedIn ") + " " + fileName);
        host_.resultsFilesChanged(fileName);
        // The file is safe; the database and the mail server are served on their own threads,
        // each step's failure said and the next one taken all the same.
        // The message is left out when the online list downloads unattended or the options
        // say so; the status line and the file list show where the file went.
        const bool quiet = host_.unattended() || !host_.filesOptions().showSavedMessage;
        // quiet is fixed when the save happens; the information box comes only after the database
        // and e-mail steps are done.
        host_.afterSave(fileName, [this, fileName, quiet] {
            if (!quiet)
                host_.askFiles(QMessageBox::Information,
                               tx("Results saved in file:", "RSSavedIn ") + "\n" + fileName,
                               QMessageBox::Ok);
        });
    } else {
        // The file is missing after the save: a box names it, and no exports or later steps run.
        host_.askFiles(
            QMessageBox::Information,
            tx("Results failed to save to file. Please check the location and permissions.",
               "RSSavedFail ") +
                "\n" + fileName,
            QMessageBox::Ok);
    }
}

// An empty name (cancelled, or no data folder) saves nothing.
void ResultsFileActions::save(bool saveAs, bool withoutDialog) {
    saveFile(host_.newResultsFileName(saveAs, withoutDialog));
}

void ResultsFileActions::saveDownload() {
    save(false, host_.filesOptions().saveWithoutDialog);
}

void ResultsFileActions::checkSave() {
    // desk::saveCheck weighs hasSaved against the autoSave option: save at once, ask, or do
    // nothing.
    switch (desk::saveCheck(session_.hasSaved, host_.filesOptions().autoSave)) {
    case desk::SaveCheck::Save:
        saveDownload();
        break;
    // The save runs only on Yes; No leaves the results unsaved.
    case desk::SaveCheck::Ask:
        if (host_.askFiles(
                QMessageBox::Question,
                tx("Results not saved yet. Do you want to save them now?", "RSSaveResults"),
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            saveDownload();
        break;
    case desk::SaveCheck::Nothing:
        break;
    }
    // Set whatever was chosen, so declining is not asked again for the same results.
    session_.hasSaved = true;
}

} // namespace fw::app
