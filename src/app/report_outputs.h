#pragma once
// The report outputs of the results on screen: the printed report (its controls on the Actions
// tab, "Print" with its menu and graph-toolbar twins, the PDF, the analysis report and the
// calibration certificate, shown in a print preview from which it is printed), and the
// spreadsheet and word-processor files ("Excel" with its three shapes, "Word", "Export
// Histogram", the automatic workbook beside a results file). The files are written, and the
// printed report laid out, on the report writer's thread; the window goes on meanwhile. The
// window builds the buttons through it and answers what it asks (ReportHost).

#include "report/report_source.h"
#include "thermochron/report_tables.h"
#include "thermochron/text_export.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

namespace fw {
class IniFile;
class ReadingsTable;
} // namespace fw
namespace fw::chart {
class ReportDocument;
}
namespace fw::desk {
class ReportWriter;
class ResultsSession;
} // namespace fw::desk

namespace fw::app {

class LogGraphPanel;

// What the report outputs read from the window and ask it to do.
class ReportHost {
public:
    virtual ~ReportHost() = default;
    virtual const ReadingsTable& reportTable() const = 0;
    virtual const desk::ResultsSession& reportSession() const = 0;
    virtual LogGraphPanel& reportGraph() const = 0;
    virtual IniFile* reportSettings() const = 0;
    // The logger's registration number, and whether the reader is the Thermochron reader.
    virtual std::string reportRegistration() const = 0;
    virtual bool thermochronReader() const = 0;
    // The product title from Global/ProductName.
    virtual QString reportProductName() const = 0;
    // The logger's description, the details and status panes as they show.
    virtual QString reportDescription() const = 0;
    virtual QString detailsPaneText() const = 0;
    virtual QString statusPaneText() const = 0;
    // The folder new results files go to (empty: none set).
    virtual QString resultsFolder() const = 0;
    // The Actions tab's "Open the file when written" and automatic workbook choices.
    virtual bool openWhenWritten() const = 0;
    virtual bool workbookAfterSave() const = 0;
    virtual void tellReport(QMessageBox::Icon icon, const QString& text) = 0;
    virtual void reportStatus(const QString& text) = 0;
    // A report control changed: kept in the settings.
    virtual void reportControlChanged(QWidget* control) = 0;
    // The evidence lines every page of a report carries (the results file's hash, seal
    // status, signatures, and the basis of its times).
    virtual std::string reportEvidence() const { return {}; }
    // An output was written ("export", "report", "print") to `file` (empty for a print), for
    // the audit trail.
    virtual void outputWritten(const std::string& action, const QString& file) {
        (void)action;
        (void)file;
    }
};

// Where the outputs go; each unset member: the real dialog or program.
struct ReportOutputsEnvironment {
    // Save dialog: the chosen name, empty when cancelled.
    std::function<QString(const QString& startName, const QString& filter)> saveFile;
    // Opens a written spreadsheet or document.
    std::function<void(const QString& file)> openDocument;
    // Shows a printed report (else the print preview).
    std::function<void(chart::ReportDocument& report)> showReport;
};

class ReportOutputs : public QObject {
    Q_OBJECT
public:
    // `window`: the dialogs' parent and the print preview's title.
    ReportOutputs(QWidget* window, ReportHost& host, ReportOutputsEnvironment environment);
    ~ReportOutputs() override;

    // The "Report" group (heading, "Display report", "Readings options", print, PDF and the
    // calibration certificate) at the end of `layout`.
    void buildReportGroup(QWidget* parent, QBoxLayout* layout);
    // "Print All", "Print Summary", "Print Table" on `row`; the File menu's "Print" items.
    void addPrintButtons(QWidget* parent, QBoxLayout* row);
    void buildPrintMenu(QMenu* file);
    // "Excel" (with the shapes' menu) and "Word" on `row`, named ExcelBtn/WordBtn + suffix.
    void addOfficeButtons(QWidget* parent, QBoxLayout* row, const QString& suffix);
    // The office buttons and "Export Histogram" on a row of their own at the end of `layout`.
    void buildOfficeButtons(QWidget* group, QBoxLayout* layout);

    // The controls kept in the settings.
    QLineEdit* heading() const { return headingTxt_; }
    QComboBox* display() const { return showInReport_; }
    QComboBox* readingsOption() const { return rptReadingsOption_; }
    QCheckBox* exportHistogram() const { return exportHist_; }

