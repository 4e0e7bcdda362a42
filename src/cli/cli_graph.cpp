/*
 * Turns the graph command line into a chart request for the chart library. parseGraphArgs collects
 * the flags through a handler given to parseAnalysisCommand, then insists on an output with a
 * known extension. runGraph loads the file and builds GraphData. graphRequestOf then sets the
 * limits and recolours by them. runGraph lays the HACCP colours over that, renders, and records
 * the action.
 */
#include "cli/cli_graph.h"

#include "analysis/graph_rules.h"
#include "cli/cli_analysis.h"
#include "cli/cli_evidence.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ostream>

namespace fw::cli {

namespace {

// Parses all of `text` as a double. The '+' is dropped because std::from_chars refuses one, so
// "+5" gives 5. Trailing text fails, so "5C" and "" give nullopt. "inf" and "nan" do parse, hence
// the isfinite check on the temperature flags.
std::optional<double> number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// The match ignores case after the lowering loop: "Out.PNG" passes and "out.jpg" fails.
// extension() takes only the part after the last dot, so "a.svg.png" counts as PNG.
bool knownExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png" || ext == ".svg" || ext == ".pdf";
}

// Only Fahrenheit converts: 5 °C shows as 5 * 1.8 + 32 = 41.
double toDisplay(double celsius, TempFormat unit) {
    return unit == TempFormat::Fahrenheit ? celsius * 1.8 + 32 : celsius;
}

} // namespace

// The request points at `data`, which must outlive it. Limits are kept in °C (lowC, highC) and in
// the display unit (lowLimit, highLimit). A limit not given comes from the logger's code, with a
// display value of 0 when limitValue has none. Example: --low 2 in Fahrenheit gives lowC 2 and
// lowLimit 35.6.
GraphRequest graphRequestOf(const GraphData& data, TempFormat unit, std::optional<double> low,
                            std::optional<double> high) {
    GraphRequest request;
    request.data = &data;
    request.colours = data.colours;
    request.lowC = low.value_or(limitCelsius(data.lowCode, data.modelCode));
    request.highC = high.value_or(limitCelsius(data.highCode, data.modelCode));
    request.lowLimit =
        low ? toDisplay(*low, unit) : limitValue(data.lowCode, data.modelCode, unit).value_or(0);
    request.highLimit =
        high ? toDisplay(*high, unit) : limitValue(data.highCode, data.modelCode, unit).value_or(0);
    // Limits given here are limits moved on the slider: the graph is recoloured by them.
    if (low || high) recolourByLimits(data.y, request.lowLimit, request.highLimit, request.colours);
    return request;
}

std::optional<GraphArgs> parseGraphArgs(std::span<const std::string> args, std::ostream& err) {
    GraphArgs parsed;
    auto& outFile = parsed.outFile;
    auto &low = parsed.low, &high = parsed.high;
    auto& test = parsed.test;
    int &width = parsed.width, &height = parsed.height;
    auto option = [&](std::span<const std::string> a, std::size_t& i) {
        const std::string_view flag = a[i];
        if (flag != "-o" && flag != "--width" && flag != "--height" && flag != "--low" &&
            flag != "--high" && flag != "--haccp") {
            err << "frostwick-cli graph: unknown option " << flag << '\n';
            return false;
        }
        const auto v = optionValue("graph", a, i, err);
        if (!v) return false;
        if (flag == "-o") {
            outFile = std::string(*v);
            return true;
        }
        if (flag == "--haccp") {
            test = haccpTestNamed(*v);
            if (!test) err << "frostwick-cli graph: --haccp takes storage or cooling\n";
            return test.has_value();
        }
        const auto n = number(*v);
        // Only whole numbers from 100 to 10000 pass: "800" and "+800" do, "800.5" and "50" do not.
        if (flag == "--width" || flag == "--height") {
            if (!n || *n < 100 || *n > 10000 || *n != static_cast<int>(*n)) {
                err << "frostwick-cli graph: " << flag << " takes 100 to 10000 pixels\n";
                return false;
            }
            (flag == "--width" ? width : height) = static_cast<int>(*n);
            return true;
        }
        if (!n || !std::isfinite(*n)) {
            err << "frostwick-cli graph: " << flag << " takes a temperature in \xC2\xB0"
                << "C\n";
            return false;
        }
        (flag == "--low" ? low : high) = *n;
        return true;
    };
    auto taken = parseAnalysisCommand("graph", args, err, option);
    if (!taken) return std::nullopt;
    parsed.command = std::move(*taken);
    // Checked only after the whole command line parsed; the extension later chooses the file
    // format.
    if (!outFile || !knownExtension(*outFile)) {
        err << "frostwick-cli graph: -o OUT.png, OUT.svg or OUT.pdf is required\n";
        return std::nullopt;
    }
    return parsed;
}

int runGraph(std::span<const std::string> args, std::ostream& /*out*/, std::ostream& err) {
    const auto parsed = parseGraphArgs(args, err);
    if (!parsed) return ExitUsage;
    const AnalysisCommand* command = &parsed->command;
    const auto& outFile = parsed->outFile;
    const auto &low = parsed->low, &high = parsed->high;
    const auto& test = parsed->test;
    const int width = parsed->width, height = parsed->height;
    const auto loaded = loadForAnalysis(*command, err);
    if (!loaded) return ExitBadFile;

    const ResultsRecord& record = loaded->session().results();
    const GraphData data = makeGraphData(record, command->options);
    GraphRequest request = graphRequestOf(data, command->options.tempFormat, low, high);
    request.out = *outFile;
    request.width = width;
    request.height = height;
    // Runs after graphRequestOf, so the HACCP colours go over any recolouring by --low or --high.
    if (test) applyHaccpTest(data, *test, request.colours);
    std::string error;
    if (!chart::renderGraphFile(request, error)) {
        err << "frostwick-cli graph: " << error << '\n';
        return ExitBadFile;
    }
    // Reached only when the render succeeded, so a failed render leaves no record.
    recordAction("graph", request.out.string(), command->file, err);
    return ExitOk;
}

} // namespace fw::cli
