/*
 * Handles the export verb's .xlsx and .odt documents and the daily verb. takeDocumentFlags strips
 * --as, --shape and --template from the arguments and leaves the rest for the caller to parse.
 * documentKindOf then picks the format, and runDocumentExport loads the results file and writes it
 * through the workbook or word-document writer, either to the named file or through a temporary
 * file copied to standard output. runDaily loads a file through the shared analysis parsing. It
 * prints either the per-day table as text or a JSON array that writeDailyJson builds from the
 * graph data.
 */
#include "cli/cli_document.h"

#include "analysis/graph_data.h"
#include "analysis/graph_rules.h"
#include "cli/cli_analysis.h"
#include "cli/cli_evidence.h"
#include "cli/json_text.h"
#include "report/word_document.h"
#include "report/workbook_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fw::cli {

std::optional<std::vector<std::string>> takeDocumentFlags(std::span<const std::string> args,
                                                          DocumentFlags& flags, std::ostream& err) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "--" ends the scan: it and every argument after it pass through unchanged, so a file
        // named like one of these flags is not taken as one.
        if (a == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (a != "--as" && a != "--shape" && a != "--template") {
            rest.push_back(a);
            continue;
        }
        // A flag given as the last argument has no value to read, so it is reported instead of
        // indexing past the span.
        if (i + 1 >= args.size()) {
            err << "frostwick-cli export: " << a << " needs a value\n";
            return std::nullopt;
        }
        // The pre-increment consumes the value so the loop does not meet it again as an argument;
        // a repeated flag silently overwrites the earlier value.
        const std::string& v = args[++i];
        if (a == "--template") {
            flags.templateFile = v;
        } else if (a == "--as") {
            if (v == "csv")
                flags.as = DocumentKind::Csv;
            else if (v == "xlsx")
                flags.as = DocumentKind::Xlsx;
            else if (v == "odt")
                flags.as = DocumentKind::Odt;
            else {
                err << "frostwick-cli export: --as takes csv, xlsx or odt\n";
                return std::nullopt;
            }
        } else {
            if (v == "all")
                flags.shape = ReportShape::AllReadings;
            else if (v == "daily")
                flags.shape = ReportShape::Daily;
            else if (v == "extremes")
                flags.shape = ReportShape::DailyExtremes;
            else {
                err << "frostwick-cli export: --shape takes all, daily or extremes\n";
                return std::nullopt;
            }
            // Set even when the value is "all", the default, so callers can tell a typed --shape
            // from an untouched one.
            flags.shapeGiven = true;
        }
    }
    return rest;
}

DocumentKind documentKindOf(const DocumentFlags& flags, const std::optional<std::string>& outFile) {
    // --as beats the extension: "-o report.xlsx --as odt" gives Odt. The extension test ignores
    // case, so OUT.XLSX is Xlsx; no output file or any other extension gives Csv.
    if (flags.as) return *flags.as;
    if (outFile && endsWithNoCase(*outFile, ".xlsx")) return DocumentKind::Xlsx;
    if (outFile && endsWithNoCase(*outFile, ".odt")) return DocumentKind::Odt;
    return DocumentKind::Csv;
}

int runDocumentExport(const std::string& file, const std::optional<std::string>& outFile,
                      DocumentKind kind, const DocumentFlags& flags,
                      const ThermochronOptions& options, std::ostream& out, std::ostream& err) {
    // Rejected before the file is loaded; only the workbook writer takes a shape, and the word
    // document always holds every reading.
    if (kind == DocumentKind::Odt && flags.shape != ReportShape::AllReadings) {
        err << "frostwick-cli export: an .odt document holds every reading (--shape all)\n";
        return ExitUsage;
    }
    LoadedResults loaded = loadResults(file, options);
    if (!loaded.ok()) {
        err << "frostwick-cli: " << loaded.message() << '\n';
        return ExitBadFile;
    }
    const ReportSource source = reportSourceOf(loaded);
    // The standard output gets the file written beside the system's temporary files.
    std::filesystem::path target;
    if (outFile) {
        target = *outFile;
    } else {
        // The random number in the name keeps two runs writing to standard output at once from
        // sharing one temporary file.
        target = std::filesystem::temp_directory_path() /
                 ("frostwick-export-" + std::to_string(std::random_device{}()) +
                  (kind == DocumentKind::Xlsx ? ".xlsx" : ".odt"));
    }
    // Every kind other than Xlsx goes to the word-document writer.
    const ExportResult written = kind == DocumentKind::Xlsx
                                     ? writeWorkbook(target, source, flags.shape)
                                     : writeWordDocument(target, source, flags.templateFile);
    if (!written.ok) {
        err << "frostwick-cli: cannot write " << target.string() << ": " << written.reason << '\n';
        return ExitBadFile;
    }
    if (!outFile) {
        // The temporary file is copied byte for byte and then removed whether or not the copy
        // worked; a removal error is ignored through `ec`. The state of `out` is only tested after
        // the flush, so a closed pipe still ends in ExitBadFile.
        std::ifstream in(target, std::ios::binary);
        out << in.rdbuf();
        out.flush();
        in.close();
        std::error_code ec;
        std::filesystem::remove(target, ec);
        if (!out) {
            err << "frostwick-cli: cannot write to standard output\n";
            return ExitBadFile;
        }
    }
    // Only a named output file goes into the audit trail; the standard output leaves no file to
    // record.
    if (outFile) recordAction("export", *outFile, file, err);
    return ExitOk;
}

