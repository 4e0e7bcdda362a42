// The time analysis and the 6D Listeria check over a full DS1922 mission (8,192 readings):
//
//   BM_TimeAnalysisOneCycle    one sterilisation cycle in a day of readings: few report lines
//   BM_TimeAnalysisManyCycles  a cycle every 16 readings (512 cycles): a long report
//   BM_Listeria                the lethality sum over cooking cycles
//
// Target: each under 2 ms.
#include "analysis/time_analysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::size_t Readings = 8192;
constexpr double Minute = 1.0 / 1440.0;
constexpr double Start = 45364.0; // 13/03/2024

// One reading a minute; `shape(i)` gives reading i's temperature.
template <typename Shape> std::vector<fw::HaccpPoint> series(Shape shape) {
    std::vector<fw::HaccpPoint> points(Readings);
    for (std::size_t i = 0; i < Readings; ++i)
        points[i] = {Start + static_cast<double>(i) * Minute, shape(i)};
    return points;
}

// 20 °C, heating to 136 °C, held for five minutes, cooling back: a cycle in `period` readings.
double cycle(std::size_t i, std::size_t period) {
    const std::size_t k = i % period;
    if (k < 2) return 20 + 60.0 * static_cast<double>(k);
    if (k < 9) return 136;
    if (k < 11) return 90 - 40.0 * static_cast<double>(k - 9);
    return 20;
}

void run(benchmark::State& state, fw::AnalysisType type, const std::vector<fw::HaccpPoint>& p) {
    const fw::TimeAnalysisSettings settings;
    std::size_t lines = 0;
    for (auto _ : state) {
        const fw::TimeAnalysisOutcome out = fw::runTimeAnalysis(settings, type, p);
        lines = out.lines.size();
        benchmark::DoNotOptimize(out.verdict);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(p.size()));
}

void BM_TimeAnalysisOneCycle(benchmark::State& state) {
    const auto p =
        series([](std::size_t i) { return i >= 4000 && i < 4016 ? cycle(i, 16) : 20.0; });
    run(state, fw::AnalysisType::TimeAnalysis, p);
}
BENCHMARK(BM_TimeAnalysisOneCycle)->Unit(benchmark::kMicrosecond);

void BM_TimeAnalysisManyCycles(benchmark::State& state) {
    const auto p = series([](std::size_t i) { return cycle(i, 16); });
    run(state, fw::AnalysisType::TimeAnalysis, p);
}
BENCHMARK(BM_TimeAnalysisManyCycles)->Unit(benchmark::kMicrosecond);

void BM_Listeria(benchmark::State& state) {
    const auto p =
        series([](std::size_t i) { return 60 + 25 * std::sin(static_cast<double>(i) / 30); });
    run(state, fw::AnalysisType::Listeria, p);
}
BENCHMARK(BM_Listeria)->Unit(benchmark::kMicrosecond);

} // namespace
