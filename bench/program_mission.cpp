// Programming a mission on the simulated network: clear, register image, start, one page of
// descriptions and the read-back of registers and descriptions, on a DS1921G, a DS1921Z (whose
// start waits until its clock has run a second) and a DS1922L, at standard speed.
//
// Counters:
//   bus_ms   bus time of the whole write, from the network's accounting of every reset and
//            time slot (the waits the commands need, 1 s before a DS1922 start and before a
//            DS1921H/Z start, are not bus time)
#include "reader/mission_request.h"
#include "reader/mission_writer.h"
#include "sim/sim_port.h"
#include "sim_download.h"

#include <benchmark/benchmark.h>

using namespace fw;

namespace {

void program(benchmark::State& state, sim::Model model) {
    const auto start = int64_t(sim::secondsFromCivil({2026, 12, 1, 8, 0, 0}));
    auto net = std::make_shared<sim::SimNetwork>(double(start));
    net->addLogger(model);
    auto provider = std::make_shared<onewire::PortProvider>();
    sim::attachSimNetwork(*provider, net);
    bench::SimDownload d(provider, *net);
    MissionWriter writer(d.engine, [&] { return 25569.0 + net->now() / 86400.0; });
    writer.busTime = [&] { return net->busTimeMicros(); };
    MissionRequest r;
    r.sampleRate = 10;
    r.lowCount = 80;
    r.highCount = 100;
    const std::vector<std::string> texts = {"Vaccine fridge, ward 3"};
    const auto descriptions = MissionWriter::packDescriptions(DescriptionSlots(), texts);
    double busUs = 0;
    int failures = 0;
    for (auto _ : state) {
        const WriteOutcome o = writer.program(missionSettings(r, 0), descriptions);
        failures += !o.ok;
        busUs = o.busMicros;
        state.PauseTiming(); // the next write starts from a stopped logger
        failures += d.engine.stopMissionDirect() != DeviceStatus::Success;
        failures += writer.readRegisters() != DeviceStatus::Success;
        state.ResumeTiming();
    }
    state.counters["bus_ms"] = busUs / 1000.0;
    state.counters["failures"] = failures;
    state.SetLabel(std::string(sim::modelName(model)));
}

} // namespace

BENCHMARK_CAPTURE(program, ds1921g, sim::Model::DS1921G)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(program, ds1921z, sim::Model::DS1921Z)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(program, ds1922l, sim::Model::DS1922L)->Unit(benchmark::kMillisecond);
