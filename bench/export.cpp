// Text export of a full mission, and the "Summary File" conversion of many results files.
//
//   bench_export --benchmark_filter=Export     readings table, export text, exportToFile
//   bench_export --benchmark_filter=Convert    1,000 full DS1922L files, files per second

#include "full_mission.h"
#include "support/temp_dir.h"
#include "thermochron/conversion.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace fw {
namespace {

struct Loaded {
    test::TempDir dir;
    LoadedResults results;
    Loaded()
        : results(loadResults(fullDs1922l(0).writeIn(dir, "full.sav"), ThermochronOptions{})) {}
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

void BM_ExportTableBuild(benchmark::State& state) {
    const LoadedResults& r = loaded().results;
    ReadingsTable table;
    for (auto _ : state) {
        table.build(r.session().results(), r.options());
        benchmark::DoNotOptimize(table.rowCount());
    }
    state.counters["readings"] = table.rowCount();
}
BENCHMARK(BM_ExportTableBuild)->Unit(benchmark::kMicrosecond);

void BM_ExportText(benchmark::State& state) {
    const LoadedResults& r = loaded().results;
    std::string text;
    for (auto _ : state) {
        text.clear();
        appendExportText(text, r.table(), nullptr);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMicrosecond);

// exportToFile of the table the decode built: text + atomic write (temporary file, fsync,
// rename) of 8,192 readings.
void BM_ExportToFile(benchmark::State& state) {
    const LoadedResults& r = loaded().results;
    test::TempDir dir;
    const auto target = dir.file("export.txt");
    for (auto _ : state) {
        const ExportResult written = exportToFile(target, r.table(), nullptr);
        if (!written.ok) state.SkipWithError(written.reason.c_str());
    }
}
BENCHMARK(BM_ExportToFile)->Unit(benchmark::kMicrosecond);

// Table build + text + atomic write of 8,192 readings.
void BM_ExportTableAndFile(benchmark::State& state) {
    const LoadedResults& r = loaded().results;
    test::TempDir dir;
    const auto target = dir.file("export.txt");
    ReadingsTable table;
    for (auto _ : state) {
        table.build(r.session().results(), r.options());
        const ExportResult written = exportToFile(target, table, nullptr);
        if (!written.ok) state.SkipWithError(written.reason.c_str());
    }
}
BENCHMARK(BM_ExportTableAndFile)->Unit(benchmark::kMicrosecond);

// Load, decode, table, text and atomic write of 1,000 full DS1922L files.
void BM_ConvertFiles(benchmark::State& state) {
    test::TempDir dir;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 1000; ++i) {
        std::string name = "m"; // appended in place: GCC 12 warns falsely on "m" + std::string
        name += std::to_string(i);
        name += ".sav";
        files.push_back(fullDs1922l(i).writeIn(dir, name));
    }
    const ThermochronOptions options;
    for (auto _ : state) {
        for (const auto& f : files) {
            const ConversionResult r = convertToSummaryFile(f, options);
            if (!r.ok) state.SkipWithError(r.message.c_str());
        }
    }
    state.counters["files/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * files.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace fw
