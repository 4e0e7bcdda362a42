/*
 * Runs the multigraph verb. parse turns the arguments into a MultigraphCommand. runMultigraph
 * loads each results file with the user's options, forced to absolute time (and to the "c" unit
 * when readings are raw), and turns each file into an x/y series titled by its file name, keeping
 * the earliest first and latest last reading across files. All series are then resampled onto one
 * grid from `from` to `to` at the chosen step. The table goes to the output stream as CSV unless
 * -o names a .csv or .xlsx file. Each failure returns its own exit status: usage, bad file, or
 * refused.
 */
#include "cli/cli_multigraph.h"

#include "analysis/graph_data.h"
#include "analysis/resampling.h"
#include "cli/cli_analysis.h"
#include "core/date_time.h"
#include "report/resampled_workbook.h"
#include "thermochron/conversion.h"
#include "thermochron/text_export.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>

namespace fw::cli {

namespace {

constexpr std::string_view Verb = "multigraph";

// Tries the form with seconds first, then the one without. Returns nullopt when neither matches.
std::optional<double> parseRangeTime(std::string_view text) {
    if (auto t = parseDateTime(text, "dd/mm/yyyy hh:nn:ss")) return t;
    return parseDateTime(text, "dd/mm/yyyy hh:nn");
}

// An unset from or to is taken from the data. The interval defaults to 1 minute, and an empty
// output means the output stream.
struct MultigraphCommand {
    std::vector<std::string> files;
    std::optional<double> from, to;
    int interval = 1;
    IntervalUnit unit = IntervalUnit::Minutes;
    std::string output;
};

std::optional<MultigraphCommand> parse(std::span<const std::string> args, std::ostream& err) {
    MultigraphCommand c;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-", or anything not starting with '-', is a file name, and after "--" every
        // argument is one.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            c.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Every option this verb knows takes a value, read through optionValue before the option
        // name is matched.
        const auto v = optionValue(Verb, args, i, err);
        if (!v) return std::nullopt;
        if (a == "--from" || a == "--to") {
            const auto t = parseRangeTime(*v);
            if (!t) {
                err << "frostwick-cli multigraph: " << a
                    << " takes a time as \"dd/mm/yyyy hh:nn\", not \"" << *v << "\"\n";
                return std::nullopt;
            }
            (a == "--from" ? c.from : c.to) = *t;
        } else if (a == "--interval") {
            int n = 0;
            const auto r = std::from_chars(v->data(), v->data() + v->size(), n);
            // from_chars must consume the whole text, so "5m" or "" fail, as does anything outside
            // 1 to 9999.
            if (r.ec != std::errc() || r.ptr != v->data() + v->size() || n < 1 || n > 9999) {
                err << "frostwick-cli multigraph: --interval takes 1 to 9999\n";
                return std::nullopt;
            }
            c.interval = n;
        } else if (a == "--unit") {
            if (*v != "sec" && *v != "min") {
                err << "frostwick-cli multigraph: --unit takes sec or min\n";
                return std::nullopt;
            }
            c.unit = *v == "sec" ? IntervalUnit::Seconds : IntervalUnit::Minutes;
        } else if (a == "-o") {
            c.output = *v;
        } else {
            err << "frostwick-cli multigraph: unknown option " << a << '\n';
            return std::nullopt;
        }
    }
    if (c.files.empty()) {
        err << "frostwick-cli multigraph: no results file given\n";
        return std::nullopt;
    }
    // The extension test ignores case, and an empty output skips it.
    if (!c.output.empty() && !endsWithNoCase(c.output, ".csv") &&
        !endsWithNoCase(c.output, ".xlsx")) {
        err << "frostwick-cli multigraph: -o takes a name ending in .csv or .xlsx\n";
        return std::nullopt;
    }
    return c;
}

} // namespace

int runMultigraph(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const auto command = parse(args, err);
    if (!command) return ExitUsage;

    ThermochronOptions options = loadUserOptions();
    // Absolute time puts every file's x values on one time base, so one grid can cover them all.
    options.timeFormat = TimeFormat::Absolute;
    if (options.tempFormat == TempFormat::Raw) setUnit("c", options);
    std::vector<ResampleSeries> series;
    double first = 0, last = 0;
    bool any = false;
    for (const std::string& file : command->files) {
        const LoadedResults loaded = loadResults(file, options);
        if (!loaded.ok()) {
            err << "frostwick-cli: " << file << ": " << loaded.message() << '\n';
            return ExitBadFile;
        }
        const GraphData data = makeGraphData(loaded.session().results(), options);
        ResampleSeries s;
        // Only the file name is kept, so same-named files from different folders share a title.
        s.title = std::filesystem::path(file).filename().string();
        s.x = data.x;
        s.y = data.y;
        // An empty series is still given a column but does not move the range. If every file is
        // empty, first and last stay 0.
        if (!s.x.empty()) {
            // For files spanning 10–50 and 5–40, first ends at 5 and last at 50.
            first = any ? std::min(first, s.x.front()) : s.x.front();
            last = any ? std::max(last, s.x.back()) : s.x.back();
            any = true;
        }
        series.push_back(std::move(s));
    }
    const double from = command->from.value_or(first);
    // The default range ends half a step after the last reading, so that a row falls on it.
    const double step = gridStep(command->interval, command->unit);
    // With a step of 2 and last at 50, `to` is 51, so the grid point at 50 falls inside the range.
    const double to = command->to.value_or(last + step / 2);
    const ResampleOutcome outcome = resample(series, from, to, step);
    // resample reports failure as a missing table with a message.
    if (!outcome.table) {
        err << "frostwick-cli multigraph: " << outcome.message << '\n';
        return ExitRefused;
    }
    if (command->output.empty()) {
        out << resampledCsv(*outcome.table);
        return ExitOk;
    }
    // Any name that is not .xlsx passed parse as .csv, and it gets the same CSV text as the output
    // stream.
    const ExportResult written =
        endsWithNoCase(command->output, ".xlsx")
            ? writeResampledWorkbook(command->output, *outcome.table)
            : writeExportText(command->output, resampledCsv(*outcome.table));
    if (!written.ok) {
        err << "frostwick-cli: " << written.message << " (" << written.reason << ")\n";
        return ExitBadFile;
    }
    return ExitOk;
}

} // namespace fw::cli
