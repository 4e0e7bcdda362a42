// Time-analysis profiles come from settings files (the user's, or one named with --config):
// any values must load inside the options' ranges and store back to the same profile, and a
// profile that validates must run over any readings (times and temperatures from the input,
// in any order, steps or jumps) without a crash or a hang.
//
// Input: the settings text up to the first NUL byte; after it, readings of three bytes each
// (minutes since the previous reading, then a temperature in tenths of a degree from -100 °C).
#include "analysis/time_analysis.h"
#include "core/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

bool inRange(int v, int low, int high) {
    return v >= low && v <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fw::TimeAnalysisSettings;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    fw::IniFile ini;
    ini.parse(bytes.substr(0, end));
    TimeAnalysisSettings settings;
    settings.load(ini);

    constexpr int Low = TimeAnalysisSettings::MinTemperature;
    constexpr int High = TimeAnalysisSettings::MaxTemperature;
    constexpr int Seconds = TimeAnalysisSettings::MaxSeconds;
    if (!inRange(settings.startTemperature, Low, High) ||
        !inRange(settings.endTemperature, Low, High))
        std::abort();
    for (const auto& st : settings.stages)
        if (!inRange(st.targetTemperature, Low, High) || !inRange(st.stopTemperature, Low, High) ||
            !inRange(st.failTemperature, Low, High) || !inRange(st.timeToReach, 0, Seconds) ||
            !inRange(st.timeToHold, 0, Seconds))
            std::abort();

    fw::IniFile stored;
    settings.store(stored);
    TimeAnalysisSettings again;
    again.load(stored);
    if (!(again == settings)) std::abort();

    if (!fw::validate(settings).empty()) return 0;
    std::vector<fw::HaccpPoint> points;
    double day = 46000;
    for (std::size_t i = end + 1; i + 3 <= size; i += 3) {
        day += data[i] / 1440.0;
        points.push_back({day, (data[i + 1] | data[i + 2] << 8) / 10.0 - 100});
    }
    for (const auto type : {fw::AnalysisType::TimeAnalysis, fw::AnalysisType::Listeria}) {
        const fw::TimeAnalysisOutcome outcome = fw::runTimeAnalysis(settings, type, points);
        (void)fw::plainReport(outcome);
    }
    return 0;
}
