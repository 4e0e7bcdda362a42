// Printed reports: the report controls of the Actions tab ("Display report", "Readings
// options", the heading), "Print" and its menu and graph-toolbar twins, the PDF, the
// analysis report and the calibration certificate. The report is shown in a print preview,
// from which it is printed.
#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/readings_table_model.h"
#include "chart/log_chart.h"
#include "report/report_job.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

namespace fw::app {

void MainWindow::buildReportGroup(QBoxLayout* layout) {
    auto* group = named(new QGroupBox(tx("Report", "RSReportGroup"), actionsTab_), "GrpReport");
    auto* grid = new QGridLayout(group);
    grid->addWidget(named(new QLabel(tx("Heading", "RSHeading"), group), "LblHeading"), 0, 0);
    // "<DATE>" is the default heading.
    headingTxt_ = named(new QLineEdit("<DATE>", group), "HeadingTxt");
    grid->addWidget(headingTxt_, 0, 1, 1, 2);
    grid->addWidget(
        named(new QLabel(tx("Display report", "RSDisplayReport"), group), "LblShowInReport"), 1, 0);
    showInReport_ = named(new QComboBox(group), "ShowInReport");
    // The item order is the display index that printAs and makeReport use: 0 is details and graph,
    // 1 is readings, 2 is all.
    showInReport_->addItems({tx("Details+graph", "RSDetailsGraph"),
                             tx("Readings only", "RSReadingsOnly"),
                             tx("Details+graph+readings", "RSDetailsGraphReadings")});
    grid->addWidget(showInReport_, 1, 1, 1, 2);
    grid->addWidget(named(new QLabel(tx("Readings options", "RSReadingsOptions"), group),
                          "LblRptReadingsOption"),
                    2, 0);
    rptReadingsOption_ = named(new QComboBox(group), "RptReadingsOption");
    // The index of this box is turned into a report shape in makeReport, so the item order must
    // match that mapping.
    rptReadingsOption_->addItems({tx("All (date,time,reading)", "RSAllDateTimeReading"),
                                  tx("Daily min/max", "RSDailyMinMax"),
                                  tx("Daily min/max + extremes", "RSDailyMinMaxExtremes")});
    grid->addWidget(rptReadingsOption_, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* print = named(new QPushButton(tx("Print", "RSPrint"), group), "PrintBtn");
    connect(print, &QPushButton::clicked, this, &MainWindow::printReport);
    auto* pdf = named(new QPushButton(tx("Save as PDF...", "RSSaveAsPdf"), group), "PdfBtn");
    connect(pdf, &QPushButton::clicked, this, &MainWindow::saveReportPdf);
    calibrationCertificateBtn_ =
        named(new QPushButton(tx("Calibration Certificate", "RSCalibrationCertificate"), group),
              "CalibrationCertificateBtn");
    // The calibration certificate button starts hidden.
    calibrationCertificateBtn_->setVisible(false);
    connect(calibrationCertificateBtn_, &QPushButton::clicked, this,
            &MainWindow::showCalibrationReport);
    buttons->addWidget(print);
    buttons->addWidget(pdf);
    buttons->addWidget(calibrationCertificateBtn_);
    buttons->addStretch(1);
    grid->addLayout(buttons, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    // The boxes are saved whenever their index changes, including changes made by printAs; the
    // heading is saved when editing finishes.
    for (QComboBox* box : {showInReport_, rptReadingsOption_})
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { saveToIni(box); });
    connect(headingTxt_, &QLineEdit::editingFinished, this, [this] { saveToIni(headingTxt_); });
}

void MainWindow::addPrintButtons(QWidget* parent, QBoxLayout* row) {
    // Each number is an index of "Display report": Print All is 2, Print Summary is 0 and Print
    // Table is 1.
    const std::pair<const char*, int> buttons[] = {
        {"Print All", 2}, {"Print Summary", 0}, {"Print Table", 1}};
    const char* names[] = {"PrintAllBtn", "PrintSummaryBtn", "PrintTableBtn"};
    const char* keys[] = {"RSPrintAll", "RSPrintSummary", "RSPrintTable"};
    // The three arrays are parallel by position.
    for (std::size_t i = 0; i < 3; ++i) {
        auto* button = named(new QPushButton(tx(buttons[i].first, keys[i]), parent), names[i]);
        const int display = buttons[i].second;
        connect(button, &QPushButton::clicked, this, [this, display] { printAs(display); });
        row->addWidget(button);
    }
}

void MainWindow::buildPrintMenu(QMenu* file) {
    QMenu* print = file->addMenu(tx("Print", "RSPrint"));
    print->setObjectName("Print1");
    // The menu items use the same display indices as the buttons.
    print->addAction(tx("Details and graph", "RSDetailsAndGraph"), this, [this] { printAs(0); });
    print->addAction(tx("Readings", "RSReadings"), this, [this] { printAs(1); });
    print->addAction(tx("All", "RSAll"), this, [this] { printAs(2); });
}

void MainWindow::printAs(int display) {
    // The choice stays in the combo box and, through its change signal, is saved to the ini.
    showInReport_->setCurrentIndex(display);
    printReport();
}

std::unique_ptr<chart::ReportDocument> MainWindow::makeReport() {
    chart::ReportJob job;
    // The max(0, …) turns an index of -1 (no current item) into 0.
    job.content = static_cast<chart::ReportContent>(std::max(0, showInReport_->currentIndex()));
    // "Readings options": all readings, daily, daily with extremes.
    job.tableType = static_cast<ReportShape>(std::max(0, rptReadingsOption_->currentIndex()) + 1);
    job.table = &logModel_->table();
    job.options = session_->options();
    // The slider's limits, already in the display unit.
    std::tie(job.low, job.high) = logGraph_->limits();
    job.folders = chart::reportFoldersFor(QCoreApplication::applicationDirPath().toStdString());
    // A set report folder replaces the program folder before the logo is looked up, so the logo
    // comes from that folder.
    if (!reportFolder_.isEmpty()) job.folders.program = fsPath(reportFolder_);
    job.logo = chart::reportLogo(job.folders.program);
    chart::setSettingsTexts(job.texts, ini());
    // The settings texts are read first, and a product name then replaces the app line.
    if (!productName_.isEmpty()) job.texts.app = printedByText(productName_.toStdString());
    // "<DATE>" is the day of each print: the field keeps it.
    job.texts.title = chart::printedHeading(headingTxt_->text().toStdString()) + " " +
                      loggerDescription_.toStdString();
    job.texts.details = detailsTxt_->toPlainText().toStdString();
    job.texts.status = resultsTxt_->toPlainText().toStdString();
    auto document = std::make_unique<chart::ReportDocument>();
    std::string error;
    // A build error is shown as a warning, and nullptr tells the callers to stop.
    if (!chart::buildReport(job, logGraph_->chart(), *document, error)) {
        tell(QMessageBox::Warning, qs(error));
        return nullptr;
    }
    return document;
}

void MainWindow::printReport() {
    if (auto document = makeReport()) showReport(*document);
}

void MainWindow::saveReportPdf() {
    auto document = makeReport();
    if (!document) return;
    // The proposal is only a file name, the results file's base name with ".pdf", and has no
    // folder.
    const QString start = QFileInfo(lastResultsFile_).completeBaseName() + ".pdf";
    const QString filter = "PDF (*.pdf)";
    const QString file = env_.dialogs.saveFile
                             ? env_.dialogs.saveFile(start, filter)
                             : QFileDialog::getSaveFileName(this, QString(), start, filter);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty()) return;
    std::string error;
    // On success, the status panel shows the file that was written.
    if (!document->writePdf(fsPath(file), error))
        tell(QMessageBox::Critical, qs(error));
    else
        setStatusPanel(file);
}

void MainWindow::showReport(chart::ReportDocument& document) {
    // The showReport hook replaces the preview when it is set.
    if (env_.showReport) {
        env_.showReport(document);
        return;
    }
    // The page layout comes from the report document, so the preview and the printout use the same
    // page.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(chart::ReportDocument::pageLayout());
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName("ReportPreview");
    preview.setWindowTitle(windowTitle());
    // The lambda holds the document by reference, and exec runs the preview to its end before this
    // method returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&document](QPrinter* p) { document.print(*p); });
    preview.resize(900, 1000);
    preview.exec();
}

namespace {

// The fixed reports' web address and logo.
std::pair<std::string, QImage> fixedReportInputs(const IniFile* settings) {
    // Of the settings texts, only the web address is kept.
    ReportTexts texts;
    chart::setSettingsTexts(texts, settings);
    // Here the program folder comes from the application directory alone, and reportFolder_ is not
    // consulted.
    const auto folders =
        chart::reportFoldersFor(QCoreApplication::applicationDirPath().toStdString());
    return {texts.web, chart::reportLogo(folders.program)};
}

} // namespace

void MainWindow::showAnalysisReport(const QString& description, const QString& comments) {
    // The texts are stored before the report is built.
    lastAnalysisReport_ = AnalysisReportTexts{description, comments};
    chart::ReportDocument document;
    const auto [web, logo] = fixedReportInputs(ini());
    chart::buildAnalysisReport(document, description.toStdString(), comments.toStdString(), web,
                               logo);
    showReport(document);
}

void MainWindow::showCalibrationReport() {
    chart::ReportDocument document;
    const auto [web, logo] = fixedReportInputs(ini());
    // The certificate is built from certificateLines_ as they are at the moment of the click.
    chart::buildCalibrationCertificate(document, certificateLines_, web, logo);
    showReport(document);
}

} // namespace fw::app
