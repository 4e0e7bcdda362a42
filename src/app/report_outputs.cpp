/*
 * ReportOutputs builds a window's report and export controls and turns their state into printed
 * reports, PDFs, workbooks and word-processor documents. Each output gathers its inputs through
 * ReportHost on the window's thread (the graph recorded as a picture, the table, options, limits
 * and texts put into a job or source). It then hands them to desk::ReportWriter, whose callbacks
 * come back here to set the status line, tell errors, and show or open the result. reports_ is the
 * shared state: once stop() resets it, the guarded paths return early and pending() answers 0. The
 * controls made by buildReportGroup and buildOfficeButtons are read later by makeReport and
 * reportSource, so those builders must run before any output is asked for.
 */
#include "app/report_outputs.h"

#include "app/log_graph_panel.h"
#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "chart/log_chart.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "desk/report_writer.h"
#include "desk/results_session.h"
#include "report/report_job.h"
#include "report/word_document.h"
#include "report/workbook_writer.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPicture>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

namespace fw::app {

// The QObject parent is `window`, so Qt deletes this object with the window; the writer is made
// here, so outputs work from construction until stop().
ReportOutputs::ReportOutputs(QWidget* window, ReportHost& host,
                             ReportOutputsEnvironment environment)
    : QObject(window), window_(window), host_(host), env_(std::move(environment)),
      reports_(std::make_unique<desk::ReportWriter>(this)) {}

ReportOutputs::~ReportOutputs() = default;

// Zero once stop() has dropped the writer, so a closing window sees nothing left to wait for.
int ReportOutputs::pending() const {
    return reports_ ? reports_->pending() : 0;
}

void ReportOutputs::stop() {
    // Destroys the writer; makeReport, showFixedReport, cancelReports and the PDF callback test
    // reports_ and do nothing afterwards.
    reports_.reset();
}

// --- Printed reports --------------------------------------------------------------------------

void ReportOutputs::buildReportGroup(QWidget* parent, QBoxLayout* layout) {
    // Each control is named after its settings key so the host can store it when
    // reportControlChanged reports it.
    auto* group = named(new QGroupBox(tx("Report", "RSReportGroup"), parent), "GrpReport");
    auto* grid = new QGridLayout(group);
    grid->addWidget(named(new QLabel(tx("Heading", "RSHeading"), group), "LblHeading"), 0, 0);
    headingTxt_ = named(new QLineEdit("<DATE>", group), settings::reports::Heading);
    grid->addWidget(headingTxt_, 0, 1, 1, 2);
    grid->addWidget(
        named(new QLabel(tx("Display report", "RSDisplayReport"), group), "LblShowInReport"), 1, 0);
    showInReport_ = named(new QComboBox(group), settings::reports::ShowInReport);
    // The item order is the display value: 0 details+graph, 1 readings only, 2 all. makeReport
    // casts this index straight to chart::ReportContent, and printAs receives the same numbers.
    showInReport_->addItems({tx("Details+graph", "RSDetailsGraph"),
                             tx("Readings only", "RSReadingsOnly"),
                             tx("Details+graph+readings", "RSDetailsGraphReadings")});
    grid->addWidget(showInReport_, 1, 1, 1, 2);
    grid->addWidget(named(new QLabel(tx("Readings options", "RSReadingsOptions"), group),
                          "LblRptReadingsOption"),
                    2, 0);
    rptReadingsOption_ = named(new QComboBox(group), settings::reports::ReadingsOption);
    rptReadingsOption_->addItems({tx("All (date,time,reading)", "RSAllDateTimeReading"),
                                  tx("Daily min/max", "RSDailyMinMax"),
                                  tx("Daily min/max + extremes", "RSDailyMinMaxExtremes")});
    grid->addWidget(rptReadingsOption_, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* print = named(new QPushButton(tx("Print", "RSPrint"), group), "PrintBtn");
    connect(print, &QPushButton::clicked, this, &ReportOutputs::printReport);
    auto* pdf = named(new QPushButton(tx("Save as PDF...", "RSSaveAsPdf"), group), "PdfBtn");
    connect(pdf, &QPushButton::clicked, this, &ReportOutputs::saveReportPdf);
    calibrationCertificateBtn_ =
        named(new QPushButton(tx("Calibration Certificate", "RSCalibrationCertificate"), group),
              "CalibrationCertificateBtn");
    // Hidden until setDetails passes showCertificate as true.
    calibrationCertificateBtn_->setVisible(false);
    connect(calibrationCertificateBtn_, &QPushButton::clicked, this,
            &ReportOutputs::showCalibrationReport);
    buttons->addWidget(print);
    buttons->addWidget(pdf);
    buttons->addWidget(calibrationCertificateBtn_);
    buttons->addStretch(1);
    grid->addLayout(buttons, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    // Combo boxes report on every index change, the heading only when editing finishes, so typing
    // does not store each keystroke.
    for (QComboBox* box : {showInReport_, rptReadingsOption_})
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, box] { host_.reportControlChanged(box); });
    connect(headingTxt_, &QLineEdit::editingFinished, this,
            [this] { host_.reportControlChanged(headingTxt_); });
}

void ReportOutputs::addPrintButtons(QWidget* parent, QBoxLayout* row) {
    // The numbers are "Display report" indices: "Print All" 2 (details, graph and readings),
    // "Print Summary" 0, "Print Table" 1.
    const std::pair<const char*, int> buttons[] = {
        {"Print All", 2}, {"Print Summary", 0}, {"Print Table", 1}};
    const char* names[] = {"PrintAllBtn", "PrintSummaryBtn", "PrintTableBtn"};
    const char* keys[] = {"RSPrintAll", "RSPrintSummary", "RSPrintTable"};
    // The three arrays are kept in step; index i picks a button's text, translation key and object
    // name.
    for (std::size_t i = 0; i < 3; ++i) {
        auto* button = named(new QPushButton(tx(buttons[i].first, keys[i]), parent), names[i]);
        const int display = buttons[i].second;
        connect(button, &QPushButton::clicked, this, [this, display] { printAs(display); });
        row->addWidget(button);
    }
}

void ReportOutputs::buildPrintMenu(QMenu* file) {
    QMenu* print = file->addMenu(tx("Print", "RSPrint"));
    print->setObjectName("Print1");
    // Same indices as the "Display report" box, so each menu item prints exactly what that box
    // would select.
    print->addAction(tx("Details and graph", "RSDetailsAndGraph"), this, [this] { printAs(0); });
    print->addAction(tx("Readings", "RSReadings"), this, [this] { printAs(1); });
    print->addAction(tx("All", "RSAll"), this, [this] { printAs(2); });
}

void ReportOutputs::printAs(int display) {
    // Setting the box also emits currentIndexChanged when the index changes, so the host stores
    // the choice before the report is made from it.
    showInReport_->setCurrentIndex(display);
    printReport();
}

void ReportOutputs::setDetails(std::string plainText, std::vector<std::string> certificateLines,
                               bool showCertificate) {
    detailsPlainText_ = std::move(plainText);
    certificateLines_ = std::move(certificateLines);
    // Without its report group (a window that builds none) there is no button to show.
    if (calibrationCertificateBtn_) calibrationCertificateBtn_->setVisible(showCertificate);
}

void ReportOutputs::makeReport(std::function<void(std::shared_ptr<chart::ReportDocument>)> ready) {
    if (!reports_) return; // the window is closing
    LogGraphPanel& graph = host_.reportGraph();
    chart::ReportJob job;
    // std::max turns the -1 a combo box reports with no current item into 0, so the cast never
    // yields a negative enum value.
    job.content = static_cast<chart::ReportContent>(std::max(0, showInReport_->currentIndex()));
    // "Readings options": all readings, daily, daily with extremes.
    job.tableType = static_cast<ReportShape>(std::max(0, rptReadingsOption_->currentIndex()) + 1);
    job.table = &host_.reportTable();
    job.options = host_.reportSession().options();
    // The slider's limits, already in the display unit.
    std::tie(job.low, job.high) = graph.limits();
    job.folders = chart::reportFoldersFor(QCoreApplication::applicationDirPath().toStdString());
    // The test folder replaces the program folder, which also moves where the logo below is read
    // from.
    if (!reportFolder_.isEmpty()) job.folders.program = fsPath(reportFolder_);
    job.logo = chart::reportLogo(job.folders.program);
    chart::setSettingsTexts(job.texts, host_.reportSettings());
    const QString productName = host_.reportProductName();
    // Only a non-empty product name overrides the app text that setSettingsTexts filled in.
    if (!productName.isEmpty()) job.texts.app = printedByText(productName.toStdString());
    // "<DATE>" is the day of each print: the field keeps it.
    job.texts.title = chart::printedHeading(headingTxt_->text().toStdString()) + " " +
                      host_.reportDescription().toStdString();
    job.texts.details = host_.detailsPaneText().toStdString();
    job.texts.status = host_.statusPaneText().toStdString();
    job.texts.evidence = host_.reportEvidence();
    // The graph is recorded here (it is a widget); the pages are laid out on the writer's
    // thread from a copy of the table.
    std::optional<QPicture> chart;
    // A table-only report, or a panel without a chart, leaves `chart` empty and no picture is
    // recorded.
    if (job.content != chart::ReportContent::Table && graph.chart())
        chart = chart::recordChart(*graph.chart());
    // Said before the job is queued, so the status line and Cancel are up while the writer works.
    preparing();
    reports_->layOutReport(job, std::move(chart),
                           [this, ready = std::move(ready)](desk::ReportWriter::LaidOutReport r) {
                               reportLaidOut(std::move(r.document), r.error, ready);
                           });
}

void ReportOutputs::preparing() {
    host_.reportStatus(tx("Preparing the report...", "RSPreparingReport"));
    emit preparingChanged(true);
}

void ReportOutputs::cancelReports() {
    if (!reports_ || !reports_->cancelLayouts()) return;
    host_.reportStatus(tx("The report was cancelled.", "RSReportCancelled"));
    emit preparingChanged(false);
}

// preparingChanged(false) comes only once no layouts remain, so with two reports queued Cancel
// stays shown until the second one arrives; a stopped writer also gives false.
void ReportOutputs::reportLaidOut(
    std::shared_ptr<chart::ReportDocument> document, const std::string& error,
    const std::function<void(std::shared_ptr<chart::ReportDocument>)>& ready) {
    // Said before the preview opens (it waits until closed).
    emit preparingChanged(reports_ && reports_->layoutsPending() > 0);
    // A null document is the failure case: the status line and a warning carry the writer's
    // reason, and `ready` is never called.
    if (!document) {
        host_.reportStatus(tx("The report could not be made.", "RSReportNotMade"));
        host_.tellReport(QMessageBox::Warning, qs(error));
        return;
    }
    host_.reportStatus(tx("The report is ready.", "RSReportReady"));
    ready(std::move(document));
}

void ReportOutputs::printReport() {
    // outputWritten("print") follows once showReport returns, after the preview is closed, and
    // records no file name.
    makeReport([this](std::shared_ptr<chart::ReportDocument> document) {
        showReport(*document);
        host_.outputWritten("print", {});
    });
}

QString ReportOutputs::askSaveName(const QString& start, const QString& filter) {
    // Both paths answer an empty string when the user cancels, which every caller treats as "write
    // nothing".
    return env_.saveFile ? env_.saveFile(start, filter)
                         : QFileDialog::getSaveFileName(window_, QString(), start, filter);
}

void ReportOutputs::saveReportPdf() {
    makeReport([this](std::shared_ptr<chart::ReportDocument> document) {
        // The default name comes from the last results file, e.g. "trip.a.csv" gives "trip.a.pdf";
        // with none set, the base is empty and the start name is ".pdf".
        const QString start = QFileInfo(lastResultsFile_).completeBaseName() + ".pdf";
        const QString file = askSaveName(start, "PDF (*.pdf)");
        // The name is asked only after layout, so a cancelled dialog discards a finished report;
        // the writer may have stopped while the dialog was open, hence the second test.
        if (file.isEmpty() || !reports_) return;
        host_.reportStatus(tx("Writing the report...", "RSWritingReport"));
        reports_->reportPdf(std::move(document), fsPath(file), [this, file](const ExportResult& r) {
            if (!r.ok) {
                host_.reportStatus(tx("The report could not be written.", "RSReportNotWritten"));
                host_.tellReport(QMessageBox::Critical, qs(r.reason));
                return;
            }
            // On success the status line shows the written path itself.
            host_.reportStatus(file);
            host_.outputWritten("report", file);
        });
    });
}

void ReportOutputs::showReport(chart::ReportDocument& document) {
    if (env_.showReport) {
        env_.showReport(document);
        return;
    }
    // `document` is captured by reference below; exec() blocks here until the preview closes, so
    // the document outlives every paintRequested call.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(chart::ReportDocument::pageLayout());
    QPrintPreviewDialog preview(&printer, window_);
    preview.setObjectName("ReportPreview");
    preview.setWindowTitle(window_->windowTitle());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&document](QPrinter* p) { document.print(*p); });
    // Asks for 900 by 1000, passed through resizeWithinScreen to suit the screen.
    resizeWithinScreen(preview, QSize(900, 1000));
    preview.exec();
}

