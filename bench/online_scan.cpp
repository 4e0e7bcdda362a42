// One scan of the online logger list over a network of N loggers of mixed families (idle and
// running DS1921, running and idle DS1922L/T, running DS1923), at standard speed and with
// overdrive allowed, for N = 10, 25 and 50. The bus time comes from the simulated network's
// accounting; the conversion waits (800 ms per idle DS1921) are counted apart, since the bus
// is free then. A scan must fit in the default poll period of 100 s with room to spare.
//
// Counters: bus_ms (the scan's bus time), waits_ms (conversion waits), scan_s (both),
// loggers (found), per_logger_ms (bus time per logger), poll_share (scan_s / 100 s).
#include "reader/online_scanner.h"
#include "reader/thermochron_device.h"
#include "sim/sim_network.h"
#include "sim/sim_port.h"
#include "sim/sim_time.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace fw;

namespace {

constexpr double DefaultPollSeconds = 100;

std::shared_ptr<sim::SimNetwork> mixedNetwork(int count) {
    const auto start = int64_t(sim::secondsFromCivil({2026, 11, 20, 8, 0, 0}));
    auto net = std::make_shared<sim::SimNetwork>(double(start));
    const struct {
        sim::Model model;
        bool running;
    } kinds[] = {{sim::Model::DS1921G, true},  {sim::Model::DS1922L, true},
                 {sim::Model::DS1921H, false}, {sim::Model::DS1923, true},
                 {sim::Model::DS1922T, false}, {sim::Model::DS1921Z, true}};
    for (int i = 0; i < count; ++i) {
        const auto& k = kinds[i % std::size(kinds)];
        auto* logger = net->addLogger(k.model);
        logger->writeDescription("Fridge " + std::to_string(i + 1));
        logger->profile().baseC = 4.5;
        if (!k.running) continue;
        sim::MissionSetup m;
        m.start = start - 3600;
        m.rateSeconds = 600;
        m.lowLimitC = 2;
        m.highLimitC = 8;
        m.temperaturesC = {4.0, 4.5, 5.0, 5.5, 5.0, 4.5};
        logger->recordMission(m, start);
    }
    return net;
}

void scan(benchmark::State& state, bool overdrive) {
    const int count = int(state.range(0));
    auto net = mixedNetwork(count);
    auto provider = std::make_shared<onewire::PortProvider>();
    sim::attachSimNetwork(*provider, net);
    double busUs = 0, waitsMs = 0;
    size_t found = 0;
    for (auto _ : state) {
        ThermochronDevice dev(provider);
        dev.sleep = [&](int ms) { net->advance(ms / 1000.0); };
        dev.bindDriver();
        dev.selectPort(onewire::PortTypeSim, 0);
        dev.setOverdriveAllowed(overdrive);
        waitsMs = 0;
        OnlineScanner scanner(dev, [&](int ms) {
            waitsMs += ms;
            net->advance(ms / 1000.0);
        });
        net->clearBusTime();
        const auto readings = scanner.scan();
        busUs = net->busTimeMicros();
        found = readings.size();
        benchmark::DoNotOptimize(readings);
    }
    const double scanS = busUs / 1e6 + waitsMs / 1000.0;
    state.counters["bus_ms"] = busUs / 1000.0;
    state.counters["waits_ms"] = waitsMs;
    state.counters["scan_s"] = scanS;
    state.counters["loggers"] = double(found);
    state.counters["per_logger_ms"] = found ? busUs / 1000.0 / double(found) : 0;
    state.counters["poll_share"] = scanS / DefaultPollSeconds;
    state.SetLabel(overdrive ? "overdrive allowed" : "standard");
}

} // namespace

BENCHMARK_CAPTURE(scan, standard, false)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, overdrive, true)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);
