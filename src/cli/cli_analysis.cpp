#include "cli/cli_analysis.h"

#include "core/date_time.h"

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

std::string dateTimeText(double value) {
    return formatDateTime("yyyy-mm-dd hh:nn:ss", value);
}

std::string jsonDateTime(double value) {
    return formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", value);
}

std::string jsonDateTime(const std::string& text, std::string_view pattern) {
    const auto t = parseDateTime(text, pattern);
    return t ? jsonDateTime(*t) : text;
}

bool endsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = text[text.size() - tail.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != tail[i]) return false;
    }
    return true;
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
