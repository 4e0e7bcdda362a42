/*
 * Runs the mapping verb, which compares several loggers' results files over one period.
 * parseMappingArgs turns the arguments into MappingArgs. runMapping then loads and evaluates each
 * file, adds it to a shared Mapping and its chart series, and ranks the mapping once every file is
 * in. After that it may render the PDF, and finally it prints either one JSON object or one text
 * line per logger followed by the ranking.
 */
#include "cli/cli_mapping.h"

#include "analysis/graph_data.h"
#include "cli/cli_analysis.h"
#include "cli/cli_evidence.h"
#include "cli/json_text.h"
#include "report/report_file.h"
#include "thermochron/details_text.h"

#include <filesystem>
#include <ostream>

namespace fw::cli {

namespace {

constexpr std::string_view Verb = "mapping";

// Lets a JSON field be null when its value is absent, as the spread is when no logger was ranked.
std::string nullOr(bool present, const std::string& json) {
    return present ? json : "null";
}

} // namespace

std::optional<MappingArgs> parseMappingArgs(std::span<const std::string> args, std::ostream& err) {
    MappingArgs c;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" counts as a file name, and so does every argument after "--", so file names
        // that start with a dash can still be given.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            c.files.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--json") {
            c.json = true;
        } else if (a == "-o") {
            const auto v = optionValue(Verb, args, i, err);
            if (!v) return std::nullopt;
            // The suffix is checked without regard to case, so "Room.PDF" is accepted.
            if (!endsWithNoCase(*v, ".pdf")) {
                err << "frostwick-cli mapping: -o takes a name ending in .pdf\n";
                return std::nullopt;
            }
            c.out = std::string(*v);
        } else if (const auto taken = takeExcursionOption(Verb, args, i, c.excursion, err)) {
            if (!*taken) return std::nullopt;
        } else {
            err << "frostwick-cli mapping: unknown option " << a << '\n';
            return std::nullopt;
        }
    }
    if (c.files.empty()) {
        err << "frostwick-cli mapping: no results file given\n";
        return std::nullopt;
    }
    // The excursion options are checked against each other only after all of them are read, so
    // their order on the command line does not matter.
    if (!excursionOptionsAgree(Verb, c.excursion, err)) return std::nullopt;
    return c;
}

int runMapping(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const auto command = parseMappingArgs(args, err);
    if (!command) return ExitUsage;
    ThermochronOptions options = loadUserOptions();
    // Absolute times and Celsius are forced for every file, whatever the user options say, so that
    // all rows and the spread share one clock and one unit.
    options.timeFormat = TimeFormat::Absolute;
    setUnit("c", options);
    Mapping mapping;
    std::vector<MultigraphSeries> series;
    for (const std::string& file : command->files) {
        LoadedResults loaded = loadResults(file, options);
        if (!loaded.ok()) {
            err << "frostwick-cli: " << file << ": " << loaded.message() << '\n';
            // The first file that fails to load stops the verb, before any output is written.
            return ExitBadFile;
        }
        const ResultsRecord& record = loaded.session().results();
        const auto evaluated = evaluateFile(Verb, command->excursion, record, err);
        if (!evaluated) return ExitUsage;
        chart::addMappingLogger(mapping, series, file, loaded, evaluated->report,
                                command->excursion.from, command->excursion.to);
    }
    // Ranking needs every row, so it runs after the loop; it leaves hottest and coldest as indexes
    // into rows, negative when none was chosen.
    rankMapping(mapping);

    if (command->out) {
        std::string error;
        if (!chart::renderMappingFile(mapping, series, *command->out, error)) {
            err << "frostwick-cli mapping: " << error << '\n';
            return ExitBadFile;
        }
        JsonArray files;
        for (const std::string& file : command->files)
            files.text(std::filesystem::absolute(file).string());
        // The run is recorded only after the PDF was written, and its file list uses absolute
        // paths.
        recordAction("mapping", *command->out, command->files.front(), err,
                     JsonObject().raw("files", files.str()).str());
    }
    // Turns a ranking index into the file name as JSON, or null when the index is negative.
    auto fileOf = [&](int index) {
        return index < 0 ? std::string("null")
                         : jsonString(mapping.rows[static_cast<std::size_t>(index)].file);
    };
    if (command->json) {
        JsonArray rows;
        for (const MappingRow& r : mapping.rows) {
            JsonObject row;
            row.text("file", r.file)
                .text("registration", r.registration)
                .text("description", r.description);
            addSummaryJson(row, r.summary);
            rows.raw(row.number("excursions", r.excursions)
                         .number("readings", r.summary.readings)
                         .str());
        }
        out << JsonObject()
                   .raw("rows", rows.str())
                   .raw("hottest", fileOf(mapping.hottest))
                   .raw("coldest", fileOf(mapping.coldest))
                   .raw("spread", nullOr(mapping.hottest >= 0, jsonNumber(mapping.spread)))
                   .str()
            << '\n';
        return ExitOk;
    }
    for (const MappingRow& r : mapping.rows) {
        const ExcursionSummary& s = r.summary;
        out << r.file << " (" << r.registration
            << (r.description.empty() ? "" : ", " + r.description) << "): ";
        // A logger without readings has no statistics, so only its name and "no readings" are
        // printed.
        if (s.readings == 0) {
            out << "no readings\n";
            continue;
        }
        out << "min " << formatStatistic(s.min) << " at " << jsonDateTime(s.minAt) << ", max "
            << formatStatistic(s.max) << " at " << jsonDateTime(s.maxAt) << ", mean "
            << formatStatistic(s.mean) << ", MKT " << formatStatistic(s.mkt) << ", in range "
            << durationWords(s.inRangeSeconds) << ", " << r.excursions
            << (r.excursions == 1 ? " excursion\n" : " excursions\n");
    }
    // Only hottest is tested, because coldest and spread are printed together with it.
    if (mapping.hottest >= 0)
        out << "Hottest: " << mapping.rows[static_cast<std::size_t>(mapping.hottest)].file << '\n'
            << "Coldest: " << mapping.rows[static_cast<std::size_t>(mapping.coldest)].file << '\n'
            << "Spread of the means: " << formatStatistic(mapping.spread) << " \xC2\xB0"
            << "C\n";
    for (const std::string& line : excursionCountingText())
        out << line << '\n';
    return ExitOk;
}

} // namespace fw::cli
