#include "app/readings_table_actions.h"

#include "app/qt_strings.h"
#include "app/readings_table_model.h"
#include "app/report_outputs.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"
#include "desk/report_writer.h"
#include "desk/results_session.h"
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
#include <QPointer>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <climits>

namespace fw::app {

ReadingsTableActions::ReadingsTableActions(
    QWidget* window, ReadingsHost& host, ReadingsTableModel& model, QTableView& view,
    ReportOutputs& outputs, std::function<QString(const QString&, const QString&)> saveFile)
    : QObject(window), window_(window), host_(host), model_(model), view_(view), outputs_(outputs),
      saveFile_(std::move(saveFile)) {}

void ReadingsTableActions::copySelection() {
    const ReadingsTable& table = model_.table();
    const QItemSelectionModel* selection = view_.selectionModel();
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
    const std::string text = table.copyText(all ? 0 : top + 1, left, bottom + 1, right);
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void ReadingsTableActions::selectAllCells() {
    view_.selectAll();
}

void ReadingsTableActions::copyAll() {
    selectAllCells();
    QGuiApplication::clipboard()->setText(QString::fromStdString(model_.table().copyAllText()));
}

void ReadingsTableActions::deleteBefore() {
    const QModelIndex current = view_.currentIndex();
    if (!current.isValid()) return;
    if (host_.askReadings(QMessageBox::Warning,
                          tx("Are you sure you want to delete all log entries before this point?",
                             "RSDeleteBefore"),
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    model_.beginChange();
    model_.table().deleteBefore(current.row() + 1);
    model_.endChange();
    view_.setCurrentIndex(model_.index(0, current.column()));
}

void ReadingsTableActions::deleteAfter() {
    const QModelIndex current = view_.currentIndex();
    if (!current.isValid() || current.row() >= model_.table().rowCount() - 1) return;
    if (host_.askReadings(QMessageBox::Warning,
                          tx("Are you sure you want to delete all log entries after this point?",
                             "RSDeleteAfter"),
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    model_.beginChange();
    model_.table().deleteAfter(current.row() + 1);
    model_.endChange();
    view_.setCurrentIndex(model_.index(current.row(), current.column()));
}

std::optional<HistogramRows> ReadingsTableActions::shownHistogram() const {
    if (!host_.histogramShown()) return std::nullopt;
    return histogramTableRows(host_.reportSession().results(), host_.reportSession().options());
}

void ReadingsTableActions::exportToFile(const QString& fileName,
                                        std::function<void(bool written)> done) {
    desk::ReportWriter* writer = outputs_.writer();
    if (!writer) return; // the window is closing
    QPointer<ReadingsTableActions> self(this);
    writer->textExport(fsPath(fileName), model_.table(), shownHistogram(),
                       [self, done = std::move(done)](const ExportResult& r) {
                           if (!self) return;
                           if (!r.ok)
                               self->tell(QMessageBox::Critical,
                                          QString::fromStdString(r.message).replace("\r\n", "\n"));
                           if (done) done(r.ok);
                       });
}

void ReadingsTableActions::exportButton() {
    const QString name = fileLocation_->text();
    if (name.isEmpty()) return;
    // Bookkeeping for the next export; a failure here never stops the export.
    const QString folder = QFileInfo(name).absolutePath();
    if (IniFile* settings = host_.reportSettings()) {
        writeIniString(settings::files::ExportFolder, settings, folder.toStdString());
        const int next = readIniInteger(settings::files::NextExportNumber, settings, 0) + 1;
        writeIniInteger(settings::files::NextExportNumber, settings, next);
        const QString dir = QString::fromStdString(readIniString(
            settings::files::ExportFolder, settings,
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()));
        fileLocation_->setText(QDir(dir).filePath(QString("Results%1.txt").arg(next)));
    }
    QPointer<ReadingsTableActions> self(this);
    exportToFile(name, [self, name](bool written) {
        if (self && written)
            self->host_.reportStatus(tx("Results saved in file:", "RSSavedIn ") + " " + name);
    });
}

void ReadingsTableActions::tableToFile() {
    QString base = host_.reportDescription().trimmed();
    static const QString bad = "\\/:*?\"<>|";
    for (QChar& c : base)
        if (bad.contains(c) || c.unicode() < 0x20) c = '_';
    if (base.isEmpty()) base = "Readings";
    const QString filter = "Comma Separated Values (*.csv);;XML (*.xml);;Excel (*.xls);;"
                           "Word (*.doc);;HTML (*.html);;Text (*.txt);;"
                           "Excel workbook (*.xlsx);;OpenDocument text (*.odt)";
    const QString start = QDir::current().filePath(base + ".csv");
    const QString name =
        saveFile_ ? saveFile_(start, filter)
                  : QFileDialog::getSaveFileName(window_, "Table to file", start, filter);
    if (name.isEmpty()) return;
    if (name.endsWith(".xlsx", Qt::CaseInsensitive)) {
        outputs_.writeSpreadsheet(name, ReportShape::AllReadings);
        return;
    }
    if (name.endsWith(".odt", Qt::CaseInsensitive)) {
        outputs_.writeWordFile(name);
        return;
    }
    const TableFileKind kind = tableFileKind(name.toStdString());
    if (kind == TableFileKind::Xls || kind == TableFileKind::Doc) {
        tell(QMessageBox::Information,
             tx("Spreadsheet and word-processor files arrive in a later version. Choose CSV, "
                "XML, HTML or text.",
                "RSOfficeLater"));
        return;
    }
    desk::ReportWriter* writer = outputs_.writer();
    if (!writer) return;
    QPointer<ReadingsTableActions> self(this);
    writer->tableFile(fsPath(name), kind, model_.table(), base.toStdString(),
                      [self, name](const ExportResult& r) {
                          if (!self) return;
                          if (!r.ok) {
                              self->tell(QMessageBox::Critical,
                                         tx("Failed to save. Ensure the filename is valid and you "
                                            "have write access to the location: ",
                                            "RSFailedSaveTable") +
                                             name);
                              return;
                          }
                          self->host_.outputWritten("export", name);
                      });
}

std::pair<int, int> ReadingsTableActions::selectedRows() const {
    const QItemSelectionModel* selection = view_.selectionModel();
    if (!selection || !selection->hasSelection()) return {-1, -1};
    int top = INT_MAX, bottom = -1;
    for (const QItemSelectionRange& range : selection->selection()) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
    }
    return {top, bottom};
}

void ReadingsTableActions::selectRows(int first, int last) {
    QItemSelectionModel* selection = view_.selectionModel();
    if (!selection) return;
    const QModelIndex top = model_.index(first, 0);
    const QModelIndex bottom = model_.index(last, model_.columnCount() - 1);
    selection->select(QItemSelection(top, bottom),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(top, QItemSelectionModel::NoUpdate);
    view_.scrollTo(top);
}

void ReadingsTableActions::repaint() {
    view_.viewport()->update();
}

} // namespace fw::app
