// Whole downloads through the reader engine on the simulated network: a DS1921G and a DS1922L
// with full, rolled-over logs, at standard speed and in overdrive.
//
// Counters:
//   bus_ms          bus time of the download (readAlarm to its completion), from the
//                   network's accounting of every reset and time slot
//   pages           pages the download read (the register re-read included)
//   cpu_us_page     CPU time per page of the whole download (engine, session layer, 1-Wire
//                   layer and the simulated network's slot-level work)
//   plain_us_page   the same pages read in a plain loop of session-layer page reads
//   engine_us_page  the difference: the engine's own CPU time per page
#include "reader/port_setup.h"
#include "sim_download.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace fw;
using fw::bench::cpuMicros;

namespace {

std::vector<int> downloadPages(int family) {
    std::vector<int> pages;
    auto range = [&](int a, int b) {
        for (int p = a; p <= b; ++p)
            pages.push_back(p);
    };
    if (family == 0x21) {
        range(17, 19), range(64, 67), range(128, 191), range(16, 16), range(0, 15);
    } else {
        range(0, 19), range(128, 383), range(16, 16);
    }
    return pages;
}

void download(benchmark::State& state, sim::Model model, bool overdrive) {
    auto net = bench::fullLogNetwork(model);
    auto provider = std::make_shared<onewire::PortProvider>();
    onewire::attachSimNetwork(*provider, net);
    const int family = sim::familyCode(model);
    const auto pages = downloadPages(family);

    double busUs = 0, engineCpu = 0, plainCpu = 0;
    int pagesRead = 0, failures = 0, runs = 0;
    for (auto _ : state) {
        bench::SimDownload d(provider, *net, overdrive);
        ReaderEngine& engine = d.engine;
        engineCpu += d.run();
        failures += !d.done();
        busUs = engine.downloadBusMicros();
        pagesRead = engine.pagesDone();

        // The same pages in a plain loop of page reads.
        const double c1 = cpuMicros();
        std::array<uint8_t, 32> page{};
        auto words = std::span<int16_t, 9>(engine.images.ds1921.rom).first<8>();
        for (int p : pages)
            failures += engine.readPage(p, page, words) != DeviceStatus::Success;
        plainCpu += cpuMicros() - c1;
        benchmark::DoNotOptimize(page);
        ++runs;
    }
    const double perPage = engineCpu / runs / pagesRead;
    const double plainPerPage = plainCpu / runs / double(pages.size());
    state.counters["bus_ms"] = busUs / 1000.0;
    state.counters["pages"] = pagesRead;
    state.counters["cpu_us_page"] = perPage;
    state.counters["plain_us_page"] = plainPerPage;
    state.counters["engine_us_page"] = perPage - plainPerPage;
    state.counters["failures"] = failures;
    state.SetLabel(std::string(sim::modelName(model)) + (overdrive ? " overdrive" : " standard"));
}

} // namespace

BENCHMARK_CAPTURE(download, ds1921_standard, sim::Model::DS1921G, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1921_overdrive, sim::Model::DS1921G, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1922l_standard, sim::Model::DS1922L, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ds1922l_overdrive, sim::Model::DS1922L, true)
    ->Unit(benchmark::kMillisecond);
