// Whole downloads through the reader engine on the simulated network, at standard speed and
// in overdrive: a full DS1922L, a DS1922L with 300 11-bit samples, a DS1923 with 120
// temperature and humidity samples, and a full, rolled-over DS1921G.
//
// Counters:
//   bus_ms          bus time of the download (download() to its completion), from the
//                   network's accounting of every reset and time slot
//   least_ms        the least bus time of the pages read: per stretch of the page plan one
//                   reset, Match ROM, command and address (and the read password), then 34
//                   bytes a page, every slot at its recommended length
//   ratio           bus_ms / least_ms
//   paged_ms        for comparison, the bus time of the page-by-page sequence downloads used
//                   before (DS1921: alarm pages, histogram, one log page more than the samples
//                   fill, registers, user memory; DS1922/DS1923: pages 0-19, the whole log,
//                   registers), one page read per page
//   pages           pages the download read
//   cpu_us_page     CPU time per page of the whole download (engine, session layer, 1-Wire
//                   layer and the simulated network's slot-level work)
#include "onewire/bus_timing.h"
#include "sim/sim_port.h"
#include "sim_download.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace fw;

namespace {

std::vector<int> pagedSequence(int family, int samples) {
    std::vector<int> pages;
    auto range = [&](int a, int b) {
        for (int p = a; p <= b; ++p)
            pages.push_back(p);
    };
    if (family == FamilyDS1921) {
        const int log = std::min((std::min(samples, 2048) + 31) / 32 + 1, 64);
        range(17, 19), range(64, 67), range(128, 127 + log), range(16, 16), range(0, 15);
    } else {
        range(0, 19), range(128, 383), range(16, 16);
    }
    return pages;
}

void download(benchmark::State& state, sim::Model model, bench::MissionShape shape,
              bool overdrive) {
    auto net = bench::missionNetwork(model, shape);
    auto provider = std::make_shared<onewire::PortProvider>();
    sim::attachSimNetwork(*provider, net);

    double busUs = 0, leastUs = 0, pagedUs = 0, cpu = 0;
    int pagesRead = 0, failures = 0, runs = 0;
    for (auto _ : state) {
        bench::SimDownload d(provider, *net, overdrive);
        ReaderEngine& engine = d.engine;
        cpu += d.run();
        failures += !d.done();
        busUs = engine.downloadBusMicros();
        pagesRead = engine.pagesDone();
        leastUs = bench::leastMicros(
            engine.family().pagePlan(engine.images), sim::familyCode(model) == FamilyDS1922,
            overdrive ? onewire::Speed::Overdrive : onewire::Speed::Standard);
        const double t0 = net->busTimeMicros();
        std::array<uint8_t, 32> page{};
        for (int p : pagedSequence(sim::familyCode(model), shape.samples))
            failures += engine.readPage(p, page,
                                        std::span(engine.family().rom(engine.images)).first<8>()) !=
                        DeviceStatus::Success;
        pagedUs = net->busTimeMicros() - t0;
        ++runs;
    }
    state.counters["bus_ms"] = busUs / 1000.0;
    state.counters["least_ms"] = leastUs / 1000.0;
    state.counters["ratio"] = busUs / leastUs;
    state.counters["paged_ms"] = pagedUs / 1000.0;
    state.counters["pages"] = pagesRead;
    state.counters["cpu_us_page"] = cpu / runs / pagesRead;
    state.counters["failures"] = failures;
    state.SetLabel(std::string(sim::modelName(model)) + (overdrive ? " overdrive" : " standard"));
}

const bench::MissionShape fullDs1922{8192};
const bench::MissionShape ds1922Partial{300, false, true};
const bench::MissionShape ds1923Humidity{120, false, false, true};
const bench::MissionShape fullDs1921{2100, true};

} // namespace

BENCHMARK_CAPTURE(download, ds1922l_full_standard, sim::Model::DS1922L, fullDs1922, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1922l_full_overdrive, sim::Model::DS1922L, fullDs1922, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1922l_300_11bit_standard, sim::Model::DS1922L, ds1922Partial, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1922l_300_11bit_overdrive, sim::Model::DS1922L, ds1922Partial, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1923_120_humidity_standard, sim::Model::DS1923, ds1923Humidity, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1923_120_humidity_overdrive, sim::Model::DS1923, ds1923Humidity, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1921g_full_standard, sim::Model::DS1921G, fullDs1921, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1921g_full_overdrive, sim::Model::DS1921G, fullDs1921, true)
    ->Unit(benchmark::kMillisecond);
