#include "cli/cli_document.h"

#include "cli/cli_analysis.h"
#include "cli/json_text.h"
#include "report/word_document.h"
#include "report/workbook_writer.h"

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
        if (a == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (a != "--as" && a != "--shape" && a != "--template") {
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            err << "frostwick-cli export: " << a << " needs a value\n";
            return std::nullopt;
        }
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
            flags.shapeGiven = true;
        }
    }
    return rest;
}

DocumentKind documentKindOf(const DocumentFlags& flags, const std::optional<std::string>& outFile) {
    if (flags.as) return *flags.as;
    if (outFile && endsWithNoCase(*outFile, ".xlsx")) return DocumentKind::Xlsx;
    if (outFile && endsWithNoCase(*outFile, ".odt")) return DocumentKind::Odt;
    return DocumentKind::Csv;
}

int runDocumentExport(const std::string& file, const std::optional<std::string>& outFile,
                      DocumentKind kind, const DocumentFlags& flags,
                      const ThermochronOptions& options, std::ostream& out, std::ostream& err) {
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
        target = std::filesystem::temp_directory_path() /
                 ("frostwick-export-" + std::to_string(std::random_device{}()) +
                  (kind == DocumentKind::Xlsx ? ".xlsx" : ".odt"));
    }
    const ExportResult written = kind == DocumentKind::Xlsx
                                     ? writeWorkbook(target, source, flags.shape)
                                     : writeWordDocument(target, source, flags.templateFile);
    if (!written.ok) {
        err << "frostwick-cli: cannot write " << target.string() << ": " << written.reason << '\n';
        return ExitBadFile;
    }
    if (!outFile) {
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
    return ExitOk;
}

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
    const std::size_t rows = table.empty() ? 0 : table[0].size();
    if (command->json) {
        out << '[';
        for (std::size_t r = 0; r < rows; ++r) {
            out << (r ? ",\n [" : "\n [");
            for (std::size_t c = 0; c < table.size(); ++c)
                out << (c ? ", " : "") << jsonString(table[c][r]);
            out << ']';
        }
        out << (rows ? "\n]\n" : "]\n");
    } else {
        out << readingsToText(table, static_cast<int>(shape), source.hasHumidity());
    }
    out.flush();
    return out ? ExitOk : ExitBadFile;
}

} // namespace fw::cli
