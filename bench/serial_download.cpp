// Full DS1922L download through the serial adapter: the session layer and the real DS2480B
// port driver on a pseudo-terminal, the emulated adapter pacing its answers as the chip does
// at the bit rate, the simulated network behind it. Wall time per download, and the 1-Wire
// bus time the simulated network accounted for (counter bus_ms); at standard speed and, for
// comparison, in overdrive. `baud` is the fastest rate the line carries; the driver picks
// its rate by speed (9,600 at standard, 115,200 in overdrive where the line allows).
//
//   bench_serial_download --benchmark_counters_tabular=true

#include "emulators/device_bench.h"
#include "emulators/ds2480b_emulator.h"
#include "onewire/ds2480b_link.h"
#include "onewire/one_wire_session.h"
#include "sim/sim_network.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

using namespace fw;
using namespace fw::onewire;

void BM_SerialDownloadDS1922L(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const bool overdrive = state.range(1) != 0;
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
        if (link->open(emu.devicePath()) != AdapterOk) return nullptr;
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
    double busMs = 0;
    for (auto _ : state) {
        net->clearBusTime();
        // User memory (descriptions), the register pages and the whole log.
        for (int p = 0; p <= 18; ++p)
            if (reader.readPage(p, page, rom) != DeviceStatus::Success)
                state.SkipWithError("page read failed");
        for (int p = 128; p <= 383; ++p)
            if (reader.readPage(p, page, rom) != DeviceStatus::Success)
                state.SkipWithError("page read failed");
        busMs = net->busTimeMicros() / 1000.0;
    }
    linkBaud = emu.hostBaud();
    state.counters["bus_ms"] = busMs;
    state.counters["baud"] = linkBaud;
    state.counters["adapter_bytes_in"] = double(emu.bytesIn());
    state.counters["lost_bytes"] = double(emu.lostBytes());
}

BENCHMARK(BM_SerialDownloadDS1922L)
    ->ArgNames({"baud", "overdrive"})
    ->Args({9600, 0})
    ->Args({115200, 0})
    ->Args({115200, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
