#include "cli/cli_convert.h"

#include "cli/cli_evidence.h"
#include "cli/cli_export.h"
#include "thermochron/conversion.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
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

    // Every input first: two inputs that would write the same file (a folder holding "a.sav"
    // and "a.SAV") are both refused rather than one silently replacing the other.
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path path : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            for (const auto& file : resultsFilesIn(path))
                files.push_back(file);
        } else {
            files.push_back(path);
        }
    }
    auto same = [](const std::filesystem::path& p) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::weakly_canonical(p, ec);
        return ec ? p.lexically_normal() : full;
    };
    std::map<std::filesystem::path, std::vector<std::filesystem::path>> writers;
    std::set<std::filesystem::path> inputs;
    std::vector<std::filesystem::path> unique;
    for (const auto& file : files) {
        if (!inputs.insert(same(file)).second) continue; // the same file named twice
        unique.push_back(file);
        writers[same(summaryFileName(file))].push_back(file);
    }

    int status = ExitOk;
    for (const auto& file : unique) {
        const auto& others = writers[same(summaryFileName(file))];
        if (others.size() > 1) {
            err << "frostwick-cli: " << file.string()
                << ": not converted: " << summaryFileName(file).string()
                << " would also be written from "
                << (others[0] == file ? others[1] : others[0]).string() << '\n';
            status = ExitBadFile;
            continue;
        }
        ThermochronOptions fileOptions = options;
        anchorTimes(fileOptions, file.string(), err);
        const ConversionResult result = convertToSummaryFile(file, fileOptions);
        if (!result.ok) {
            err << "frostwick-cli: " << file.string() << ": " << result.message << '\n';
            status = ExitBadFile;
            continue;
        }
        out << summaryFileName(file).string() << '\n';
    }
    out.flush();
    return status;
}

} // namespace fw::cli
