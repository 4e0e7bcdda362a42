/*
 * Builds results file names for the window around a FileNamer. setUpDataFolder installs the hooks
 * through which the namer takes sequence numbers from settings, asks for a name, asks where to
 * save and shows errors. It then makes sure the results folder exists. The hooks are set only
 * there. options() reads the naming settings afresh on each call, and newResultsFileName and
 * collectorFileName pass them to the namer.
 */
#include "app/results_file_naming.h"

#include "app/qt_strings.h"
#include "core/data_folders.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace fw::app {

ResultsFileNaming::ResultsFileNaming(QWidget* window, NamingHost& host, Dialogs dialogs)
    : window_(window), host_(host), dialogs_(std::move(dialogs)) {}

std::filesystem::path ResultsFileNaming::collectorFileName(const std::string& description) {
    // A collector file is never a save-as, and its description serves as both arguments the namer
    // takes.
    return fileNamer_.getFileName(description, false, options(), description);
}

void ResultsFileNaming::setUpDataFolder() {
    FileNameHooks hooks;
    // nextNumber advances the counter in the settings; peekNumber reads it without advancing.
    hooks.nextNumber = [this] { return nextSequenceNumber(host_.namingSettings()); };
    hooks.peekNumber = [this] { return peekSequenceNumber(host_.namingSettings()); };
    hooks.askRequest = [this](const std::string& defaultText) -> std::optional<std::string> {
        const QString title = tx("File name", "RSFileNameTitle");
        const QString prompt = tx("Please enter the required filename", "RSEnterFileName");
        const QString start = QString::fromStdString(defaultText);
        std::optional<QString> answer;
        // An injected text dialog replaces QInputDialog. A cancel in either gives nullopt, which
        // the namer takes as no name.
        if (dialogs_.text) {
            answer = dialogs_.text(title, prompt, start);
        } else {
            bool ok = false;
            const QString entered =
                QInputDialog::getText(window_, title, prompt, QLineEdit::Normal, start, &ok);
            if (ok) answer = entered;
        }
        if (!answer) return std::nullopt;
        return answer->toStdString();
    };
    hooks.showError = [this](const std::string& message) {
        // Messages may hold "\r\n"; they are shown with plain line breaks.
        host_.tellNaming(QMessageBox::Critical,
                         QString::fromStdString(message).replace("\r\n", "\n"));
    };
    hooks.askSaveAs =
        [this](const std::filesystem::path& folder, const std::string& proposedName,
               const std::string& filterName,
               const std::string& filterPattern) -> std::optional<std::filesystem::path> {
        // The dialog opens on the proposed name inside the folder.
        const QString start = qPath(folder / fsPath(QString::fromStdString(proposedName)));
        const QString filter = QString::fromStdString(filterName + " (" + filterPattern + ")");
        QString chosen;
        if (dialogs_.saveFile) {
            chosen = dialogs_.saveFile(start, filter);
        } else {
            QFileDialog dialog(window_, tx("Save as...", "RSSaveAs"), start, filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // A name typed without ".sav" still gets it, so the file list and the reload
            // dialog find the file.
            if (filterPattern.starts_with("*.") && filterPattern.size() > 2)
                dialog.setDefaultSuffix(QString::fromStdString(filterPattern.substr(2)));
            dialog.selectFile(start);
            // Only an accepted dialog with a selection counts, and its first file is taken.
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().first();
        }
        // An empty choice means cancelled.
        if (chosen.isEmpty()) return std::nullopt;
        return fsPath(chosen);
    };
    fileNamer_.setHooks(std::move(hooks));

    const QString location = host_.resultsFolder();
    // With no results folder set, nothing is created and nothing is said.
    if (location.isEmpty()) return;
    std::error_code ec;
    // An existing folder is left alone, and only a failed creation is reported. The error_code
    // keeps is_directory from throwing.
    if (!std::filesystem::is_directory(fsPath(location), ec) &&
        !createFullDirectory(fsPath(location)))
        host_.tellNaming(QMessageBox::Critical,
                         tx("Unable to create the folder ", "RSUnableCreateFolder") + location);
}

FileNameOptions ResultsFileNaming::options() const {
    FileNameOptions o;
    o.folder = fsPath(host_.resultsFolder());
    // Keys not set give these defaults: format 0, confirm true, logger type 0, serial protocol -1.
    o.fileFormat = readIniInteger(settings::files::FileFormat, host_.namingSettings(), 0);
    o.confirmBeforeSave =
        readIniBool(settings::files::ConfirmLocation, host_.namingSettings(), true);
    o.loggerType = readIniInteger(settings::reader::LoggerType, host_.namingSettings(), 0);
    o.serialProtocol = readIniInteger(settings::reader::SerialProtocol, host_.namingSettings(), -1);
    return o;
}

QString ResultsFileNaming::newResultsFileName(bool saveAs, bool withoutDialog) {
    const std::string description = host_.namingDescription();
    FileNameOptions o = options();
    // withoutDialog overrides the stored "confirm before save", so the namer builds the name
    // without asking.
    if (withoutDialog) o.confirmBeforeSave = false;
    const std::filesystem::path path = fileNamer_.getFileName(description, saveAs, o, description);
    return qPath(path);
}

} // namespace fw::app
