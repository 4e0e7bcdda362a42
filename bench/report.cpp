// The spreadsheet and word-processor exports of a full DS1922L mission (8,192 readings), and
// its daily table.
//
//   bench_report --benchmark_filter=Workbook    .xlsx with the chart
//   bench_report --benchmark_filter=Odt         .odt (Qt's document writer)
//   bench_report --benchmark_filter=Daily       the daily table with extremes

#include "full_mission.h"
#include "report/word_document.h"
#include "report/workbook_writer.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace fw {
namespace {

// Members initialize in declaration order, which matters here: `dir` must exist before `results`
// writes the saved mission into it, and `source` is derived from the already-loaded `results`.
struct Loaded {
    test::TempDir dir;
    LoadedResults results;
    ReportSource source;
    Loaded()
        : results(loadResults(fullDs1922l(0).writeIn(dir, "full.sav"), ThermochronOptions{})),
          source(reportSourceOf(results)) {}
};

// Built once, on the first call, as a function-local static; every benchmark here shares it, so
// loading the mission file stays out of all timed loops.
Loaded& loaded() {
    static Loaded l;
    return l;
}

void BM_WorkbookWithChart(benchmark::State& state) {
    Loaded& l = loaded();
    const auto file = l.dir.file("full.xlsx");
    for (auto _ : state) {
        // Each iteration overwrites the same file; a failure marks the run skipped but the loop
        // keeps going.
        if (!writeWorkbook(file, l.source, ReportShape::AllReadings).ok)
            state.SkipWithError("not written");
    }
    state.counters["readings"] = l.source.table->rowCount();
}
BENCHMARK(BM_WorkbookWithChart)->Unit(benchmark::kMillisecond);

void BM_OdtDocument(benchmark::State& state) {
    Loaded& l = loaded();
    // Overwrite is forced so the offscreen platform is set before the static QApplication below is
    // constructed, once, on the first run.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_report";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    const auto file = l.dir.file("full.odt");
    for (auto _ : state) {
        if (!writeWordDocument(file, l.source, {}).ok) state.SkipWithError("not written");
    }
}
BENCHMARK(BM_OdtDocument)->Unit(benchmark::kMillisecond);

void BM_DailyExtremesTable(benchmark::State& state) {
    Loaded& l = loaded();
    // DoNotOptimize keeps the built table from being discarded unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(reportTableOf(l.source, ReportShape::DailyExtremes));
}
BENCHMARK(BM_DailyExtremesTable)->Unit(benchmark::kMillisecond);

void BM_DailyTable(benchmark::State& state) {
    Loaded& l = loaded();
    for (auto _ : state)
        benchmark::DoNotOptimize(reportTableOf(l.source, ReportShape::Daily));
}
BENCHMARK(BM_DailyTable)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace fw
