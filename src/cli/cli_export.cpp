#include "cli/cli_export.h"

#include "thermochron/conversion.h"

#include <cstdio>
#include <string>

namespace fw::cli {

namespace {

void usage(std::string_view problem) {
    std::string text;
    if (!problem.empty()) {
        text += "frostwick-cli export: ";
        text += problem;
        text += '\n';
    }
    text += "usage: frostwick-cli export FILE [-o OUT] ";
    text += exportFlagsUsage();
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

bool writeAll(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

} // namespace

std::string_view exportFlagsUsage() {
    return "[--unit c|f|raw] [--units] [--time absolute|relative|offset] [--format PATTERN] "
           "[--histogram] [--calibrated]";
}

std::optional<bool> applyExportFlag(const std::vector<std::string_view>& args, std::size_t& i,
                                    ThermochronOptions& options, std::string& error) {
    const std::string_view flag = args[i];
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
        if (*v == "absolute")
            options.timeFormat = TimeFormat::Absolute;
        else if (*v == "relative")
            options.timeFormat = TimeFormat::Relative;
        else if (*v == "offset")
            options.timeFormat = TimeFormat::Offset;
        else {
            error = "--time takes absolute, relative or offset";
            return false;
        }
        return true;
    }
    if (flag == "--format") {
        const auto v = value();
        if (!v) return false;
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

int runExport(const std::vector<std::string_view>& args) {
    ThermochronOptions options = loadUserOptions();
    std::optional<std::string_view> file;
    std::optional<std::string_view> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        if (const auto applied = applyExportFlag(args, i, options, error)) {
            if (!*applied) {
                usage(error);
                return 1;
            }
            continue;
        }
        const std::string_view arg = args[i];
        if (arg == "-o") {
            if (i + 1 >= args.size() || out) {
                usage(out ? "-o given twice" : "-o needs a file name");
                return 1;
            }
            out = args[++i];
        } else if (arg.size() > 1 && arg.front() == '-') {
            usage("unknown option " + std::string(arg));
            return 1;
        } else if (!file) {
            file = arg;
        } else {
            usage("one results file only");
            return 1;
        }
    }
    if (!file) {
        usage("no results file given");
        return 1;
    }

    const ConversionResult result =
        out ? convertResultsFileToText(std::filesystem::path(*file), std::filesystem::path(*out),
                                       options)
            : resultsFileToText(std::filesystem::path(*file), options);
    if (!result.ok) {
        std::fprintf(stderr, "frostwick-cli: %s\n", result.message.c_str());
        return 2;
    }
    if (!out && !writeAll(stdout, result.text)) {
        std::fputs("frostwick-cli: cannot write to standard output\n", stderr);
        return 2;
    }
    return 0;
}

} // namespace fw::cli
