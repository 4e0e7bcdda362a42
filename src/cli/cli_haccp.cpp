/*
 * Prints each reading of a results file with the colour a HACCP test gives it, as tab-separated
 * lines or one JSON array. Its own option handler accepts only --test. It loads the file, builds
 * GraphData and colours it with haccpColours. The i-th colour belongs to the i-th reading's time
 * and value.
 */
#include "cli/cli_haccp.h"

#include "analysis/graph_data.h"
#include "cli/cli_analysis.h"
#include "cli/json_text.h"
#include "core/date_time.h"

#include <ostream>

namespace fw::cli {

int runHaccp(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::optional<HaccpTest> test;
    auto option = [&](std::span<const std::string> a, std::size_t& i) {
        const std::string_view flag = a[i];
        if (flag == "--test") {
            const auto v = optionValue("haccp", a, i, err);
            if (!v) return false;
            test = haccpTestNamed(*v);
            if (!test) {
                err << "frostwick-cli haccp: --test takes storage or cooling\n";
                return false;
            }
            return true;
        }
        err << "frostwick-cli haccp: unknown option " << flag << '\n';
        return false;
    };
    const auto command = parseAnalysisCommand("haccp", args, err, option);
    if (!command) return ExitUsage;
    // --test is required; its absence is found only after the rest of the command line parsed.
    if (!test) {
        err << "frostwick-cli haccp: --test storage|cooling is required\n";
        return ExitUsage;
    }
    const auto loaded = loadForAnalysis(*command, err);
    if (!loaded) return ExitBadFile;

    const GraphData data = makeGraphData(loaded->session().results(), command->options);
    const std::vector<PointColour> colours = haccpColours(data, *test);
    const DateTimePattern time("yyyy-mm-dd hh:nn:ss");
    // Elements are separated by ",\n" except after the last, so an empty result prints "[\n]\n".
    // Text lines use the fixed yyyy-mm-dd hh:nn:ss time; JSON uses jsonDateTime.
    if (command->json) out << "[\n";
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::string when = time.format(data.haccp[i].time);
        if (command->json) {
            out << JsonObject()
                       .text("time", jsonDateTime(data.haccp[i].time))
                       .raw("value", jsonNumber(data.y[i]))
                       .text("colour", pointColourName(colours[i]))
                       .str()
                << (i + 1 < colours.size() ? ",\n" : "\n");
        } else {
            out << when << '\t' << jsonNumber(data.y[i]) << '\t' << pointColourName(colours[i])
                << '\n';
        }
    }
    if (command->json) out << "]\n";
    return ExitOk;
}

} // namespace fw::cli
