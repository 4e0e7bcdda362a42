#pragma once
// What the analysis commands (stats, graph, haccp) share: their common options, loading the
// results file with absolute times to the second, and unrounded JSON numbers.

#include "analysis/graph_data.h"
#include "thermochron/conversion.h"

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace fw::cli {

struct AnalysisCommand {
    std::string file;
    ThermochronOptions options;
    bool json = false; // --json
};

// Starts from the user's options with absolute times to the second, temperatures without
// the unit text. handleOption(args, i) takes the command's own options (true: taken, moving
// i past its value; false: an error already written). "--unit c|f" and the file are taken
// here, and "--json" for the commands that print. Returns nullopt (the error written to err) on a
// bad command line.
template <typename Handler>
std::optional<AnalysisCommand> parseAnalysisCommand(std::string_view verb,
                                                    std::span<const std::string> args,
                                                    std::ostream& err, Handler handleOption);

// Loads and decodes the command's file; nullopt (the message written to err) when it cannot
// be used.
std::optional<LoadedResults> loadForAnalysis(const AnalysisCommand& command, std::ostream& err);

// The shortest text that reads back as the same double; "null" when not finite.
std::string jsonNumber(double value);

// A date and time as the command line prints them: "yyyy-mm-dd hh:nn:ss".
std::string dateTimeText(double value);
// A date and time as every JSON output writes it (ISO 8601): "yyyy-mm-ddThh:nn:ss"; a text
// in another pattern is read with it first (the text itself when it cannot be read).
std::string jsonDateTime(double value);
std::string jsonDateTime(const std::string& text, std::string_view pattern);

// Whether `text` ends with `tail` (lower case), whatever the case of `text`: an extension.
bool endsWithNoCase(std::string_view text, std::string_view tail);

// The value of option args[i] (moving i to it), or nullopt with an error written.
std::optional<std::string_view> optionValue(std::string_view verb,
                                            std::span<const std::string> args, std::size_t& i,
                                            std::ostream& err);

// "storage" or "cooling"; nullopt for anything else.
std::optional<HaccpTest> haccpTestNamed(std::string_view name);

// Sets the display unit from "c" or "f"; false for anything else.
bool setUnit(std::string_view value, ThermochronOptions& options);

// --- Template definitions -------------------------------------------------------------

template <typename Handler>
std::optional<AnalysisCommand> parseAnalysisCommand(std::string_view verb,
                                                    std::span<const std::string> args,
                                                    std::ostream& err, Handler handleOption) {
    AnalysisCommand c;
    c.options = loadUserOptions();
    c.options.timeFormat = TimeFormat::Absolute;
    c.options.absoluteTimeFormat = "dd/mm/yyyy hh:nn:ss";
    c.options.showUnits = 0;
    if (c.options.tempFormat == TempFormat::Raw) setUnit("c", c.options);
    bool optionsEnded = false;
    bool haveFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && a == "--json" && verb != "graph") {
            c.json = true;
            continue;
        }
        if (!optionsEnded && a == "--unit") {
            const auto v = optionValue(verb, args, i, err);
            if (!v) return std::nullopt;
            if (!setUnit(*v, c.options)) {
                err << "frostwick-cli " << verb << ": --unit takes c or f\n";
                return std::nullopt;
            }
            continue;
        }
        if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            if (!handleOption(args, i)) return std::nullopt;
            continue;
        }
        if (haveFile) {
            err << "frostwick-cli " << verb << ": one results file only\n";
            return std::nullopt;
        }
        c.file = a;
        haveFile = true;
    }
    if (!haveFile) {
        err << "frostwick-cli " << verb << ": no results file given\n";
        return std::nullopt;
    }
    return c;
}

} // namespace fw::cli
