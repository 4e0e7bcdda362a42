#include "cli/cli_analyse.h"

#include "analysis/time_analysis.h"
#include "cli/cli_analysis.h"
#include "cli/json_text.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "thermochron/thermochron_options.h"

#include <filesystem>
#include <ostream>

namespace fw::cli {

std::optional<TimeAnalysisSettings>
loadAnalysisProfile(std::string_view verb, const std::string& config, std::ostream& err) {
    TimeAnalysisSettings settings;
    std::error_code ec;
    std::filesystem::path path = config;
    if (config.empty()) {
        path = userSettingsPath();
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return settings;
    } else if (!std::filesystem::is_regular_file(path, ec)) {
        err << "frostwick-cli " << verb << ": " << config << ": no such settings file\n";
        return std::nullopt;
    }
    const IniFile ini(path);
    if (!ini.loaded()) {
        err << "frostwick-cli " << verb << ": " << path.string() << ": cannot be read\n";
        return std::nullopt;
    }
    settings.load(ini);
    return settings;
}

bool profileRefused(std::string_view verb, const TimeAnalysisSettings& settings, AnalysisType type,
                    std::ostream& err) {
    if (type != AnalysisType::TimeAnalysis) return false;
    const std::vector<std::string> problems = validate(settings);
    for (const std::string& p : problems)
        err << "frostwick-cli " << verb << ": " << p << '\n';
    return !problems.empty();
}

namespace {

std::string stagesJson(const TimeAnalysisOutcome& outcome, AnalysisType type) {
    JsonArray json;
    for (const AnalysisStageResult& s : outcome.stages) {
        JsonObject o;
        o.number("cycle", s.cycle)
            .number("stage", s.stage)
            .boolean("reached", s.reached)
            .raw("reached_at",
                 s.reached ? jsonString(formatDateTime(TimeAnalysisSettings::DefaultTimeFormat,
                                                       s.reachedAt))
                           : "null")
            .number("held_seconds", s.heldSeconds)
            .boolean("overshoot", s.overshoot)
            .text("verdict", analysisVerdictName(s.verdict));
        if (type == AnalysisType::Listeria) o.raw("lethality", jsonNumber(s.lethality));
        json.raw(o.str());
    }
    return json.str();
}

} // namespace

int runAnalyse(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    AnalysisType type = AnalysisType::TimeAnalysis;
    std::string config;
    auto option = [&](std::span<const std::string> a, std::size_t& i) {
        const std::string_view flag = a[i];
        if (flag == "--listeria") {
            type = AnalysisType::Listeria;
            return true;
        }
        if (flag == "--config") {
            const auto v = optionValue("analyse", a, i, err);
            if (!v) return false;
            config = *v;
            return true;
        }
        err << "frostwick-cli analyse: unknown option " << flag << '\n';
        return false;
    };
    const auto command = parseAnalysisCommand("analyse", args, err, option);
    if (!command) return ExitUsage;
    const auto settings = loadAnalysisProfile("analyse", config, err);
    if (!settings) return ExitBadFile;
    if (profileRefused("analyse", *settings, type, err)) return ExitRefused;
    const auto loaded = loadForAnalysis(*command, err);
    if (!loaded) return ExitBadFile;

    const GraphData data = makeGraphData(loaded->session().results(), command->options);
    const TimeAnalysisOutcome outcome = runTimeAnalysis(*settings, type, data.haccp);
    const std::string_view result = analysisVerdictName(outcome.verdict);
    if (command->json) {
        JsonArray lines;
        for (const AnalysisLine& l : outcome.lines)
            lines.text(plainText(l));
        out << JsonObject()
                   .text("result", result)
                   .raw("lines", lines.str())
                   .raw("stages", stagesJson(outcome, type))
                   .str()
            << '\n';
    } else {
        for (const AnalysisLine& l : outcome.lines)
            out << plainText(l) << '\n';
        out << "Result: " << result << '\n';
    }
    return ExitOk;
}

} // namespace fw::cli
