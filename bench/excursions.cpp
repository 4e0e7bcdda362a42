// The verdict over a full DS1922L mission (8,192 readings, one a minute): the samples taken
// from the decoded record, the summary, the excursions and the rules of a profile.
//
//   BM_ExcursionsVaccine      2-8 °C, two single-event rules
//   BM_ExcursionsWhoShipping  2-8 °C, two single-event and two cumulative rules
//
// Target: each under 1 ms (the window recomputes it on every profile change).
#include "analysis/excursions.h"
#include "analysis/excursion_profiles.h"
#include "full_mission.h"
#include "thermochron/conversion.h"

#include <benchmark/benchmark.h>

namespace {

void run(benchmark::State& state, const char* profileName) {
    const fw::LoadedResults loaded =
        fw::loadResultsBytes(fw::fullDs1922l(3).bytes(), fw::ThermochronOptions());
    if (!loaded.ok()) {
        state.SkipWithError(loaded.message().c_str());
        return;
    }
    const fw::ResultsRecord& record = loaded.session().results();
    const fw::ExcursionLimits limits = fw::limitsOf(*fw::builtInProfile(profileName));
    std::size_t excursions = 0, readings = 0;
    for (auto _ : state) {
        const auto samples = fw::temperatureSamples(record);
        const fw::ExcursionReport report =
            fw::evaluateExcursions(samples, fw::sampleIntervalSeconds(record.mission), limits);
        excursions = report.excursions.size();
        readings = samples.size();
        benchmark::DoNotOptimize(report.summary.mkt);
    }
    state.counters["readings"] = static_cast<double>(readings);
    state.counters["excursions"] = static_cast<double>(excursions);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(readings));
}

void BM_ExcursionsVaccine(benchmark::State& state) {
    run(state, "vaccine");
}
void BM_ExcursionsWhoShipping(benchmark::State& state) {
    run(state, "who-shipping");
}

} // namespace

BENCHMARK(BM_ExcursionsVaccine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExcursionsWhoShipping)->Unit(benchmark::kMicrosecond);
