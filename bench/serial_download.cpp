// Full DS1922L download through the serial adapter: the session layer and the real DS2480B
// port driver on a pseudo-terminal, the emulated adapter pacing its answers as the chip does
// at the bit rate, the simulated network behind it. Wall time per download, and the 1-Wire
// bus time the simulated network accounted for (counter bus_ms); at standard speed and, for
// comparison, in overdrive. `baud` is the fastest rate the line carries; the driver picks
// its rate by speed (9,600 at standard, 115,200 in overdrive where the line allows).
// `streamed` 1: one streamed read per stretch (pages 0-18, 128-383), as a download reads;
// 0: one page read per page.
//
// Counters: bus_ms (the bus time of the bytes exchanged), line_ms (the bytes sent to the
// adapter at the line's rate, 10 bits each), wall_ms, and ratio = wall_ms / the larger of
// bus_ms and line_ms.
//
//   bench_serial_download --benchmark_counters_tabular=true

#include "emulators/device_bench.h"
#include "emulators/ds2480b_emulator.h"
#include "onewire/ds2480b_link.h"
#include "onewire/one_wire_session.h"
#include "sim/sim_network.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

using namespace fw;
using namespace fw::onewire;

void BM_SerialDownloadDS1922L(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const bool overdrive = state.range(1) != 0;
    const bool streamed = state.range(2) != 0;
    auto net = std::make_shared<sim::SimNetwork>(test::benchStart());
    auto* logger = net->addLogger(sim::Model::DS1922L);
    // A full log: 8,192 8-bit samples.
    sim::MissionSetup m;
    m.rateSeconds = 60;
    m.start = int64_t(test::benchStart()) - 8192 * 60;
    m.temperaturesC.resize(8192);
    for (size_t i = 0; i < m.temperaturesC.size(); ++i)
        m.temperaturesC[i] = 4.0 + 2.0 * std::sin(double(i) / 200.0);
    if (!logger->recordMission(m, int64_t(test::benchStart())).empty()) {
        state.SkipWithError("mission not recorded");
        return;
    }

    auto busLink = net->makeLink();
    Ds2480bEmulator emu(*busLink, {.maxBaud = baud, .pace = true});
    if (!emu.start()) {
        state.SkipWithError("no pty");
        return;
    }
    auto provider = std::make_shared<PortProvider>();
    int linkBaud = 0;
    provider->addPort(PortTypeSerial, 1, [&]() -> std::unique_ptr<Link> {
        auto link = std::make_unique<Ds2480bLink>();
        link->port().setBreakObserver(emu.breakObserver());
        if (link->open(emu.devicePath()) != SerialLinkResult::Ok) return nullptr;
        return link;
    });
    OneWireSession reader(provider);
    reader.bindDriver();
    reader.selectPort(PortTypeSerial, 1);
    std::string text;
    if (reader.findFirstFamily(0x41, text) != DeviceStatus::Success) {
        state.SkipWithError("logger not found");
        return;
    }
    if (overdrive) reader.setOverdriveAllowed(true);
    std::array<int16_t, 8> rom{};
    std::array<uint8_t, 32> page{};
    double busMs = 0, wallMs = 0;
    long bytesIn = 0;
    const auto stretch = [&](int first, int count) {
        const auto r = reader.readStretch(first, count, rom,
                                          [](int, std::span<const uint8_t, 32>) { return true; });
        if (r.status != DeviceStatus::Success) state.SkipWithError("stretch read failed");
    };
    const auto pages = [&](int first, int count) {
        for (int p = first; p < first + count; ++p)
            if (reader.readPage(p, page, rom) != DeviceStatus::Success)
                state.SkipWithError("page read failed");
    };
    for (auto _ : state) {
        net->clearBusTime();
        const long in0 = emu.bytesIn();
        const auto t0 = std::chrono::steady_clock::now();
        // User memory (descriptions), the register pages and the whole log.
        for (const auto& [first, count] : {std::pair{0, 19}, std::pair{128, 256}})
            streamed ? stretch(first, count) : pages(first, count);
        wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
        busMs = net->busTimeMicros() / 1000.0;
        bytesIn = emu.bytesIn() - in0;
    }
    linkBaud = emu.hostBaud();
    const double lineMs = linkBaud > 0 ? double(bytesIn) * 10 * 1000 / linkBaud : 0;
    state.counters["bus_ms"] = busMs;
    state.counters["line_ms"] = lineMs;
    state.counters["wall_ms"] = wallMs;
    state.counters["ratio"] = wallMs / std::max(busMs, lineMs);
    state.counters["baud"] = linkBaud;
    state.counters["adapter_bytes_in"] = double(emu.bytesIn());
    state.counters["lost_bytes"] = double(emu.lostBytes());
}

BENCHMARK(BM_SerialDownloadDS1922L)
    ->ArgNames({"baud", "overdrive", "streamed"})
    ->Args({9600, 0, 0})
    ->Args({9600, 0, 1})
    ->Args({115200, 0, 1})
    ->Args({115200, 1, 0})
    ->Args({115200, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
