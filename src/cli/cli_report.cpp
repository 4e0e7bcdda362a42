/*
 * Runs the report verb. parseReportArgs reads the shared analysis-command arguments plus this
 * verb's options into a ReportArgs. writeReport loads the file and fills in what the chosen kind
 * needs: a summary page, time-analysis comments, or a check for a certificate. It then adds graph
 * data and evidence and renders the PDF. runReport records each successful report in the audit
 * trail, adding the verdict for a summary.
 */
#include "cli/cli_report.h"

#include "analysis/time_analysis.h"
#include "cli/cli_analyse.h"
#include "cli/cli_analysis.h"
#include "cli/cli_evidence.h"
#include "cli/json_text.h"
#include "thermochron/details_text.h"
#include "thermochron/models.h"

#include <cctype>
#include <ostream>

namespace fw::cli {

namespace {

// Maps --type names to kinds, with nullopt for any other name.
std::optional<ReportKind> kindNamed(std::string_view name) {
    if (name == "graph") return ReportKind::Graph;
    if (name == "table") return ReportKind::Table;
    if (name == "both") return ReportKind::Both;
    if (name == "analysis") return ReportKind::Analysis;
    if (name == "certificate") return ReportKind::Certificate;
    if (name == "summary") return ReportKind::Summary;
    return std::nullopt;
}

// Maps --table names to table shapes, with nullopt for any other name.
std::optional<ReportShape> tableNamed(std::string_view name) {
    if (name == "all") return ReportShape::AllReadings;
    if (name == "daily") return ReportShape::Daily;
    if (name == "extremes") return ReportShape::DailyExtremes;
    return std::nullopt;
}

} // namespace

// `evaluated` is taken by value and its profile and report are moved into the page.
chart::SummaryPage summaryPageOf(LoadedResults& loaded, EvaluatedFile evaluated,
                                 double activationEnergy) {
    const ResultsRecord& record = loaded.session().results();
    const DetailsResult details = loaded.details();
    chart::SummaryPage page;
    page.identity = chart::loggerIdentity(loaded.loadResult().registration,
                                          modelName(record.modelCode), details.loggerDescription);
    page.setup = chart::missionSetup(record);
    page.profile = std::move(evaluated.profile);
    page.report = std::move(evaluated.report);
    page.activationEnergy = activationEnergy;
    return page;
}

std::optional<ReportArgs> parseReportArgs(std::span<const std::string> args, std::ostream& err) {
    ReportArgs parsed;
    ReportRequest& request = parsed.request;
    std::optional<std::string> outFile;
    // Called for each dashed argument. It returns false to stop parsing after writing the message.
    auto option = [&](std::span<const std::string> a, std::size_t& i) {
        const std::string_view flag = a[i];
        // Excursion options are tried first. A value from takeExcursionOption means the argument
        // was handled, with that result.
        if (const auto taken = takeExcursionOption("report", a, i, parsed.excursion, err))
            return *taken;
        // --listeria is a flag and takes no value.
        if (flag == "--listeria") {
            request.analysis = AnalysisType::Listeria;
            return true;
        }
        // Only these four take a value, checked here so an unknown option is named before any
        // value is read.
        if (flag != "-o" && flag != "--type" && flag != "--table" && flag != "--heading") {
            err << "frostwick-cli report: unknown option " << flag << '\n';
            return false;
        }
        const auto v = optionValue("report", a, i, err);
        if (!v) return false;
        if (flag == "-o") {
            outFile = std::string(*v);
        } else if (flag == "--heading") {
            request.heading = std::string(*v);
        } else if (flag == "--type") {
            const auto kind = kindNamed(*v);
            if (!kind) {
                err << "frostwick-cli report: --type takes graph, table, both, analysis, "
                       "certificate or summary\n";
                return false;
            }
            request.kind = *kind;
        } else {
            const auto table = tableNamed(*v);
            if (!table) {
                err << "frostwick-cli report: --table takes all, daily or extremes\n";
                return false;
            }
            request.tableType = *table;
        }
        return true;
    };
    auto command = parseAnalysisCommand("report", args, err, option);
    if (!command || !excursionOptionsAgree("report", parsed.excursion, err)) return std::nullopt;
    // -o is required, and its name must end in .pdf in any case.
    if (!outFile || !endsWithNoCase(*outFile, ".pdf")) {
        err << "frostwick-cli report: -o OUT.pdf is required\n";
        return std::nullopt;
    }
    request.out = *outFile;
    parsed.command = std::move(*command);
    return parsed;
}

int runReport(std::span<const std::string> args, std::ostream& /*out*/, std::ostream& err) {
    auto parsed = parseReportArgs(args, err);
    if (!parsed) return ExitUsage;
    // writeReport fills request.summary, which the trail entry below reads.
    const int status = writeReport(parsed->command, parsed->request, err, parsed->excursion);
    if (status == ExitOk) {
        // The Summary's verdict goes into the trail with the report.
        std::string details;
        if (parsed->request.kind == ReportKind::Summary) {
            const auto& summary = parsed->request.summary;
            details = JsonObject()
                          .text("type", "summary")
                          .text("profile", summary.profile.name)
                          .text("rules", rulesText(summary.profile.rules))
                          .text("verdict", summary.report.alarm() ? "alarm" : "pass")
                          .str();
        }
        recordAction("report", parsed->request.out.string(), parsed->command.file, err, details);
    }
    return status;
}

int writeReport(const AnalysisCommand& command, ReportRequest& request, std::ostream& err,
                const ExcursionOptions& excursion) {
    auto loaded = loadForAnalysis(command, err);
    if (!loaded) return ExitBadFile;
    // A Summary evaluates the file against the excursion options first. Evaluation failure is a
    // usage error.
    if (request.kind == ReportKind::Summary) {
        auto evaluated = evaluateFile("report", excursion, loaded->session().results(), err);
        if (!evaluated) return ExitUsage;
        request.summary = summaryPageOf(*loaded, std::move(*evaluated), excursion.activationEnergy);
    }

    const GraphData data = makeGraphData(loaded->session().results(), command.options);
    // The analysis comments come from the user's saved profile. A profile that refuses the chosen
    // analysis gives ExitRefused.
    if (request.kind == ReportKind::Analysis) {
        // The check with the user's profile, as the window's "Time Analysis" or "6D Listeria"
        // runs it.
        const auto settings = loadAnalysisProfile("report", "", err);
        if (!settings) return ExitBadFile;
        if (profileRefused("report", *settings, request.analysis, err)) return ExitRefused;
        request.comments = plainReport(runTimeAnalysis(*settings, request.analysis, data.haccp));
    }
    // A Certificate report needs a file whose details show a calibration certificate.
    if (request.kind == ReportKind::Certificate && !loaded->details().showCalibrationCertificate) {
        err << "frostwick-cli report: " << command.file << " holds no calibration certificate\n";
        return ExitBadFile;
    }
    request.graph = graphRequestOf(data, command.options.tempFormat, std::nullopt, std::nullopt);
    // Points at this function's local results, so the request is rendered before writeReport
    // returns.
    request.loaded = &*loaded;
    request.evidence = reportEvidence(command.file, command.options.timeBasis);
    std::string error;
    if (!chart::renderReportFile(request, error)) {
        err << "frostwick-cli report: " << error << '\n';
        return ExitBadFile;
    }
    return ExitOk;
}

} // namespace fw::cli
