// The results database: registering a full DS1922L results file (8,192 readings) and reading
// one usage's readings back, on a SQLite file and on the PostgreSQL server named by
// FW_TEST_PG_ADDRESS / FW_TEST_PG_PASSWORD (run under scripts/test-postgres.sh; skipped
// without one).
//
//   scripts/test-postgres.sh build/bench/bench_database

#include "core/date_time.h"
#include "store/database_recorder.h"
#include "store/results_database.h"
#include "support/results_file_builder.h"
#include "support/temp_dir.h"
#include "thermochron/conversion.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace fw {
namespace {

// The readings of a full DS1922L mission (one a minute), decoded as the program does.
const std::vector<StoredReading>& fullMission() {
    static const std::vector<StoredReading> readings = [] {
        auto b = test::ResultsFileBuilder::forModel(model::DS1922L);
        auto& s = b.big();
        s.missionCount = s.lastMissionCount = 8192;
        s.deviceCount = 9000;
        s.sampleRate = 1;
        s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 12, 10, 15, 0, 0});
        std::vector<uint8_t> log(8192);
        for (std::size_t i = 0; i < log.size(); ++i) log[i] = static_cast<uint8_t>(60 + i % 120);
        b.log(log);
        test::TempDir dir;
        const LoadedResults loaded = loadResults(b.writeIn(dir, "full.sav"), ThermochronOptions{});
        return storedReadings(loaded.session().results());
    }();
    return readings;
}

struct Target {
    test::TempDir dir;
    std::string address, password;
    explicit Target(bool server) {
        if (!server) {
            address = "sqlite:" + dir.file("bench.db").string();
        } else if (const char* a = std::getenv("FW_TEST_PG_ADDRESS")) {
            address = a;
            if (const char* p = std::getenv("FW_TEST_PG_PASSWORD")) password = p;
        }
    }
};

std::string registration(int n) {
    char text[17];
    std::snprintf(text, sizeof text, "%014X41", n);
    return text;
}

void RegisterFullFile(benchmark::State& state) {
    Target target(state.range(0) == 1);
    if (target.address.empty()) {
        state.SkipWithError("no PostgreSQL server (run under scripts/test-postgres.sh)");
        return;
    }
    ResultsDatabase db;
    if (!db.open(target.address, target.password)) {
        state.SkipWithError(db.lastError().c_str());
        return;
    }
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
    Target target(state.range(0) == 1);
    if (target.address.empty()) {
        state.SkipWithError("no PostgreSQL server (run under scripts/test-postgres.sh)");
        return;
    }
    ResultsDatabase db;
    if (!db.open(target.address, target.password)) {
        state.SkipWithError(db.lastError().c_str());
        return;
    }
    const int usage = db.saveFile(registration(0x7FFFFF), "/data/full.sav", {}, fullMission());
    for (auto _ : state) {
        const auto back = db.readings(usage);
        if (back.size() != fullMission().size()) state.SkipWithError("readings lost");
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(ReadUsageBack)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace fw
