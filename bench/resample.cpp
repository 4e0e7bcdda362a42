// The multigraph's export at its largest: thirteen series of 20,000 readings each resampled to
// the full 19,999-row grid, then written as text and as a workbook.
#include "analysis/resampling.h"
#include "report/resampled_workbook.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<fw::ResampleSeries> thirteenSeries() {
    std::vector<fw::ResampleSeries> all(13);
    for (std::size_t s = 0; s < all.size(); ++s) {
        all[s].title = "Fridge " + std::to_string(s + 1);
        for (int i = 0; i < 20000; ++i) {
            // Every series logs each minute, a few seconds off the grid.
            all[s].x.push_back(46000.0 + (i + 0.05 * double(s)) / 1440.0);
            all[s].y.push_back(4.0 + 0.01 * double((i + int(s)) % 300));
        }
    }
    return all;
}

void resampleFullGrid(benchmark::State& state) {
    const auto series = thirteenSeries();
    for (auto _ : state) {
        auto out = fw::resample(series, 46000.0, 46000.0 + 19999.0 / 1440.0, 1.0 / 1440.0);
        benchmark::DoNotOptimize(out.table->rows());
    }
}
BENCHMARK(resampleFullGrid)->Unit(benchmark::kMillisecond);

void writeFullGrid(benchmark::State& state) {
    const auto series = thirteenSeries();
    const auto out = fw::resample(series, 46000.0, 46000.0 + 19999.0 / 1440.0, 1.0 / 1440.0);
    fw::test::TempDir dir;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(fw::resampledCsv(*out.table).size());
        } else {
            const auto r = fw::writeResampledWorkbook(dir.file("grid.xlsx"), *out.table);
            if (!r.ok) state.SkipWithError(r.reason.c_str());
        }
    }
}
BENCHMARK(writeFullGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
