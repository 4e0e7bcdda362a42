// The spreadsheet and word-processor exports: the "Excel" button and its menu (three shapes),
// "Word", "Export Histogram", the automatic workbook after a results file is saved or read,
// and "Open the file when written". The workbook and the document are written here as files
// (.xlsx, .odt) on the report writer's thread; the same spreadsheet text still goes on the
// clipboard for pasting.
#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/readings_table_model.h"
#include "core/ini_file.h"
#include "desk/report_writer.h"
#include "report/word_document.h"
#include "report/workbook_writer.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

namespace fw::app {

void MainWindow::addOfficeButtons(QWidget* parent, QBoxLayout* row, const QString& suffix) {
    // The menu is created on the first call only, and later calls attach the same menu to their
    // new button.
    if (!excelMenu_) {
        // One menu of the three shapes, shared by every "Excel" button.
        excelMenu_ = new QMenu(this);
        excelMenu_->setObjectName("ExcelMenu");
        const std::pair<const char*, ReportShape> shapes[] = {
            {"All readings", ReportShape::AllReadings},
            {"Daily min/max", ReportShape::Daily},
            {"Daily min/max + extremes", ReportShape::DailyExtremes}};
        // The object names line up by position with the shapes array, and n steps once per action,
        // so both arrays must keep the same order.
        const char* names[] = {"AllReadings1", "DailyMinMax1", "DailyMinMaxExtremes1"};
        int n = 0;
        for (const auto& [text, shape] : shapes) {
            QAction* action = excelMenu_->addAction(text);
            action->setObjectName(names[n++]);
            connect(action, &QAction::triggered, this,
                    [this, shape = shape] { exportSpreadsheet(shape); });
        }
    }
    // A click writes every reading; the arrow offers the three shapes.
    auto* excel = new QToolButton(parent);
    // The suffix keeps object names apart when several button rows are built.
    excel->setObjectName("ExcelBtn" + suffix);
    excel->setText("Excel");
    excel->setToolTip("Write the readings as a spreadsheet workbook (.xlsx)");
    // With MenuButtonPopup, the main part emits clicked and only the arrow opens the menu.
    excel->setPopupMode(QToolButton::MenuButtonPopup);
    excel->setMinimumWidth(80);
    excel->setMenu(excelMenu_);
    connect(excel, &QToolButton::clicked, this,
            [this] { exportSpreadsheet(ReportShape::AllReadings); });
    auto* word = new QPushButton("Word", parent);
    word->setObjectName("WordBtn" + suffix);
    word->setToolTip("Write the readings as a word-processor document (.odt)");
    connect(word, &QPushButton::clicked, this, &MainWindow::exportWordDocument);
    row->addWidget(excel);
    row->addWidget(word);
}

void MainWindow::buildOfficeButtons(QWidget* group, QBoxLayout* layout) {
    exportHist_ = new QCheckBox("Export Histogram", group);
    exportHist_->setObjectName("ExportHist");
    auto* row = new QHBoxLayout;
    // This row passes an empty suffix, so its buttons are named "ExcelBtn" and "WordBtn".
    addOfficeButtons(group, row, {});
    row->addWidget(exportHist_);
    row->addStretch(1);
    layout->addLayout(row);
}

ReportSource MainWindow::reportSource() const {
    ReportSource source;
    // The source points at the model's table instead of holding a copy, so the model must outlive
    // any use of the source.
    source.table = &logModel_->table();
    source.options = session_->options();
    // Only logger type 0 counts as a Thermochron source.
    source.thermochron = optLoggerType() == 0;
    source.detailsText = detailsPlainText_;
    source.registration = engine_->thermochronId();
    source.descriptions = namedDescriptions(session_->descriptions());
    // The limits and colours come from the graph panel, so exports match the graph on screen.
    const auto [low, high] = logGraph_->limits();
    source.lowLimit = low;
    source.highLimit = high;
    source.colours = logGraph_->colours();
    // The sample rate in seconds is taken from the mission in the session's results.
    source.secondsRate = session_->results().mission.sampleRateSeconds;
    return source;
}

QString MainWindow::officeFileName(const QString& extension, const QString& filter) {
    QString start;
    // After a results file, the proposal sits next to it with the new extension. completeBaseName
    // removes only the last suffix, so "run.1.dat" becomes "run.1.xlsx".
    if (!lastResultsFile_.isEmpty()) {
        const QFileInfo results(lastResultsFile_);
        start = results.absoluteDir().filePath(results.completeBaseName() + extension);
    } else {
        // Without a results file, the proposal is "Results" plus the extension, placed in the save
        // location or, if that is empty, in the Documents folder.
        start = QDir(saveLocation().isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                         : saveLocation())
                    .filePath("Results" + extension);
    }
    // The save-file hook replaces the dialog when it is set. An empty name means cancelled, and
    // callers stop on it.
    return env_.dialogs.saveFile ? env_.dialogs.saveFile(start, filter)
                                 : QFileDialog::getSaveFileName(this, QString(), start, filter);
}

void MainWindow::openWrittenDocument(const QString& fileName) {
    // The document opens only while the "Open the file when written" box is checked; an
    // openDocument hook takes the place of the desktop service.
    if (!useExistingWorkbookChk_->isChecked()) return;
    if (env_.openDocument)
        env_.openDocument(fileName);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

// The histogram rows are filled into the caller's object and the source points at them, so the
// caller must keep that object alive while the source is used.
ReportSource MainWindow::reportSource(HistogramRows& histogram) const {
    ReportSource source = reportSource();
    // Without "Export Histogram" checked, the histogram fields stay as reportSource left them.
    if (exportHist_->isChecked()) {
        histogram = histogramTableRows(session_->results(), session_->options());
        source.histogram = &histogram;
        source.histogramHeading = histogramHeading(session_->results());
    }
    return source;
}

// The result decides whether the written callback runs. A failure shows the file name and the
// reason and returns false.
bool MainWindow::reportWritten(const ExportResult& r, const QString& fileName) {
    if (!r.ok) {
        tell(QMessageBox::Critical, tx("Error exporting log details.", "RSExportError") + "\n" +
                                        fileName + "\n" + qs(r.reason));
        return false;
    }
    setStatusPanel(tx("Results saved in file:", "RSSavedIn ") + " " + fileName);
    return true;
}

void MainWindow::writeSpreadsheet(const QString& fileName, ReportShape shape,
                                  std::function<void()> written) {
    // The histogram lives in this call's frame, and the source only points into it.
    HistogramRows histogram;
    const ReportSource source = reportSource(histogram);
    // The same block as always on the clipboard, for pasting into any spreadsheet.
    QGuiApplication::clipboard()->setText(qs(spreadsheetText(source, shape)));
    reports_->workbook(fsPath(fileName), source, shape,
                       [this, fileName, written](const ExportResult& r) {
                           // The callback runs when the report writer reports back, and written
                           // runs only after a successful write.
                           if (reportWritten(r, fileName) && written) written();
                       });
}

void MainWindow::exportSpreadsheet(ReportShape shape) {
    // An empty table returns before any file dialog appears.
    if (logModel_->table().rowCount() == 0) return;
    const QString name = officeFileName(".xlsx", "Excel workbook (*.xlsx)");
    if (name.isEmpty()) return;
    writeSpreadsheet(name, shape, [this, name] { openWrittenDocument(name); });
}

void MainWindow::writeWordFile(const QString& fileName, std::function<void()> written) {
    HistogramRows histogram;
    const ReportSource source = reportSource(histogram);
    // "WORDTEMPLATE": an HTML layout with placeholders; any other name (the default
    // "NORMAL.DOTX") or a missing file leaves the built-in layout.
    const QString t = qs(readIniString("Global", "WORDTEMPLATE", ini(), "NORMAL.DOTX"));
    std::filesystem::path templateFile;
    // The template is used only if its name ends in .html or .htm (in any case, such as
    // "report.HTM") and the file exists; otherwise the path stays empty.
    if ((t.endsWith(".html", Qt::CaseInsensitive) || t.endsWith(".htm", Qt::CaseInsensitive)) &&
        QFileInfo::exists(t))
        templateFile = fsPath(t);
    reports_->wordDocument(fsPath(fileName), source, templateFile,
                           [this, fileName, written](const ExportResult& r) {
                               // As with the workbook, the written callback runs only on success.
                               if (reportWritten(r, fileName) && written) written();
                           });
}

void MainWindow::exportWordDocument() {
    if (logModel_->table().rowCount() == 0) return;
    const QString name = officeFileName(".odt", "OpenDocument text (*.odt)");
    if (!name.isEmpty()) writeWordFile(name, [this, name] { openWrittenDocument(name); });
}

void MainWindow::autoExportSpreadsheet(const QString& resultsFile, bool replace) {
    // The results file is remembered even when automatic export is off, so later manual exports
    // propose its folder.
    lastResultsFile_ = resultsFile;
    if (!autoexportExcelChk_->isChecked() || logModel_->table().rowCount() == 0) return;
    const QFileInfo results(resultsFile);
    // The workbook takes the results file's folder and base name, so "run.dat" gives "run.xlsx"
    // beside it.
    const QString name = results.absoluteDir().filePath(results.completeBaseName() + ".xlsx");
    // Without replace, an existing workbook is kept and nothing is written.
    if (!replace && QFileInfo::exists(name)) return;
    writeSpreadsheet(name, ReportShape::AllReadings, [this, name] { openWrittenDocument(name); });
}

} // namespace fw::app
