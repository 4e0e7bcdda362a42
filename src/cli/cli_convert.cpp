#include "cli/cli_convert.h"

#include "cli/cli_export.h"
#include "thermochron/conversion.h"

#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

namespace fw::cli {

int runConvert(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    ThermochronOptions options = loadUserOptions();
    std::vector<std::filesystem::path> paths;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded) {
            std::string error;
            if (const auto applied = applyExportFlag(args, i, options, error)) {
                if (!*applied) {
                    err << "frostwick-cli convert: " << error << '\n';
                    return ExitUsage;
                }
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (arg.size() > 1 && arg[0] == '-') {
                err << "frostwick-cli convert: unknown option " << arg << '\n';
                return ExitUsage;
            }
        }
        paths.emplace_back(arg);
    }
    if (paths.empty()) {
        err << "frostwick-cli convert: no file or folder given\n";
        return ExitUsage;
    }

    int status = ExitOk;
    auto convertOne = [&](const std::filesystem::path& file) {
        const ConversionResult result = convertToSummaryFile(file, options);
        if (!result.ok) {
            err << "frostwick-cli: " << file.string() << ": " << result.message << '\n';
            status = ExitBadFile;
            return;
        }
        out << summaryFileName(file).string() << '\n';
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
    out.flush();
    return status;
}

} // namespace fw::cli
