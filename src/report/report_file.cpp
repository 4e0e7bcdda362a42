#include "report/report_file.h"

#include "chart/graph_file.h"
#include "chart/log_chart.h"
#include "core/ini_file.h"
#include "report/report_job.h"
#include "thermochron/details_text.h"

#include <QApplication>
#include <QCoreApplication>

namespace fw::chart {

bool renderReportFile(const ReportRequest& request, std::string& error) {
    const auto app = offscreenApplication();
    LoadedResults& loaded = *request.loaded;
    const DetailsResult details = loaded.details();
    const std::unique_ptr<IniFile> settings = openUserSettings();

    ReportJob job;
    job.folders = reportFoldersFor(QCoreApplication::applicationDirPath().toStdString());
    job.logo = reportLogo(job.folders.program);
    setSettingsTexts(job.texts, settings.get());
    job.texts.evidence = request.evidence;
    ReportDocument document;
    if (request.kind == ReportKind::Analysis) {
        buildAnalysisReport(document, analysisDescription(details.details.toPlainText()),
                            request.comments, job.texts.web, job.logo);
    } else if (request.kind == ReportKind::Certificate) {
        buildCalibrationCertificate(document, details.certificateLines, job.texts.web, job.logo);
    } else {
        job.content = request.kind == ReportKind::Table  ? ReportContent::Table
                      : request.kind == ReportKind::Both ? ReportContent::Both
                                                         : ReportContent::Graph;
        job.tableType = request.tableType;
        job.table = &loaded.table();
        job.options = loaded.options();
        job.low = request.graph.lowLimit;
        job.high = request.graph.highLimit;
        job.texts.title = printedHeading(request.heading) + " " + details.loggerDescription;
        job.texts.details = details.details.toPlainText();
        job.texts.status = details.status.toPlainText();
        LogChart chart;
        chart.resize(1366, 768);
        chart.setGraph(*request.graph.data, request.graph.lowLimit, request.graph.highLimit,
                       request.graph.lowC, request.graph.highC);
        chart.setPointColours(request.graph.colours);
        if (!buildReport(job, &chart, document, error)) return false;
    }
    return document.writePdf(request.out, error);
}

} // namespace fw::chart
