// Names of new results files in the main window: the FileNamer bound to the window's dialogs
// and settings, the naming options it reads, and the data folder made at start-up.
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "core/data_folders.h"
#include "core/ini_file.h"
#include "core/translate.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <filesystem>

namespace fw::app {

void MainWindow::setUpDataFolder() {
    FileNameHooks hooks;
    hooks.nextNumber = [this] { return nextSequenceNumber(ini()); };
    hooks.peekNumber = [this] { return peekSequenceNumber(ini()); };
    hooks.askRequest = [this](const std::string& defaultText) -> std::optional<std::string> {
        const QString title = tx("File name", "RSFileNameTitle");
        const QString prompt = tx("Please enter the required filename", "RSEnterFileName");
        const QString start = QString::fromStdString(defaultText);
        std::optional<QString> answer;
        if (env_.dialogs.text) {
            answer = env_.dialogs.text(title, prompt, start);
        } else {
            bool ok = false;
            const QString entered =
                QInputDialog::getText(this, title, prompt, QLineEdit::Normal, start, &ok);
            if (ok) answer = entered;
        }
        if (!answer) return std::nullopt;
        return answer->toStdString();
    };
    hooks.showError = [this](const std::string& message) {
        tell(QMessageBox::Critical, QString::fromStdString(message).replace("\r\n", "\n"));
    };
    hooks.askSaveAs =
        [this](const std::filesystem::path& folder, const std::string& proposedName,
               const std::string& filterName,
               const std::string& filterPattern) -> std::optional<std::filesystem::path> {
        const QString start = qPath(folder / fsPath(QString::fromStdString(proposedName)));
        const QString filter = QString::fromStdString(filterName + " (" + filterPattern + ")");
        QString chosen;
        if (env_.dialogs.saveFile) {
            chosen = env_.dialogs.saveFile(start, filter);
        } else {
            QFileDialog dialog(this, tx("Save as...", "RSSaveAs"), start, filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // A name typed without ".sav" still gets it, so the file list and the reload
            // dialog find the file.
            if (filterPattern.starts_with("*.") && filterPattern.size() > 2)
                dialog.setDefaultSuffix(QString::fromStdString(filterPattern.substr(2)));
            dialog.selectFile(start);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().first();
        }
        if (chosen.isEmpty()) return std::nullopt;
        return fsPath(chosen);
    };
    fileNamer_.setHooks(std::move(hooks));

    const QString location = saveLocation();
    if (location.isEmpty()) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(fsPath(location), ec) &&
        !createFullDirectory(fsPath(location)))
        tell(QMessageBox::Critical,
             tx("Unable to create the folder ", "RSUnableCreateFolder") + location);
}

FileNameOptions MainWindow::fileNameOptions() const {
    FileNameOptions o;
    o.folder = fsPath(saveLocation());
    o.fileFormat = readIniInteger("FormControl", "FileFormat", ini(), 0);
    o.confirmBeforeSave = optFlag("ChkConfirmLocation", true);
    o.loggerType = optLoggerType();
    o.serialProtocol = readIniInteger("FormControl", "SerialProtocol", ini(), -1);
    return o;
}

std::string MainWindow::namingDescription() const {
    // The slot holds the value decoded from the logger on screen whether or not the slot has
    // a title; the details keep it only for a titled slot.
    const DescriptionSlot& first = session_->descriptions().slot(1);
    if (first.inUse()) return first.currentValue;
    return loggerDescription_.toStdString();
}

QString MainWindow::newResultsFileName(bool saveAs) {
    const std::string description = namingDescription();
    const std::filesystem::path path =
        fileNamer_.getFileName(description, saveAs, fileNameOptions(), description);
    return qPath(path);
}

} // namespace fw::app
