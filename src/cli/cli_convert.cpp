#include "cli/cli_convert.h"

#include "cli/cli_export.h"
#include "thermochron/conversion.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fw::cli {

namespace {

void usage(std::string_view problem) {
    std::string text;
    if (!problem.empty()) {
        text += "frostwick-cli convert: ";
        text += problem;
        text += '\n';
    }
    text += "usage: frostwick-cli convert PATH... ";
    text += exportFlagsUsage();
    text += "\n  every results file named, or every .sav file in a folder named, is exported to "
            "the same name with .csv for .sav\n";
    std::fputs(text.c_str(), stderr);
}

} // namespace

int runConvert(const std::vector<std::string_view>& args) {
    ThermochronOptions options = loadUserOptions();
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        if (const auto applied = applyExportFlag(args, i, options, error)) {
            if (!*applied) {
                usage(error);
                return 1;
            }
            continue;
        }
        if (args[i].size() > 1 && args[i].front() == '-') {
            usage("unknown option " + std::string(args[i]));
            return 1;
        }
        paths.emplace_back(args[i]);
    }
    if (paths.empty()) {
        usage("no file or folder given");
        return 1;
    }

    int status = 0;
    auto convertOne = [&](const std::filesystem::path& file) {
        const std::filesystem::path out = summaryFileName(file);
        if (out == file) {
            std::fprintf(stderr, "frostwick-cli: %s: not a .sav file\n", file.string().c_str());
            status = 2;
            return;
        }
        const ConversionResult result = convertResultsFileToText(file, out, options);
        if (!result.ok) {
            std::fprintf(stderr, "frostwick-cli: %s: %s\n", file.string().c_str(),
                         result.message.c_str());
            status = 2;
            return;
        }
        std::printf("%s\n", out.string().c_str());
    };
    for (const auto& path : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            for (const auto& file : resultsFilesIn(path))
                convertOne(file);
        } else {
            convertOne(path);
        }
    }
    std::fflush(stdout);
    return status;
}

} // namespace fw::cli
