// The whole `frostwick-cli download` command through the serial adapter: the emulated DS2480B
// on a pseudo-terminal (answering at once) in front of a simulated network of loggers. What
// the command costs on the 1-Wire bus against the least a download of the same pages can
// cost, and how that cost grows with the loggers on the network.
//
// Arguments: mission (0: DS1922L, 300 11-bit samples; 1: DS1923, 120 temperature and
// humidity samples), loggers on the network (the logger downloaded and loggers of every
// family beside it), device (1: --device names the logger; 0: the first one found), and
// overdrive (0: --speed standard; 1: --speed auto).
//
// Counters:
//   bus_ms      the command's bus time as its --json output reports it
//   adapter_ms  the bus time the adapter's network counted itself
//   least_ms    the least bus time of the pages the download needs: per stretch of the page
//               plan one reset, Match ROM, command, address and read password, then 34 bytes
//               a page, every slot at its recommended length, at the speed the command used
//   ratio       bus_ms / least_ms
//   searches    Search ROM commands the logger downloaded received (every logger on the
//               network receives each one), steps: the search steps it took part in
//   matches     Match ROM commands it received
//   pages       memory pages that logger sent
//
//   bench_device_download --benchmark_counters_tabular=true

#include "cli/cli.h"
#include "emulators/ds2480b_emulator.h"
#include "reader/logger_family.h"
#include "sim/sim_network.h"
#include "sim/sim_time.h"
#include "sim_download.h"
#include "support/temp_dir.h"
#include "thermochron/results_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace fw;

double jsonNumber(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return -1;
    return std::atof(json.c_str() + at + key.size() + 3);
}

// A stopped mission of the benchmark's shape on `logger`.
bool recordMission(sim::SimNetwork& net, sim::SimLogger& logger, int mission) {
    sim::MissionSetup m;
    m.rateSeconds = 60;
    m.running = false;
    m.samples = mission == 0 ? 300 : 120;
    m.start = int64_t(net.now()) - int64_t(m.samples) * 60 - 30;
    m.highResolution = mission == 0;
    m.logHumidity = mission == 1;
    m.temperaturesC.assign(size_t(m.samples), 4.5);
    m.humiditiesRh.assign(size_t(m.samples), 55.0);
    return logger.recordMission(m, int64_t(net.now())).empty();
}

// `loggers` loggers. With `named` the one downloaded, then loggers of every family; else
// loggers of the mission's model that all hold the same mission (whichever is found first,
// the download is the same).
sim::SimLogger* missionNetwork(sim::SimNetwork& net, int mission, int loggers, bool named) {
    const sim::Model model = mission == 0 ? sim::Model::DS1922L : sim::Model::DS1923;
    const sim::Model others[] = {sim::Model::DS1922T, sim::Model::DS1921G, sim::Model::DS1922E,
                                 sim::Model::DS1923};
    sim::SimLogger* first = nullptr;
    for (int i = 0; i < loggers; ++i) {
        auto* logger = net.addLogger(i == 0 || !named ? model : others[i % 4]);
        if ((i == 0 || !named) && !recordMission(net, *logger, mission)) return nullptr;
        if (i == 0) first = logger;
    }
    return first;
}

void BM_DownloadCommand(benchmark::State& state) {
    const int mission = int(state.range(0));
    const int loggers = int(state.range(1));
    const bool named = state.range(2) != 0;
    const bool overdrive = state.range(3) != 0;
    double busMs = 0, adapterMs = 0, leastMs = 0;
    long searches = 0, steps = 0, matches = 0, pages = 0;
    for (auto _ : state) {
        auto net = std::make_shared<sim::SimNetwork>(
            double(sim::secondsFromCivil({2026, 12, 1, 8, 0, 0})));
        sim::SimLogger* logger = missionNetwork(*net, mission, loggers, named);
        if (!logger) {
            state.SkipWithError("mission not recorded");
            return;
        }
        auto link = net->makeLink();
        onewire::Ds2480bEmulator emu(*link, {.maxBaud = 115200, .pace = false});
        if (!emu.start()) {
            state.SkipWithError("no pty");
            return;
        }
        test::TempDir dir;
        const auto sav = dir.file("d.sav").string();
        std::vector<std::string> args{
            "download", "--port", emu.devicePath(), "-o",
            sav,        "--json", "--speed",        overdrive ? "auto" : "standard"};
        if (named) args.insert(args.end(), {"--device", logger->registrationText()});
        std::ostringstream out, err;
        if (cli::run(args, out, err) != 0) {
            state.SkipWithError(("download failed: " + err.str()).c_str());
            return;
        }
        emu.stop();
        ThermochronImages images;
        if (!ResultsFile{}.load(sav, images).loaded()) {
            state.SkipWithError("results file not loaded");
            return;
        }
        logger = net->logger(images.thermochronId);
        if (!logger) {
            state.SkipWithError("another logger downloaded");
            return;
        }
        busMs = jsonNumber(out.str(), "bus_time_ms");
        adapterMs = double(net->busStats().nanos) / 1e6;
        searches = logger->searchRoms();
        steps = logger->searchSteps();
        matches = logger->matchRoms();
        pages = logger->pageReads();
        const bool od = out.str().find("\"overdrive\"") != std::string::npos;
        leastMs = bench::leastMicros(loggerFamily(images.familyCode).pagePlan(images),
                                     images.familyCode == FamilyDS1922,
                                     od ? onewire::Speed::Overdrive : onewire::Speed::Standard) /
                  1000;
    }
    state.counters["bus_ms"] = busMs;
    state.counters["adapter_ms"] = adapterMs;
    state.counters["least_ms"] = leastMs;
    state.counters["ratio"] = busMs / leastMs;
    state.counters["searches"] = double(searches);
    state.counters["steps"] = double(steps);
    state.counters["matches"] = double(matches);
    state.counters["pages"] = double(pages);
}

BENCHMARK(BM_DownloadCommand)
    ->ArgNames({"mission", "loggers", "device", "overdrive"})
    ->ArgsProduct({{0, 1}, {4}, {0, 1}, {0, 1}})
    ->Args({0, 50, 1, 0})
    ->Args({0, 50, 0, 0})
    ->Args({0, 50, 1, 1})
    ->Args({0, 50, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
