// The Log tab's readings table: copy, select, delete before/after, table to file, and the
// text export with the Export button.
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/readings_table_model.h"
#include "core/atomic_file.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "thermochron/readings_table.h"
#include "thermochron/table_writers.h"
#include "thermochron/text_export.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>

namespace fw::app {

// Copies the bounding rectangle of all selected ranges, so cells lying between separate ranges are
// copied too. Nothing happens when no cell is selected.
void MainWindow::copySelection() {
    const ReadingsTable& table = logModel_->table();
    const QItemSelectionModel* selection = commLog_->selectionModel();
    if (!selection || !selection->hasSelection()) return;
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QItemSelectionRange& range : selection->selection()) {
        top = std::min(top, range.top());
        left = std::min(left, range.left());
        bottom = std::max(bottom, range.bottom());
        right = std::max(right, range.right());
    }
    // Every row selected (Ctrl+A): the header row comes with it.
    const bool all =
        top == 0 && bottom == table.rowCount() - 1 && left == 0 && right == table.columnCount() - 1;
    // A partial selection passes view row r as r + 1, e.g. view rows 2 to 4 become 3 to 5; a full
    // selection starts at 0 instead.
    const std::string text = table.copyText(all ? 0 : top + 1, left, bottom + 1, right);
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void MainWindow::selectAllCells() {
    commLog_->selectAll();
}

// The view's selection is set only for display; the clipboard text comes from copyAllText, not
// from the selection.
void MainWindow::copyAll() {
    selectAllCells();
    QGuiApplication::clipboard()->setText(QString::fromStdString(logModel_->table().copyAllText()));
}

// Needs a current cell and a Yes. The table is given the current row plus one, and the cursor then
// moves to the first row in the same column.
void MainWindow::deleteBefore() {
    const QModelIndex current = commLog_->currentIndex();
    if (!current.isValid()) return;
    if (ask(QMessageBox::Warning,
            tx("Are you sure you want to delete all log entries before this point?",
               "RSDeleteBefore"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The table is changed only between beginChange and endChange.
    logModel_->beginChange();
    logModel_->table().deleteBefore(current.row() + 1);
    logModel_->endChange();
    commLog_->setCurrentIndex(logModel_->index(0, current.column()));
}

void MainWindow::deleteAfter() {
    const QModelIndex current = commLog_->currentIndex();
    // Returns before asking when the current row is the last or beyond, e.g. with 10 table rows,
    // row 9 or higher stops here.
    if (!current.isValid() || current.row() >= logModel_->table().rowCount() - 1) return;
    if (ask(QMessageBox::Warning,
            tx("Are you sure you want to delete all log entries after this point?",
               "RSDeleteAfter"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    logModel_->beginChange();
    logModel_->table().deleteAfter(current.row() + 1);
    logModel_->endChange();
    // The cursor stays on the same row and column, which remain after the deletion.
    commLog_->setCurrentIndex(logModel_->index(current.row(), current.column()));
}

bool MainWindow::exportToFile(const QString& fileName) {
    // Histogram rows are built and passed only while the histogram tab is visible; otherwise a
    // null pointer leaves them out.
    const bool histogram = tabControl_->isTabVisible(tabControl_->indexOf(histogramTab_));
    const HistogramRows rows =
        histogram ? histogramTableRows(session_->results(), session_->options()) : HistogramRows{};
    const ExportResult r =
        fw::exportToFile(fsPath(fileName), logModel_->table(), histogram ? &rows : nullptr);
    // Any \r\n in the error text becomes \n before it is shown.
    if (!r.ok) tell(QMessageBox::Critical, QString::fromStdString(r.message).replace("\r\n", "\n"));
    return r.ok;
}

void MainWindow::exportButton() {
    const QString name = fileLocation_->text();
    if (name.isEmpty()) return;
    // Bookkeeping for the next export; a failure here never stops the export.
    const QString folder = QFileInfo(name).absolutePath();
    // Without settings, the field is left as it is and the export still runs.
    if (IniFile* settings = ini()) {
        writeIniString("Global", "FileDirectory", settings, folder.toStdString());
        // A missing counter reads as 0, so the first suggestion is Results1.txt. E.g. exporting to
        // D:/out/Results4.txt with the counter at 4 leaves D:/out/Results5.txt in the field.
        const int next = readIniInteger("Global", "NextFileNumber", settings, 0) + 1;
        writeIniInteger("Global", "NextFileNumber", settings, next);
        // FileDirectory was just written, so it normally reads back as this export's folder; the
        // Documents folder is only the default.
        const QString dir = QString::fromStdString(readIniString(
            "Global", "FileDirectory", settings,
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()));
        fileLocation_->setText(QDir(dir).filePath(QString("Results%1.txt").arg(next)));
    }
    // The name captured before the field changed is the one exported, and the status line is set
    // only on success.
    if (exportToFile(name)) setStatusPanel(tx("Results saved in file:", "RSSavedIn ") + " " + name);
}

void MainWindow::tableToFile() {
    // Characters not allowed in Windows file names, and control characters, become underscores,
    // e.g. "Truck 7/A" gives "Truck 7_A". Only an empty description falls back to "Readings".
    QString base = loggerDescription_.trimmed();
    static const QString bad = "\\/:*?\"<>|";
    for (QChar& c : base)
        if (bad.contains(c) || c.unicode() < 0x20) c = '_';
    if (base.isEmpty()) base = "Readings";
    const QString filter = "Comma Separated Values (*.csv);;XML (*.xml);;Excel (*.xls);;"
                           "Word (*.doc);;HTML (*.html);;Text (*.txt);;"
                           "Excel workbook (*.xlsx);;OpenDocument text (*.odt)";
    const QString start = QDir::current().filePath(base + ".csv");
    // A saveFile hook from env_ replaces the Qt dialog; either one starts at the base name with
    // .csv in the current directory.
    const QString name = env_.dialogs.saveFile
                             ? env_.dialogs.saveFile(start, filter)
                             : QFileDialog::getSaveFileName(this, "Table to file", start, filter);
    if (name.isEmpty()) return;
    // Workbook and OpenDocument names are caught by their suffix, in any letter case, before
    // tableFileKind is asked.
    if (name.endsWith(".xlsx", Qt::CaseInsensitive)) {
        writeSpreadsheet(name, ReportShape::AllReadings);
        return;
    }
    if (name.endsWith(".odt", Qt::CaseInsensitive)) {
        writeWordFile(name);
        return;
    }
    const TableFileKind kind = tableFileKind(name.toStdString());
    // The older Excel and Word formats are refused with a note instead of being written.
    if (kind == TableFileKind::Xls || kind == TableFileKind::Doc) {
        tell(QMessageBox::Information,
             tx("Spreadsheet and word-processor files arrive in a later version. Choose CSV, "
                "XML, HTML or text.",
                "RSOfficeLater"));
        return;
    }
    std::string text;
    std::string error;
    // The text is built in memory first and written in one atomic call. A failure in either step
    // gives the same message, naming the file.
    if (!tableFileText(kind, logModel_->table(), base.toStdString(), text) ||
        !writeFileAtomically(fsPath(name), text, &error))
        tell(QMessageBox::Critical,
             tx("Failed to save. Ensure the filename is valid and you have write access to the "
                "location: ",
                "RSFailedSaveTable") +
                 name);
}

} // namespace fw::app
