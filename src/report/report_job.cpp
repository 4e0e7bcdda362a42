/*
 * Builds ReportDocuments from a ReportJob and from the fixed analysis and certificate texts, plus
 * the small helpers that gather those jobs. buildReport records the chart on the caller's thread
 * and passes it to buildRecordedReport, which appends a graph part, a readings part or both.
 * appendTemplate is the shared path: choose a template from the job's folders, read it, fill it
 * with the job's texts, rows and logo size, and append it with the chart. The fixed reports make
 * their HTML directly and fill it with empty texts and rows.
 */
#include "report/report_job.h"

#include "core/ini_file.h"
#include "core/settings_areas.h"
#include "core/translate.h"
#include "thermochron/report_tables.h"

#include <QDateTime>
#include <QLocale>
#include <QPicture>

#include <optional>

namespace fw::chart {

namespace {

// A null logo gives no size, so the template is filled without one.
std::optional<LogoSize> logoSizeOf(const QImage& logo) {
    if (logo.isNull()) return std::nullopt;
    return reportLogoSize(logo.width(), logo.height());
}

// A choice error is passed on as it is; a read error is prefixed with the template's path and a
// colon.
bool appendTemplate(ReportTemplateKind kind, const ReportJob& job, const ReportRows& rows,
                    const QPicture* chart, ReportDocument& document, std::string& error) {
    const TemplateChoice choice = chooseReportTemplate(kind, job.folders);
    if (!choice.error.empty()) {
        error = choice.error;
        return false;
    }
    std::string html;
    if (!readTemplateFile(choice.path, html, error)) {
        error = choice.path.string() + ": " + error;
        return false;
    }
    document.appendRecorded(fillReportTemplate(html, job.texts, rows, logoSizeOf(job.logo)), chart,
                            job.logo);
    return true;
}

std::string nowText() {
    // The current date and time in the locale's short format, printed in the fixed reports'
    // footers.
    return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
}

} // namespace

bool buildReport(const ReportJob& job, QCustomPlot* chart, ReportDocument& document,
                 std::string& error) {
    std::optional<QPicture> picture;
    // A table-only report never shows the chart, so it is not recorded and null is passed on.
    if (chart && job.content != ReportContent::Table) picture = recordChart(*chart);
    return buildRecordedReport(job, picture ? &*picture : nullptr, document, error);
}

bool buildRecordedReport(const ReportJob& job, const QPicture* chart, ReportDocument& document,
                         std::string& error) {
    // The document is cleared and titled before the table check, so a job without a table leaves
    // an empty document.
    document.clear();
    document.setTitle(job.texts.title);
    if (!job.table) {
        error = "no readings to report";
        return false;
    }
    // The table's column count picks both the graph template and the readings template.
    const std::size_t columns = static_cast<std::size_t>(job.table->columnCount());
    if (job.content != ReportContent::Table) {
        const TextTable all = allReadingsTable(*job.table);
        // The graph part always uses the all-readings table with the fourth field false; the
        // readings part below sets it whenever the shape is not AllReadings.
        ReportRows rows{
            &all, job.low, job.high, false, ReportShape::AllReadings, job.options.tempFormat};
        if (!appendTemplate(graphTemplateFor(columns), job, rows, chart, document, error))
            return false;
        // appendRecorded keeps a part even when the stop flag ended its layout early, so the flag
        // is checked after each append.
        if (document.stopped()) {
            error = "stopped";
            return false;
        }
    }
    if (job.content != ReportContent::Graph) {
        const TextTable table =
            reportTable(*job.table, job.options, job.tableType, job.high, job.low);
        ReportRows rows{&table,        job.low,
                        job.high,      job.tableType != ReportShape::AllReadings,
                        job.tableType, job.options.tempFormat};
        if (!appendTemplate(readingsTemplateFor(columns), job, rows, nullptr, document, error)) {
            // A failed readings part clears the graph part already appended, leaving no half
            // report.
            document.clear();
            return false;
        }
        if (document.stopped()) {
            error = "stopped";
            return false;
        }
    }
    return true;
}

void buildAnalysisReport(ReportDocument& document, const std::string& description,
                         const std::string& comments, const std::string& web, const QImage& logo) {
    document.clear();
    document.setTitle(translate("Analysis Report", "RSAnalysisReport"));
    const std::string html = analysisReportHtml(description, comments, web, nowText());
    // The HTML is already complete, so it is filled with empty texts and rows and appended without
    // a chart.
    document.append(fillReportTemplate(html, {}, {}, logoSizeOf(logo)), nullptr, logo);
}

void buildCalibrationCertificate(ReportDocument& document, const std::vector<std::string>& lines,
                                 const std::string& web, const QImage& logo) {
    document.clear();
    document.setTitle(translate("Calibration Certificate", "RSCalibrationCertificate"));
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        // Every line ends with a carriage return, the last included: "A" and "B" give "A\rB\r".
        text += '\r';
    }
    const std::string html = calibrationCertificateHtml(text, web, nowText());
    document.append(fillReportTemplate(html, {}, {}, logoSizeOf(logo)), nullptr, logo);
}

std::string analysisDescription(std::string detailsText) {
    // Everything from the first "Model" on is cut: "Serial 12 Model X" becomes "Serial 12 "; text
    // without "Model" is kept whole.
    if (const auto at = detailsText.find("Model"); at != std::string::npos) detailsText.erase(at);
    return detailsText;
}

void setSettingsTexts(ReportTexts& texts, const IniFile* settings) {
    const CompanySettings company = CompanySettings::load(settings); // no web page unless set
    texts.app = printedByText(company.productName);
    texts.web = company.web;
}

ReportFolders reportFoldersFor(const std::filesystem::path& programFolder) {
    ReportFolders folders;
    folders.program = programFolder;
    // The graph template's base file is the probe: when it is not beside the program,
    // <parent>/share/frostwick/reports is tried, and the program folder stays when neither has it;
    // `ec` makes filesystem errors count as not found instead of throwing.
    const auto base = reportTemplateFiles(ReportTemplateKind::Graph).base;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(programFolder / base, ec)) {
        const auto installed = programFolder.parent_path() / "share" / "frostwick" / "reports";
        if (std::filesystem::is_regular_file(installed / base, ec)) folders.program = installed;
    }
    folders.user = userDataFolder();
    return folders;
}

std::string printedHeading(const std::string& heading) {
    // Only the exact text "<DATE>" is replaced; "<date>" or " <DATE>" is printed as it stands.
    if (heading != "<DATE>") return heading;
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

} // namespace fw::chart
