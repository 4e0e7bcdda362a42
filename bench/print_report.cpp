// The printed report of a full DS1922L mission (8,192 readings, details and graph followed by
// every reading, about 150 pages) written as a PDF by frostwick-cli, as a whole process: its
// wall time and its peak memory (maximum resident set size).
//
//   bench_print_report --benchmark_filter=Process

#include "full_mission.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fw {
namespace {

void BM_ReportProcess(benchmark::State& state) {
    test::TempDir dir;
    const std::string file = fullDs1922l(0).writeIn(dir, "full.sav").string();
    const std::string out = dir.file("full.pdf").string();
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    unsetenv("DISPLAY");
    double peakMb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(FW_CLI_PATH, FW_CLI_PATH, "report", file.c_str(), "-o", out.c_str(), "--type",
                  "both", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("frostwick-cli report failed");
            break;
        }
        state.SetIterationTime(seconds);
        peakMb = std::max(peakMb, static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
    state.counters["peak_MB"] = peakMb;
}
BENCHMARK(BM_ReportProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace fw