    // The details step's outputs: the details as plain text (the exports' details) and the
    // calibration certificate's lines (its button shown when there is one to show).
    void setDetails(std::string plainText, std::vector<std::string> certificateLines,
                    bool showCertificate);
    const std::string& detailsText() const { return detailsPlainText_; }

    // "Print": the report "Display report" names, laid out on the report writer's thread and
    // shown when ready; printAs sets it first.
    void printReport();
    void printAs(int display);
    // The same report, written as a PDF file on the report writer's thread.
    void saveReportPdf();
    // The calibration certificate, and "Show analysis report" with the time analysis's
    // description and results (lines end in CR): laid out on the report writer's thread and
    // shown when ready, as the printed report.
    void showCalibrationReport();
    void showAnalysisReport(const QString& description, const QString& comments);
    // Cancel while a report is prepared for the screen (or before "Save as PDF..." asks for its
    // name): the reports asked so far are not shown and the status line says so; the files
    // asked for are still written.
    void cancelReports();
    // The texts last handed to the analysis report (description, comments).
    const std::optional<std::pair<QString, QString>>& lastAnalysisReport() const {
        return lastAnalysisReport_;
    }

    // Written on the report writer's thread; `written` runs once the file is there.
    void writeSpreadsheet(const QString& fileName, ReportShape shape,
                          std::function<void()> written = {});
    void writeWordFile(const QString& fileName, std::function<void()> written = {});
    void exportSpreadsheet(ReportShape shape);
    void exportWordDocument();
    // After a results file is saved or read: the workbook beside it when asked for.
    void autoExportSpreadsheet(const QString& resultsFile, bool replace);

    // The report writer (the text exports go through it too, after the files asked before
    // them); null once stopped.
    desk::ReportWriter* writer() const { return reports_.get(); }
    // Exports not yet written.
    int pending() const;
    // Stops the report writer's thread (the window's close).
    void stop();
    // Tests: the printed reports' base templates are read from here instead of the program's
    // folder.
    QString& templateFolder() { return reportFolder_; }
    // Shows a printed report (the environment's showReport, else the print preview).
    void showReport(chart::ReportDocument& document);

signals:
    // A report began or ended being prepared: whether any still is (a Cancel shows meanwhile).
    void preparingChanged(bool preparing);

private:
    ReportSource reportSource() const;
    // The source with the histogram too when "Export Histogram" is ticked (kept in `histogram`).
    ReportSource reportSource(HistogramRows& histogram) const;
    // Says where a report went, or why it was not written; true when it was.
    bool reportWritten(const ExportResult& r, const QString& fileName);
    QString officeFileName(const QString& extension, const QString& filter);
    QString askSaveName(const QString& start, const QString& filter);
    void openWrittenDocument(const QString& fileName);
    // The report of the controls as they stand, laid out on the report writer's thread; `ready`
    // gets it on the window's thread (a warning told instead when it cannot be made).
    void makeReport(std::function<void(std::shared_ptr<chart::ReportDocument>)> ready);
    // The status line says a report is being prepared, and a Cancel shows.
    void preparing();
    // A report laid out (`document`) or not (null, with the reason): said on the status line
    // (the reason in a warning); a report made goes to `ready`.
    void reportLaidOut(std::shared_ptr<chart::ReportDocument> document, const std::string& error,
                       const std::function<void(std::shared_ptr<chart::ReportDocument>)>& ready);
    // A fixed report (the analysis report, the calibration certificate) built by `build` from
    // the web text and the logo, on the report writer's thread, and shown when ready.
    void showFixedReport(
        std::function<void(chart::ReportDocument&, const std::string& web, const QImage& logo)>
            build);

    QWidget* window_;
    ReportHost& host_;
    ReportOutputsEnvironment env_;
    std::unique_ptr<desk::ReportWriter> reports_;
    QMenu* excelMenu_ = nullptr;
    QCheckBox* exportHist_ = nullptr; // "Export Histogram"
    QLineEdit* headingTxt_ = nullptr;
    QComboBox* showInReport_ = nullptr;
    QComboBox* rptReadingsOption_ = nullptr;
    QPushButton* calibrationCertificateBtn_ = nullptr;
    std::vector<std::string> certificateLines_; // the calibration certificate's lines
    QString lastResultsFile_;      // the results file last saved or read (exports go beside it)
    std::string detailsPlainText_; // the details pane as plain text (the exports' details)
    std::optional<std::pair<QString, QString>> lastAnalysisReport_;
    QString reportFolder_;
};

} // namespace fw::app
