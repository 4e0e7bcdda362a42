#include "cli/cli_convert.h"

#include "cli/cli_export.h"
#include "thermochron/conversion.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

namespace fw::cli {

int runConvert(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    ThermochronOptions options = loadUserOptions();
    std::vector<std::string> paths;
    if (!parseExportCommandLine("convert", args, options, nullptr, SIZE_MAX, paths, err))
        return ExitUsage;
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
    for (const std::filesystem::path path : paths) {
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
