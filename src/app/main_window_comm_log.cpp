// Help > "Save communication log...": the log kept in memory since start-up (communication_log.h)
// written to a file the user chooses, for a bug report.
#include "app/communication_log.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "core/atomic_file.h"
#include "core/log.h"

#include <QDir>
#include <QFileDialog>

namespace fw::app {

// The log comes from the ring in env_ when one is set there, and otherwise from
// communicationLog(); the name comes from the dialog in env_.dialogs when one is set, which takes
// no caption.
void MainWindow::saveCommunicationLog() {
    const std::shared_ptr<log::RingSink> ring =
        env_.communicationLog ? env_.communicationLog : communicationLog();
    const QString caption = tx("Save communication log", "RSSaveCommLog");
    const QString filter = tx("Text files", "RSTextFiles") + " (*.txt)";
    const QString start = QDir(saveLocation()).filePath("communication-log.txt");
    const QString name = env_.dialogs.saveFile
                             ? env_.dialogs.saveFile(start, filter)
                             : QFileDialog::getSaveFileName(this, caption, start, filter);
    // An empty name means the dialog was cancelled, so nothing is written and nothing is reported.
    if (name.isEmpty()) return;
    // If neither ring exists, this empty one-entry sink is formatted instead, so the user still
    // gets a file.
    const log::RingSink empty(1);
    std::string error;
    // On failure the box shows the native path and the text filled into error, then returns before
    // anything is logged or shown in the status panel.
    if (!writeFileAtomically(fsPath(name), communicationLogText(ring ? *ring : empty), &error)) {
        tell(QMessageBox::Critical, tx("Failed to write to file. ", "RSFailedWriteFile") +
                                        QDir::toNativeSeparators(name) + "\n" +
                                        QString::fromStdString(error));
        return;
    }
    FW_LOG(log::Tag::App, log::Level::Info, "Communication log saved in " + name.toStdString());
    setStatusPanel(tx("Communication log saved in ", "RSCommLogSaved") +
                   QDir::toNativeSeparators(name));
}

} // namespace fw::app
