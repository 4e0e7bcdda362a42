// Bus time of a whole logger download, taken from the simulated network's bus-time
// accounting (every reset and time slot at standard or overdrive timing). The transactions
// are those the session layer performs for a download: find the logger, read its registers,
// then every page the reader engine reads, in its order:
//   DS1921:  registers 16, alarm stamps 17-19, histogram 64-67, log 128-191 (a full log),
//            registers 16 again, user memory 0-15                               (89 pages)
//   DS1922L: registers 16-18, then pages 0-19 and log 128-383, registers 16 again (280)
// "least" is what must cross the bus at the very least: the page data plus one CRC-16 per
// page, as read slots at the same speed, with no command, address, reset or selection.
//
// Counters: bus_ms (the download), least_ms, pages, overhead (bus_ms / least_ms).
#include "reader/thermochron_device.h"
#include "sim/sim_network.h"
#include "sim/sim_port.h"
#include "sim/sim_time.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace fw;

namespace {

struct Download {
    std::vector<int> registerPages;
    std::vector<int> pages;
};

Download pagesFor(int family) {
    Download d;
    if (family == 0x21) {
        d.registerPages = {16};
        for (int p = 17; p <= 19; ++p)
            d.pages.push_back(p);
        for (int p = 64; p <= 67; ++p)
            d.pages.push_back(p);
        for (int p = 128; p <= 191; ++p)
            d.pages.push_back(p);
        d.pages.push_back(16);
        for (int p = 0; p <= 15; ++p)
            d.pages.push_back(p);
    } else {
        d.registerPages = {16, 17, 18};
        for (int p = 0; p <= 19; ++p)
            d.pages.push_back(p);
        for (int p = 128; p <= 383; ++p)
            d.pages.push_back(p);
        d.pages.push_back(16);
    }
    return d;
}

std::shared_ptr<sim::SimNetwork> networkWith(sim::Model model) {
    const auto start = int64_t(sim::secondsFromCivil({2026, 11, 20, 8, 0, 0}));
    auto net = std::make_shared<sim::SimNetwork>(double(start));
    auto* logger = net->addLogger(model);
    sim::MissionSetup m;
    m.start = start;
    m.rateSeconds = 60;
    m.rollover = true;
    const int samples = model == sim::Model::DS1921G ? 2100 : 8300;
    for (int i = 0; i < samples; ++i)
        m.temperaturesC.push_back(4.0 + (i % 40) * 0.1);
    logger->recordMission(m, start + int64_t(samples) * 60 + 30);
    return net;
}

void download(benchmark::State& state, sim::Model model, bool overdrive) {
    auto net = networkWith(model);
    auto provider = std::make_shared<onewire::PortProvider>();
    sim::attachSimNetwork(*provider, net);
    const int family = sim::familyCode(model);
    const Download d = pagesFor(family);
    const int pageCount = int(d.registerPages.size() + d.pages.size());

    double busUs = 0;
    int failures = 0;
    for (auto _ : state) {
        ThermochronDevice dev(provider);
        dev.sleep = [](int) {};
        dev.bindDriver();
        dev.selectPort(onewire::PortTypeSim, 0);
        dev.setOverdriveAllowed(overdrive);
        net->clearBusTime();
        std::string rom;
        if (dev.findFirstThermochron(family, rom) != DeviceStatus::Success) ++failures;
        auto words = std::span<int16_t, 9>(dev.images.ds1921.rom).first<8>();
        std::array<uint8_t, 32> page{};
        for (int p : d.registerPages)
            failures += dev.readPage(p, page, words) != DeviceStatus::Success;
        for (int p : d.pages)
            failures += dev.readPage(p, page, words) != DeviceStatus::Success;
        busUs = net->busTimeMicros();
        benchmark::DoNotOptimize(page);
    }
    const auto& timing =
        onewire::busTiming(overdrive ? onewire::Speed::Overdrive : onewire::Speed::Standard);
    const double leastUs = double(pageCount) * 34 * 8 * double(timing.readNs) / 1000.0;
    state.counters["bus_ms"] = busUs / 1000.0;
    state.counters["least_ms"] = leastUs / 1000.0;
    state.counters["pages"] = pageCount;
    state.counters["overhead"] = busUs / leastUs;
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
