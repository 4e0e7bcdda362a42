#include "cli/cli_convert.h"

#include "cli/cli_export.h"
#include "core/translate.h"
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
        const std::filesystem::path target = summaryFileName(file);
        ConversionResult result;
        if (target == file) // never export over the file itself
            result.message =
                Translate("Not a results file (.sav)", "RSNotResultsFile") + ":" + file.string();
        else
            result = convertResultsFileToText(file, target, options);
        if (!result.ok) {
            err << "frostwick-cli: " << file.string() << ": " << result.message << '\n';
            status = ExitBadFile;
            return;
        }
        out << target.string() << '\n';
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
