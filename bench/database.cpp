// The results database: registering a full DS1922L results file (8,192 readings) and reading
// one usage's readings back, on a SQLite file and on the PostgreSQL server named by
// FW_TEST_PG_ADDRESS / FW_TEST_PG_PASSWORD (run under scripts/test-postgres.sh; skipped
// without one).
//
//   scripts/test-postgres.sh build/bench/bench_database
//
// AppendToTrailTable: one audit trail entry (a line the size of a download's, seal included)
// added to the trail's table, its last entry read and the next written in one transaction.

#include "full_mission.h"
#include "store/database_recorder.h"
#include "store/results_database.h"
#include "support/temp_dir.h"
#include "thermochron/conversion.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace fw {
namespace {

// The readings of the benchmarks' full DS1922L mission, decoded as the program does.
const std::vector<StoredReading>& fullMission() {
    static const std::vector<StoredReading> readings = [] {
        test::TempDir dir;
        const LoadedResults loaded =
            loadResults(fullDs1922l(0).writeIn(dir, "full.sav"), ThermochronOptions{});
        return storedReadings(loaded.session().results());
    }();
    return readings;
}

// The database a benchmark runs on (range 0: a SQLite file; 1: the PostgreSQL server),
// opened; false (the benchmark skipped) when there is none.
struct Target {
    test::TempDir dir;
    ResultsDatabase db;
    bool open(benchmark::State& state) {
        std::string address, password;
        if (state.range(0) != 1) {
            address = "sqlite:" + dir.file("bench.db").string();
        } else if (const char* a = std::getenv("FW_TEST_PG_ADDRESS")) {
            address = a;
            if (const char* p = std::getenv("FW_TEST_PG_PASSWORD")) password = p;
        }
        if (address.empty()) {
            state.SkipWithError("no PostgreSQL server (run under scripts/test-postgres.sh)");
            return false;
        }
        if (!db.open(address, password)) {
            state.SkipWithError(db.lastError().c_str());
            return false;
        }
        return true;
    }
};

std::string registration(int n) {
    char text[17];
    std::snprintf(text, sizeof text, "%014X41", n);
    return text;
}

void RegisterFullFile(benchmark::State& state) {
    Target target;
    if (!target.open(state)) return;
    ResultsDatabase& db = target.db;
    const auto& readings = fullMission();
    static int n = 0;
    for (auto _ : state) {
        const int usage = db.saveFile(registration(++n), "/data/full.sav", {}, readings);
        if (usage <= 0) state.SkipWithError(db.lastError().c_str());
    }
    state.counters["readings"] = double(readings.size());
}
BENCHMARK(RegisterFullFile)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond);

void ReadUsageBack(benchmark::State& state) {
    Target target;
    if (!target.open(state)) return;
    ResultsDatabase& db = target.db;
    const int usage = db.saveFile(registration(0x7FFFFF), "/data/full.sav", {}, fullMission());
    for (auto _ : state) {
        const auto back = db.readings(usage);
        if (back.size() != fullMission().size()) state.SkipWithError("readings lost");
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(ReadUsageBack)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond);

void AppendToTrailTable(benchmark::State& state) {
    Target target;
    if (!target.open(state)) return;
    ResultsDatabase& db = target.db;
    const std::string line(1200, 'x');
    for (auto _ : state) {
        const bool added = db.appendAuditEntry([&](long long lastSeq, const std::string& last) {
            benchmark::DoNotOptimize(last.data());
            return std::pair(lastSeq + 1, line);
        });
        if (!added) state.SkipWithError(db.lastError().c_str());
    }
}
BENCHMARK(AppendToTrailTable)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace fw
