#include "cli/cli_analysis.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace fw::cli {

std::optional<LoadedResults> loadForAnalysis(const AnalysisCommand& command, std::ostream& err) {
    LoadedResults loaded = loadResults(command.file, command.options);
    if (!loaded.ok()) {
        err << "frostwick-cli: " << loaded.message() << '\n';
        return std::nullopt;
    }
    return loaded;
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::optional<std::string_view> optionValue(std::string_view verb,
                                            std::span<const std::string> args, std::size_t& i,
                                            std::ostream& err) {
    if (i + 1 >= args.size()) {
        err << "frostwick-cli " << verb << ": " << args[i] << " needs a value\n";
        return std::nullopt;
    }
    return args[++i];
}

std::optional<HaccpTest> haccpTestNamed(std::string_view name) {
    if (name == "storage") return HaccpTest::Storage;
    if (name == "cooling") return HaccpTest::Cooling;
    return std::nullopt;
}

bool setUnit(std::string_view value, ThermochronOptions& options) {
    if (value == "c") {
        options.tempFormat = TempFormat::Celsius;
        options.unitText = "\xC2\xB0"
                           "C";
    } else if (value == "f") {
        options.tempFormat = TempFormat::Fahrenheit;
        options.unitText = "\xC2\xB0"
                           "F";
    } else {
        return false;
    }
    return true;
}

} // namespace fw::cli
