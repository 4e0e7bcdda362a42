/*
 * Runs the export command and the flag parsing written for it, which takes the command's name and
 * a file limit so that other commands can call it too. runExport first takes its own --iso and
 * --tz, then the document flags through takeDocumentFlags, then the rest through
 * parseExportCommandLine, which offers each argument to applyExportFlag before testing for "--",
 * -o and file names. Once the times are anchored to the file's clock offset, the document kind
 * chooses the path: runDocumentExport for non-CSV output, runIsoExport for --iso, otherwise plain
 * text conversion to a file or to standard output. The CSV paths record a file they write in the
 * audit trail, together with its source. ZoneInUse changes TZ for the whole process for as long as
 * runExport runs.
 */
#include "cli/cli_export.h"

#include "cli/cli_document.h"
#include "cli/cli_evidence.h"
#include "thermochron/conversion.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <vector>

namespace fw::cli {

// The usage text has to list the flags applyExportFlag accepts.
std::string_view exportFlagsUsage() {
    return "[--unit c|f|raw] [--units] [--time absolute|relative|offset|logger|utc|local] "
           "[--format PATTERN] [--histogram] [--calibrated]";
}

std::optional<bool> applyExportFlag(std::span<const std::string> args, std::size_t& i,
                                    ThermochronOptions& options, std::string& error) {
    const std::string_view flag = args[i];
    // Takes whatever argument comes next, even another flag: "--unit --units" makes "--units" the
    // unit and fails. `i` moves only when a value exists.
    auto value = [&]() -> std::optional<std::string_view> {
        if (i + 1 >= args.size()) {
            error = std::string(flag) + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    };
    if (flag == "--unit") {
        const auto v = value();
        if (!v) return false;
        if (*v == "c") {
            options.tempFormat = TempFormat::Celsius;
            // The degree sign as UTF-8, split into two literals because "\xB0C" would read C as a
            // third hex digit of the escape.
            options.unitText = "\xC2\xB0"
                               "C";
        } else if (*v == "f") {
            options.tempFormat = TempFormat::Fahrenheit;
            options.unitText = "\xC2\xB0"
                               "F";
        } else if (*v == "raw") {
            options.tempFormat = TempFormat::Raw;
            options.unitText.clear();
        } else {
            error = "--unit takes c, f or raw";
            return false;
        }
        return true;
    }
    if (flag == "--units") {
        options.showUnits = 1;
        return true;
    }
    if (flag == "--time") {
        const auto v = value();
        if (!v) return false;
        if (*v == "absolute") {
            options.timeFormat = TimeFormat::Absolute;
        } else if (*v == "relative") {
            options.timeFormat = TimeFormat::Relative;
        } else if (*v == "offset") {
            options.timeFormat = TimeFormat::Offset;
        } else if (*v == "logger" || *v == "utc" || *v == "local") {
            // Dates, on the logger's clock, in UTC or in this computer's (or --tz's) zone.
            options.timeFormat = TimeFormat::Absolute;
            // Only these three values change the basis; "absolute" keeps the basis from the saved
            // settings.
            options.timeBasis = *v == "logger" ? TimeBasis::Logger
                                : *v == "utc"  ? TimeBasis::Utc
                                               : TimeBasis::Local;
        } else {
            error = "--time takes absolute, relative, offset, logger, utc or local";
            return false;
        }
        return true;
    }
    if (flag == "--format") {
        const auto v = value();
        if (!v) return false;
        // The pattern is stored as given and is not checked here.
        options.absoluteTimeFormat = std::string(*v);
        return true;
    }
    if (flag == "--histogram") {
        options.showHistogram = true;
        return true;
    }
    if (flag == "--calibrated") {
        options.calibrate = true;
        return true;
    }
    return std::nullopt;
}

bool parseExportCommandLine(std::string_view verb, std::span<const std::string> args,
                            ThermochronOptions& options, std::optional<std::string>* outFile,
                            std::size_t maxFiles, std::vector<std::string>& files,
                            std::ostream& err) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" every argument is a file name, even one that starts with '-'.
        if (!optionsEnded) {
            std::string error;
            if (const auto applied = applyExportFlag(args, i, options, error)) {
                if (!*applied) {
                    err << "frostwick-cli " << verb << ": " << error << '\n';
                    return false;
                }
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            // -o is accepted only when the caller passes somewhere to put it; otherwise it falls
            // through and is reported as unknown.
            if (outFile && arg == "-o") {
                // A second -o, or -o as the last argument, is refused.
                if (i + 1 >= args.size() || *outFile) {
                    err << "frostwick-cli " << verb << ": "
                        << (*outFile ? "-o given twice" : "-o needs a file name") << '\n';
                    return false;
                }
                *outFile = args[++i];
                continue;
            }
            // A lone "-" is not an option, so it is taken as a file name.
            if (arg.size() > 1 && arg[0] == '-') {
                err << "frostwick-cli " << verb << ": unknown option " << arg << '\n';
                return false;
            }
        }
        // The limit is checked before adding, so with maxFiles 1 a second file is refused.
        if (files.size() == maxFiles) {
            err << "frostwick-cli " << verb << ": one results file only\n";
            return false;
        }
        files.push_back(arg);
    }
    return true;
}

namespace {

// A time zone of the zone database ("Europe/Berlin") used as this process's local zone while
// it lives; the zone before it back afterwards.
class ZoneInUse {
public:
    ZoneInUse() = default;
    // Copying is deleted so that TZ is restored by exactly one destructor.
    ZoneInUse(const ZoneInUse&) = delete;
    ZoneInUse& operator=(const ZoneInUse&) = delete;
    ~ZoneInUse() {
        // Nothing is restored unless use() succeeded at least once.
        if (!set_) return;
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // False when the database has no zone of that name.
    bool use(const std::string& zone) {
        const char* dir = std::getenv("TZDIR");
        const std::filesystem::path base = dir && *dir ? dir : "/usr/share/zoneinfo";
        std::error_code ec;
        // Refuses empty names, names containing "..", absolute names, and any name with no regular
        // file under TZDIR (or /usr/share/zoneinfo when TZDIR is unset or empty). "Europe/Berlin"
        // passes only if that file exists.
        if (zone.empty() || zone.find("..") != std::string::npos || zone[0] == '/' ||
            !std::filesystem::is_regular_file(base / zone, ec))
            return false;
        // The TZ from before is saved only on the first successful use, so after several --tz the
        // destructor still brings back the original zone.
        if (!set_)
            if (const char* tz = std::getenv("TZ")) saved_ = tz;
        set_ = true;
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
        return true;
    }

private:
    bool set_ = false;
    std::optional<std::string> saved_;
};

// --iso: the readings as ISO 8601 times and °C values, for other programs.
int runIsoExport(const std::string& file, const std::optional<std::string>& outFile,
                 ThermochronOptions options, std::ostream& out, std::ostream& err) {
    // --iso always writes °C, whatever --unit says.
    options.tempFormat = TempFormat::Celsius;
    const LoadedResults loaded = loadResults(file, options);
    if (!loaded.ok()) {
        err << "frostwick-cli: " << loaded.message() << '\n';
        return ExitBadFile;
    }
    const std::string text = isoReadingsText(loaded.session().results());
    if (outFile) {
        const ExportResult written = writeExportText(*outFile, text);
        if (!written.ok) {
            err << "frostwick-cli: " << written.message << '\n';
            return ExitBadFile;
        }
        // Recorded only after the file has been written.
        recordAction("export", *outFile, file, err);
        return ExitOk;
    }
    out << text;
    // Flushing before checking the stream makes a failed write to standard output end in
    // ExitBadFile rather than pass unnoticed.
    out.flush();
    if (!out) {
        err << "frostwick-cli: cannot write to standard output\n";
        return ExitBadFile;
    }
    return ExitOk;
}

} // namespace

int runExport(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // Starts from the user's saved settings, so the command-line flags override them.
    ThermochronOptions options = loadUserOptions();
    std::vector<std::string> files;
    std::optional<std::string> outFile;
    DocumentFlags documentFlags;
    // --iso and --tz ZONE (before any "--") are export's own; the other options are shared
    // with convert.
    std::vector<std::string> withoutIso;
    bool iso = false;
    // Lives until runExport returns, so every conversion below sees the --tz zone, and the
    // previous zone comes back afterwards.
    ZoneInUse zone;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            // "--" and everything after it are passed on untouched, so a file named "--iso" after
            // "--" stays a file name.
            withoutIso.insert(withoutIso.end(), args.begin() + long(i), args.end());
            break;
        }
        if (args[i] == "--iso") {
            iso = true;
        } else if (args[i] == "--tz") {
            // The zone is checked at once; a missing or unknown zone is a usage error.
            if (i + 1 >= args.size() || !zone.use(args[i + 1])) {
                err << "frostwick-cli export: --tz takes a zone of the time zone database "
                       "(Europe/Berlin)"
                    << (i + 1 < args.size() ? ", not " + args[i + 1] : std::string()) << '\n';
                return ExitUsage;
            }
            ++i;
        } else {
            withoutIso.push_back(args[i]);
        }
    }
    const auto rest = takeDocumentFlags(withoutIso, documentFlags, err);
    if (!rest) return ExitUsage;
    // Passing outFile allows -o, and a limit of 1 allows a single results file.
    if (!parseExportCommandLine("export", *rest, options, &outFile, 1, files, err))
        return ExitUsage;
    if (files.empty()) {
        err << "frostwick-cli export: no results file given\n";
        return ExitUsage;
    }
    const std::string& file = files.front();
    // Runs after parsing, so the options already hold the --time basis that decides whether the
    // offset is needed.
    anchorTimes(options, file, err);
    const DocumentKind kind = documentKindOf(documentFlags, outFile);
    if (iso && kind != DocumentKind::Csv) {
        err << "frostwick-cli export: --iso is for a text (csv) output\n";
        return ExitUsage;
    }
    if (kind != DocumentKind::Csv)
        return runDocumentExport(file, outFile, kind, documentFlags, options, out, err);
    // Only the all-readings shape exists as text; the other shapes need a document path.
    if (documentFlags.shape != ReportShape::AllReadings) {
        err << "frostwick-cli export: --shape daily and extremes need an .xlsx output\n";
        return ExitUsage;
    }
    if (iso) return runIsoExport(file, outFile, options, out, err);

    // With -o the conversion writes the file itself; without it the text comes back in
    // result.text.
    const ConversionResult result = outFile ? convertResultsFileToText(file, *outFile, options)
                                            : resultsFileToText(file, options);
    if (!result.ok) {
        err << "frostwick-cli: " << result.message << '\n';
        return ExitBadFile;
    }
    if (!outFile) {
        // Writes by size, so the converted bytes go out as they are.
        out.write(result.text.data(), static_cast<std::streamsize>(result.text.size()));
        out.flush();
        if (!out) {
            err << "frostwick-cli: cannot write to standard output\n";
            return ExitBadFile;
        }
    }
    // Standard output is not recorded; only a written file is.
    if (outFile) recordAction("export", *outFile, file, err);
    return ExitOk;
}

} // namespace fw::cli