namespace {

// Each day's lowest and highest reading as numbers in °C (and %RH where there is humidity);
// with the extremes, the day's readings beyond the mission's alarm limits.
void writeDailyJson(const ResultsRecord& record, const ThermochronOptions& options, bool extremes,
                    std::ostream& out) {
    const GraphData data = makeGraphData(record, options);
    const double highC = limitCelsius(data.highCode, data.modelCode);
    const double lowC = limitCelsius(data.lowCode, data.modelCode);
    const bool humidity = !data.humidity.empty();
    out << '[';
    bool firstDay = true;
    // Walks runs of consecutive readings that format to the same date; `i` jumps to `k`, the first
    // reading of the next run, so each reading is read once. A date that comes back after another
    // date starts a new row.
    for (std::size_t i = 0; i < data.haccp.size();) {
        const std::string day = formatDateTime("yyyy-mm-dd", data.haccp[i].time);
        double minC = data.haccp[i].celsius, maxC = minC;
        // The humidity values are indexed like the readings, so the two vectors have to run in
        // parallel.
        double minRh = humidity ? data.humidity[i] : 0, maxRh = minRh;
        std::string beyond;
        std::size_t k = i;
        for (; k < data.haccp.size(); ++k) {
            const HaccpPoint& p = data.haccp[k];
            if (formatDateTime("yyyy-mm-dd", p.time) != day) break;
            minC = std::min(minC, p.celsius);
            maxC = std::max(maxC, p.celsius);
            if (humidity) {
                minRh = std::min(minRh, data.humidity[k]);
                maxRh = std::max(maxRh, data.humidity[k]);
            }
            // The test is strict: a reading exactly on an alarm limit is not an extreme.
            if (extremes && (p.celsius > highC || p.celsius < lowC))
                beyond += std::string(beyond.empty() ? "" : ", ") +
                          JsonObject{}
                              .text("time", jsonDateTime(p.time))
                              .raw("value_c", jsonNumber(p.celsius))
                              .str();
        }
        JsonObject row;
        row.text("date", day).raw("min_c", jsonNumber(minC)).raw("max_c", jsonNumber(maxC));
        if (humidity) row.raw("min_rh", jsonNumber(minRh)).raw("max_rh", jsonNumber(maxRh));
        if (extremes) row.raw("extremes", "[" + beyond + "]");
        out << (firstDay ? "\n " : ",\n ") << row.str();
        firstDay = false;
        i = k;
    }
    // With no readings the output is "[]" and a newline.
    out << (firstDay ? "]\n" : "\n]\n");
}

} // namespace

int runDaily(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    bool extremes = false;
    const auto command = parseAnalysisCommand(
        "daily", args, err, [&](std::span<const std::string> a, std::size_t& i) {
            if (a[i] != "--extremes") {
                err << "frostwick-cli daily: unknown option " << a[i] << '\n';
                return false;
            }
            extremes = true;
            return true;
        });
    if (!command) return ExitUsage;
    auto loaded = loadForAnalysis(*command, err);
    if (!loaded) return ExitBadFile;
    const ReportSource source = reportSourceOf(*loaded);
    const ReportShape shape = extremes ? ReportShape::DailyExtremes : ReportShape::Daily;
    const TextTable table = reportTableOf(source, shape);
    if (command->json) {
        // The JSON is built from the session's results record, while the text comes from the
        // report table built above.
        writeDailyJson(loaded->session().results(), command->options, extremes, out);
    } else {
        out << readingsToText(table, static_cast<int>(shape), source.hasHumidity());
    }
    out.flush();
    // A failed write to the standard output, such as a closed pipe, turns into ExitBadFile.
    return out ? ExitOk : ExitBadFile;
}

} // namespace fw::cli