namespace {

// The fixed reports' logo, read on the report writer's thread.
QImage fixedReportLogo(const std::string& programFolder) {
    // Always the program folder: unlike makeReport, the test template folder does not apply to
    // fixed reports.
    return chart::reportLogo(chart::reportFoldersFor(programFolder).program);
}

} // namespace

void ReportOutputs::showFixedReport(
    std::function<void(chart::ReportDocument&, const std::string& web, const QImage& logo)> build) {
    if (!reports_) return; // the window is closing
    // Only the settings texts are needed here, for the web text handed to `build`.
    ReportTexts texts;
    chart::setSettingsTexts(texts, host_.reportSettings());
    preparing();
    // The web text and program folder are copied into the lambda on the window's thread; the logo
    // is read inside it, on the writer's thread.
    reports_->layOut(
        [build = std::move(build), web = texts.web,
         program = QCoreApplication::applicationDirPath().toStdString()](
            chart::ReportDocument& document, std::string&) {
            build(document, web, fixedReportLogo(program));
            return true;
        },
        [this](desk::ReportWriter::LaidOutReport r) {
            reportLaidOut(
                std::move(r.document), r.error,
                [this](std::shared_ptr<chart::ReportDocument> document) { showReport(*document); });
        });
}

void ReportOutputs::showAnalysisReport(const QString& description, const QString& comments) {
    // Stored before layout starts, so lastAnalysisReport answers even when the report later fails
    // or is cancelled.
    lastAnalysisReport_ = std::pair{description, comments};
    showFixedReport(
        [description = description.toStdString(), comments = comments.toStdString()](
            chart::ReportDocument& document, const std::string& web, const QImage& logo) {
            chart::buildAnalysisReport(document, description, comments, web, logo);
        });
}

