// The log graph and the statistics of a full DS1922L mission (8,192 readings):
//
//   BM_GraphFillAndDraw     the graph filled (coloured points, bands, limit lines) and drawn
//                           offscreen at 1366 x 768
//   BM_RecolourAfterLimits  the limit recolouring and the coloured series rebuilt
//   BM_Statistics           count, min, max, average, MKT, RI and ice days over 8,192 table rows
//   BM_GraphCommand         frostwick-cli graph to PNG as a whole process
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "analysis/graph_data.h"
#include "analysis/graph_rules.h"
#include "analysis/statistics.h"
#include "chart/log_chart.h"
#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/conversion.h"
#include "thermochron/models.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using fw::test::ResultsFileBuilder;

fw::test::TempDir& folder() {
    static fw::test::TempDir dir;
    return dir;
}

// A full DS1922L mission, one byte per reading, crossing both limits (2 and 8 °C).
const std::string& missionFile() {
    static const std::string file = [] {
        auto b = ResultsFileBuilder::forModel(fw::model::DS1922L);
        std::vector<uint8_t> log(8192);
        for (std::size_t i = 0; i < log.size(); ++i)
            log[i] = uint8_t(82 + (i / 7) % 20); // 0 .. 9.5 °C
        b.log(log).device(0x213, {0x00});
        b.big().missionCount = 8192;
        b.big().sampleRate = 5;
        b.big().missionStartDate = 45000;
        b.big().lowThreshold = 86;
        b.big().highThreshold = 98;
        return b.writeIn(folder(), "full.sav").string();
    }();
    return file;
}

const fw::LoadedResults& loaded() {
    static const fw::LoadedResults results = fw::loadResults(missionFile(), {});
    return results;
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_graph";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication application(argc, argv);
    return application;
}

void BM_GraphFillAndDraw(benchmark::State& state) {
    app();
    const fw::GraphData data = fw::makeGraphData(loaded().session().results(), loaded().options());
    fw::chart::LogChart chart;
    chart.resize(1366, 768);
    for (auto _ : state) {
        chart.setGraph(data, 2, 8, 2, 8);
        QPixmap pixmap = chart.toPixmap(1366, 768);
        benchmark::DoNotOptimize(pixmap);
    }
    state.counters["points"] = double(data.y.size());
}
BENCHMARK(BM_GraphFillAndDraw)->Unit(benchmark::kMillisecond);

void BM_RecolourAfterLimits(benchmark::State& state) {
    app();
    const fw::GraphData data = fw::makeGraphData(loaded().session().results(), loaded().options());
    fw::chart::LogChart chart;
    chart.resize(1366, 768);
    chart.setGraph(data, 2, 8, 2, 8);
    std::vector<fw::PointColour> colours(data.y.size());
    double high = 8;
    for (auto _ : state) {
        high = high == 8 ? 7.5 : 8;
        fw::recolourByLimits(data.y, 2, high, colours);
        chart.setPointColours(colours); // series rebuilt and a replot queued
    }
}
BENCHMARK(BM_RecolourAfterLimits)->Unit(benchmark::kMillisecond);

void BM_Statistics(benchmark::State& state) {
    const fw::ReadingsTable& table = loaded().table();
    fw::ThermochronOptions options = loaded().options();
    for (auto _ : state) {
        const fw::Statistics s = fw::tableStatistics(table, options, 0, table.rowCount() - 1, 0);
        benchmark::DoNotOptimize(s.mkt);
    }
    state.counters["rows"] = table.rowCount();
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);

void BM_GraphCommand(benchmark::State& state) {
    const std::string out = folder().file("graph.png").string();
    for (auto _ : state) {
        const auto r = fw::test::runProcess({FW_CLI_PATH, "graph", missionFile(), "-o", out});
        if (r.exitCode != 0) state.SkipWithError(r.err.c_str());
    }
}
BENCHMARK(BM_GraphCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
