/*
 * Lays out a results file's printed report offscreen and writes it as a PDF, and collects the rows
 * and series of a mapping report. renderReportFile chooses by request.kind: Analysis, Certificate
 * and Summary go to their own builders, while Graph, Table and Both fill a ReportJob from the
 * loaded results and the user settings and go through buildReport. A LogChart is set up only for
 * the kinds that show a chart. renderMappingFile overlays the collected series in one
 * MultigraphChart before building the mapping report, and both renderers end in
 * ReportDocument::writePdf.
 */
#include "report/report_file.h"

#include "chart/graph_file.h"
#include "chart/log_chart.h"
#include "chart/multigraph_chart.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "report/report_job.h"
#include "report/summary_report.h"
#include "thermochron/details_text.h"

#include <QApplication>
#include <QCoreApplication>

namespace fw::chart {

bool renderReportFile(const ReportRequest& request, std::string& error) {
    // The application object is held in `app` until the function returns, so the chart widget and
    // the text documents below are made and painted while it exists.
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
    LogChart chart;
    // The chart is a widget-sized window here; recordChart later replays it at the report's own
    // chart size, so this size does not set the printed size.
    auto drawChart = [&] {
        chart.resize(1366, 768);
        chart.setGraph(*request.graph.data, request.graph.lowLimit, request.graph.highLimit,
                       request.graph.lowC, request.graph.highC);
        chart.setPointColours(request.graph.colours);
    };
    if (request.kind == ReportKind::Analysis) {
        buildAnalysisReport(document, analysisDescription(details.details.toPlainText()),
                            request.comments, job.texts.web, job.logo);
    } else if (request.kind == ReportKind::Certificate) {
        buildCalibrationCertificate(document, details.certificateLines, job.texts.web, job.logo);
    } else if (request.kind == ReportKind::Summary) {
        drawChart();
        // The summary's excursions are shaded on the chart after drawChart, because setGraph has
        // to come first.
        const auto shades = excursionShades(*request.graph.data, request.summary.report.excursions);
        chart.setExcursionShades(shades);
        // A copy of the summary page takes the request's evidence lines, since the request itself
        // is const.
        SummaryPage page = request.summary;
        page.evidence = request.evidence;
        buildSummaryReport(document, page, job.texts.web, job.logo, &chart);
    } else {
        // Only Graph, Table and Both can reach this branch; Graph falls to the last case of the
        // conditional.
        job.content = request.kind == ReportKind::Table  ? ReportContent::Table
                      : request.kind == ReportKind::Both ? ReportContent::Both
                                                         : ReportContent::Graph;
        job.tableType = request.tableType;
        job.table = &loaded.table();
        job.options = loaded.options();
        job.low = request.graph.lowLimit;
        job.high = request.graph.highLimit;
        // The title joins the printed heading (today's date when it is "<DATE>") and the logger's
        // description with one space.
        job.texts.title = printedHeading(request.heading) + " " + details.loggerDescription;
        job.texts.details = details.details.toPlainText();
        job.texts.status = details.status.toPlainText();
        // The chart is drawn even for a Table report; buildReport does not record it when the
        // content is Table.
        drawChart();
        // `error` is already set by buildReport, and no PDF is written.
        if (!buildReport(job, &chart, document, error)) return false;
    }
    return document.writePdf(request.out, error);
}

void addMappingLogger(Mapping& mapping, std::vector<MultigraphSeries>& series,
                      const std::string& file, LoadedResults& loaded, const ExcursionReport& report,
                      std::optional<double> from, std::optional<double> to) {
    MappingRow row;
    row.file = file;
    row.registration = loaded.loadResult().registration;
    row.description = loaded.details().loggerDescription;
    row.summary = report.summary;
    row.excursions = static_cast<int>(report.excursions.size());
    // The row and the series are pushed together, so index i of mapping.rows and of `series`
    // belong to the same logger.
    mapping.rows.push_back(std::move(row));
    MultigraphSeries s;
    s.title = std::filesystem::path(file).filename().string();
    // Each temperature sample over from..to becomes one point: its time as x and its Celsius value
    // as y.
    for (const ExcursionSample& sample : temperatureSamples(loaded.session().results(), from, to)) {
        s.x.push_back(sample.time);
        s.y.push_back(sample.celsius);
    }
    series.push_back(std::move(s));
}

bool renderMappingFile(const Mapping& mapping, std::span<const MultigraphSeries> series,
                       const std::filesystem::path& out, std::string& error) {
    const auto app = offscreenApplication();
    const std::unique_ptr<IniFile> settings = openUserSettings();
    ReportTexts texts;
    setSettingsTexts(texts, settings.get());
    const auto folders = reportFoldersFor(QCoreApplication::applicationDirPath().toStdString());
    MultigraphChart chart;
    chart.resize(1366, 768);
    chart.setTimeAxis(QString::fromStdString(translate("Date/time", "RSDateTime")),
                      TimeFormat::Absolute);
    // Only the first MultigraphChart::SeriesCount series are drawn; any further ones are left out
    // of the graph while their rows stay in the mapping.
    for (std::size_t i = 0; i < series.size() && i < MultigraphChart::SeriesCount; ++i)
        chart.setSeries(static_cast<int>(i), series[i]);
    // The axes are fitted after every series is set, so they cover all of them.
    chart.fitAll();
    ReportDocument document;
    buildMappingReport(document, mapping, texts.web, reportLogo(folders.program), &chart);
    return document.writePdf(out, error);
}

} // namespace fw::chart