void ReportOutputs::showCalibrationReport() {
    // The lines are copied into the lambda, so a setDetails during layout does not change the
    // certificate being built.
    showFixedReport([lines = certificateLines_](chart::ReportDocument& document,
                                                const std::string& web, const QImage& logo) {
        chart::buildCalibrationCertificate(document, lines, web, logo);
    });
}

// --- Spreadsheet and word-processor files -----------------------------------------------------
// The workbook and the document are written as files (.xlsx, .odt) on the report writer's
// thread; the same spreadsheet text still goes on the clipboard for pasting.

void ReportOutputs::addOfficeButtons(QWidget* parent, QBoxLayout* row, const QString& suffix) {
    // Made on the first call and parented to the window; later calls reuse it, so each Excel
    // button shows the same three actions.
    if (!excelMenu_) {
        // One menu of the three shapes, shared by every "Excel" button.
        excelMenu_ = new QMenu(window_);
        excelMenu_->setObjectName("ExcelMenu");
        const std::pair<const char*, ReportShape> shapes[] = {
            {"All readings", ReportShape::AllReadings},
            {"Daily min/max", ReportShape::Daily},
            {"Daily min/max + extremes", ReportShape::DailyExtremes}};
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
    excel->setObjectName("ExcelBtn" + suffix);
    excel->setText("Excel");
    excel->setToolTip("Write the readings as a spreadsheet workbook (.xlsx)");
    excel->setPopupMode(QToolButton::MenuButtonPopup);
    excel->setMinimumWidth(80);
    excel->setMenu(excelMenu_);
    // A plain click, not the arrow, always writes the all-readings shape.
    connect(excel, &QToolButton::clicked, this,
            [this] { exportSpreadsheet(ReportShape::AllReadings); });
    auto* word = new QPushButton("Word", parent);
    word->setObjectName("WordBtn" + suffix);
    word->setToolTip("Write the readings as a word-processor document (.odt)");
    connect(word, &QPushButton::clicked, this, &ReportOutputs::exportWordDocument);
    row->addWidget(excel);
    row->addWidget(word);
}

void ReportOutputs::buildOfficeButtons(QWidget* group, QBoxLayout* layout) {
    // Made only here; reportSource(HistogramRows&) reads it, so this must run before any
    // spreadsheet or word export.
    exportHist_ = new QCheckBox("Export Histogram", group);
    exportHist_->setObjectName(keyName(settings::exports::ExportHistogram));
    auto* row = new QHBoxLayout;
    addOfficeButtons(group, row, {});
    row->addWidget(exportHist_);
    row->addStretch(1);
    layout->addLayout(row);
}

// Read at call time on the window's thread: limits and colours from the graph, the sample rate
// from the session's mission.
ReportSource ReportOutputs::reportSource() const {
    const desk::ResultsSession& session = host_.reportSession();
    LogGraphPanel& graph = host_.reportGraph();
    ReportSource source;
    source.table = &host_.reportTable();
    source.options = session.options();
    source.thermochron = host_.thermochronReader();
    source.detailsText = detailsPlainText_;
    source.registration = host_.reportRegistration();
    source.descriptions = namedDescriptions(session.descriptions());
    const auto [low, high] = graph.limits();
    source.lowLimit = low;
    source.highLimit = high;
    source.colours = graph.colours();
    source.secondsRate = session.results().mission.sampleRateSeconds;
    return source;
}

QString ReportOutputs::officeFileName(const QString& extension, const QString& filter) {
    QString start;
    if (!lastResultsFile_.isEmpty()) {
        const QFileInfo results(lastResultsFile_);
        // E.g. results "D:/data/run1.csv" with ".xlsx" gives "D:/data/run1.xlsx"; with no results
        // file and no results folder, "Results.xlsx" in the Documents folder.
        start = results.absoluteDir().filePath(results.completeBaseName() + extension);
    } else {
        const QString folder = host_.resultsFolder();
        start = QDir(folder.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                         : folder)
                    .filePath("Results" + extension);
    }
    return askSaveName(start, filter);
}

void ReportOutputs::openWrittenDocument(const QString& fileName) {
    // With "Open the file when written" unticked, nothing is opened.
    if (!host_.openWhenWritten()) return;
    if (env_.openDocument)
        env_.openDocument(fileName);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

ReportSource ReportOutputs::reportSource(HistogramRows& histogram) const {
    ReportSource source = reportSource();
    // source.histogram points at the caller's `histogram`, so it is valid only while that object
    // lives; unticked, both stay empty.
    if (exportHist_->isChecked()) {
        const desk::ResultsSession& session = host_.reportSession();
        histogram = histogramTableRows(session.results(), session.options());
        source.histogram = &histogram;
        source.histogramHeading = histogramHeading(session.results());
    }
    return source;
}

bool ReportOutputs::reportWritten(const ExportResult& r, const QString& fileName) {
    if (!r.ok) {
        // The message has three lines: the error text, the file name, then the writer's reason.
        host_.tellReport(QMessageBox::Critical,
                         tx("Error exporting log details.", "RSExportError") + "\n" + fileName +
                             "\n" + qs(r.reason));
        return false;
    }
    host_.reportStatus(tx("Results saved in file:", "RSSavedIn ") + " " + fileName);
    host_.outputWritten("export", fileName);
    return true;
}

void ReportOutputs::writeSpreadsheet(const QString& fileName, ReportShape shape,
                                     std::function<void()> written) {
    HistogramRows histogram;
    const ReportSource source = reportSource(histogram);
    // The same block as always on the clipboard, for pasting into any spreadsheet.
    QGuiApplication::clipboard()->setText(qs(spreadsheetText(source, shape)));
    reports_->workbook(fsPath(fileName), source, shape,
                       [this, fileName, written](const ExportResult& r) {
                           // `written` runs only after reportWritten confirms success, never after
                           // an error message.
                           if (reportWritten(r, fileName) && written) written();
                       });
}

void ReportOutputs::exportSpreadsheet(ReportShape shape) {
    // An empty table writes nothing and no dialog is shown.
    if (host_.reportTable().rowCount() == 0) return;
    const QString name = officeFileName(".xlsx", "Excel workbook (*.xlsx)");
    if (name.isEmpty()) return;
    writeSpreadsheet(name, shape, [this, name] { openWrittenDocument(name); });
}

void ReportOutputs::writeWordFile(const QString& fileName, std::function<void()> written) {
    HistogramRows histogram;
    const ReportSource source = reportSource(histogram);
    // "WORDTEMPLATE": an HTML layout with placeholders; any other name (the default
    // "NORMAL.DOTX") or a missing file leaves the built-in layout.
    const QString t =
        qs(readIniString(settings::program::WordTemplate, host_.reportSettings(), "NORMAL.DOTX"));
    std::filesystem::path templateFile;
    // The extension test ignores case, so "Report.HTML" counts; a relative name is checked against
    // the current directory by QFileInfo::exists.
    if ((t.endsWith(".html", Qt::CaseInsensitive) || t.endsWith(".htm", Qt::CaseInsensitive)) &&
        QFileInfo::exists(t))
        templateFile = fsPath(t);
    reports_->wordDocument(fsPath(fileName), source, templateFile,
                           [this, fileName, written](const ExportResult& r) {
                               if (reportWritten(r, fileName) && written) written();
                           });
}

void ReportOutputs::exportWordDocument() {
    if (host_.reportTable().rowCount() == 0) return;
    const QString name = officeFileName(".odt", "OpenDocument text (*.odt)");
    if (!name.isEmpty()) writeWordFile(name, [this, name] { openWrittenDocument(name); });
}

void ReportOutputs::autoExportSpreadsheet(const QString& resultsFile, bool replace) {
    // Stored even when no workbook follows, so later exports and PDFs default to a name beside
    // this file.
    lastResultsFile_ = resultsFile;
    if (!host_.workbookAfterSave() || host_.reportTable().rowCount() == 0) return;
    const QFileInfo results(resultsFile);
    const QString name = results.absoluteDir().filePath(results.completeBaseName() + ".xlsx");
    // With replace false, an existing workbook beside the results file is kept untouched.
    if (!replace && QFileInfo::exists(name)) return;
    writeSpreadsheet(name, ReportShape::AllReadings, [this, name] { openWrittenDocument(name); });
}

} // namespace fw::app
