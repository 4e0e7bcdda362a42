// What the log and the wire trace cost a whole download through the reader engine on the
// simulated network (a DS1922L with a full, rolled-over log, at standard speed):
//
//   off             no sink: the port provider hands the links over bare, as before the log
//                   existed (compare with bench_engine_download's ds1922l_standard, and with a
//                   build without the log)
//   decorator_off   every link wrapped in the tracing decorator, the trace off: the cost of the
//                   decorator's check alone
//   ring            the desktop program's setting: every tag at trace level into the 512 KiB
//                   ring kept in memory
//   stream          frostwick-cli --trace --verbose: every line written and flushed to a stream
//                   (/dev/null here, standard error there)
//
// Counters:
//   cpu_ms      CPU time of one download (download() to its completion)
//   vs_off      that time over the time of "off" measured in the same run
//   lines       log lines written per download
//   pages       pages the download read
//
//   bench_wire_trace --benchmark_counters_tabular=true
#include "core/log.h"
#include "core/log_sinks.h"
#include "onewire/tracing_link.h"
#include "sim/sim_port.h"
#include "sim_download.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

using namespace fw;

namespace {

enum class Variant { Off, DecoratorOff, Ring, Stream };

// Counts the lines on their way to the real sink.
struct CountingSink : log::Sink {
    std::shared_ptr<log::Sink> to;
    long lines = 0;
    void write(const log::Record& r) override {
        ++lines;
        to->write(r);
    }
};

double offCpuMs = 0; // "off" of this run, for vs_off

void download(benchmark::State& state, Variant variant) {
    auto net = bench::fullLogNetwork(sim::Model::DS1922L);
    auto provider = std::make_shared<onewire::PortProvider>();
    if (variant == Variant::DecoratorOff)
        provider->addPort(onewire::PortTypeSim, 0, [net] {
            return std::make_unique<onewire::TracingLink>(net->makeLink());
        });
    else
        sim::attachSimNetwork(*provider, net);

    std::ofstream devNull("/dev/null");
    auto counting = std::make_shared<CountingSink>();
    if (variant == Variant::Ring) counting->to = std::make_shared<log::RingSink>();
    if (variant == Variant::Stream) counting->to = std::make_shared<log::StreamSink>(devNull);
    std::unique_ptr<log::ScopedSink> scope;
    if (counting->to) {
        scope = std::make_unique<log::ScopedSink>(counting);
        log::setLevel(log::Level::Trace);
    }

    double cpu = 0;
    long lines = 0;
    int runs = 0, pages = 0, failures = 0;
    for (auto _ : state) {
        bench::SimDownload d(provider, *net);
        const long before = counting->lines;
        cpu += d.run();
        lines += counting->lines - before;
        failures += !d.done();
        pages = d.engine.pagesDone();
        ++runs;
    }
    const double cpuMs = cpu / runs / 1000.0;
    if (variant == Variant::Off) offCpuMs = cpuMs;
    state.counters["cpu_ms"] = cpuMs;
    state.counters["vs_off"] = offCpuMs > 0 ? cpuMs / offCpuMs : 0;
    state.counters["lines"] = double(lines) / runs;
    state.counters["pages"] = pages;
    state.counters["failures"] = failures;
}

} // namespace

BENCHMARK_CAPTURE(download, off, Variant::Off)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, decorator_off, Variant::DecoratorOff)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, ring, Variant::Ring)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(download, stream, Variant::Stream)->Unit(benchmark::kMillisecond);
