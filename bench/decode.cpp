// Decoding a full mission from its memory image into the results record.

#include "support/results_file_builder.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using fw::test::ResultsFileBuilder;

std::vector<uint8_t> wavyLog(std::size_t size, int period) {
    std::vector<uint8_t> log(size);
    for (std::size_t i = 0; i < size; ++i)
        log[i] = uint8_t(90 + (int(i) % period) - period / 2);
    return log;
}

void run(benchmark::State& state, const ResultsFileBuilder& builder,
         fw::ThermochronOptions options) {
    auto images = std::make_unique<fw::ThermochronImages>(builder.load());
    auto record = std::make_unique<fw::ResultsRecord>();
    const int code = fw::getType(*images);
    for (auto _ : state) {
        fw::decodeLog(*images, code, 0, options, *record);
        benchmark::DoNotOptimize(record->readings.data());
        benchmark::ClobberMemory();
    }
    state.counters["readings"] = record->readingCount;
}

// Temperature and humidity (one byte each, 4,096 readings) after several wraps, factory
// calibration and humidity compensation on; humidity above 70 %RH half of the time so the
// saturation drift is worked.
void decodeFullDS1923(benchmark::State& state) {
    auto b = ResultsFileBuilder::forModel(fw::model::DS1923);
    auto log = wavyLog(8192, 40);
    for (int i = 0; i < 4096; ++i)
        log[4096 + i] = uint8_t((i / 200) % 2 ? 200 : 120); // ~96 %RH / ~50 %RH stretches
    b.log(log).device(0x213, {0x03});
    b.device(0x240, {202,  0, 203,  0, 162,  0, 163,  0, 0x60, 0,
                     0x61, 0, 0x90, 0, 0x91, 0, 0xB0, 0, 0xB1, 0});
    b.big().missionCount = 4096 * 3 + 1234;
    b.big().rolloverEnabled = true;
    b.big().sampleRate = 10;
    b.big().missionStartDate = 45000;
    fw::ThermochronOptions options;
    options.calibrate = true;
    run(state, b, options);
}
BENCHMARK(decodeFullDS1923)->Unit(benchmark::kMicrosecond);

// DS1922L, 11-bit samples: 4,096 readings after a wrap.
void decodeFullDS1922L11Bit(benchmark::State& state) {
    auto b = ResultsFileBuilder::forModel(fw::model::DS1922L);
    b.log(wavyLog(8192, 64)).device(0x213, {0x04});
    b.big().missionCount = 5000;
    b.big().rolloverEnabled = true;
    b.big().sampleRate = 1;
    b.big().missionStartDate = 45000;
    fw::ThermochronOptions options;
    options.calibrate = true;
    run(state, b, options);
}
BENCHMARK(decodeFullDS1922L11Bit)->Unit(benchmark::kMicrosecond);

// DS1922L, 8-bit samples: the largest mission, 8,192 readings.
void decodeFullDS1922L8Bit(benchmark::State& state) {
    auto b = ResultsFileBuilder::forModel(fw::model::DS1922L);
    b.log(wavyLog(8192, 64)).device(0x213, {0x00});
    b.big().missionCount = 9000;
    b.big().rolloverEnabled = true;
    b.big().sampleRate = 1;
    b.big().missionStartDate = 45000;
    fw::ThermochronOptions options;
    options.tempFormat = fw::TempFormat::Fahrenheit;
    run(state, b, options);
}
BENCHMARK(decodeFullDS1922L8Bit)->Unit(benchmark::kMicrosecond);

// DS1921, 2,048 readings after a wrap, with a user calibration table.
void decodeFullDS1921(benchmark::State& state) {
    auto b = ResultsFileBuilder::forModel(fw::model::DS1921G);
    b.log(wavyLog(2048, 30));
    const uint8_t table[16] = {
        0x22, 60, 130, 100, 125, 140, 128, 0,
        0,    0,  0,   0,   0,   0,   0,   uint8_t(0x22 + 60 + 130 + 100 + 125 + 140 + 128)};
    b.userPage(14, table);
    b.state().lastMissionCount = 3000;
    b.state().rolloverEnabled = true;
    b.state().sampleRate = 10;
    b.state().missionStartDate = 45000;
    run(state, b, {});
}
BENCHMARK(decodeFullDS1921)->Unit(benchmark::kMicrosecond);

} // namespace
