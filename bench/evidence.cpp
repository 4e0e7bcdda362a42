// What the evidence costs a download:
//   BM_SealDs1922File     hash, sign and write the seal of a full DS1922L results file
//   BM_VerifyDs1922File   hash the file, read its seal and check the signature
//   BM_AppendToTrail      one audit trail entry, durably written (fsync), after `range`
//                         entries already in the trail
#include "evidence/audit_trail.h"
#include "evidence/seal.h"
#include "evidence/workstation_key.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace fw::evidence;

struct Workspace {
    fw::test::TempDir dir;
    std::filesystem::path file = dir.file("mission.sav");
    WorkstationKey key = *WorkstationKey::loadOrCreate(dir.file("keys"), nullptr);
    SealPlace place = [] {
        SealPlace p;
        p.registration = "5C000000123ABC41";
        p.adapter = "DS2480B";
        p.port = "serial 1";
        p.loggerClock = "2026-12-10T13:00:07";
        p.clockAheadSeconds = 3607; // a download's seal holds the logger's clock
        return p;
    }();
    Workspace() {
        std::string bytes(9016, '\0'); // a DS1922L results file's size
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31);
        fw::test::writeFileText(file, bytes);
    }
};

void BM_SealDs1922File(benchmark::State& state) {
    Workspace w;
    for (auto _ : state) {
        const auto seal = sealFile(w.file, w.place, w.key, nullptr);
        benchmark::DoNotOptimize(writeSeal(w.file, *seal, nullptr));
    }
}
BENCHMARK(BM_SealDs1922File)->Unit(benchmark::kMillisecond);

void BM_VerifyDs1922File(benchmark::State& state) {
    Workspace w;
    writeSeal(w.file, *sealFile(w.file, {}, w.key, nullptr), nullptr);
    const std::vector<std::string> keys{w.key.publicKeyHex()};
    for (auto _ : state) {
        const auto v = verifyFile(w.file, keys, nullptr);
        if (!v || v->status != SealStatus::Original) state.SkipWithError("not the original");
    }
}
BENCHMARK(BM_VerifyDs1922File)->Unit(benchmark::kMillisecond);

void BM_AppendToTrail(benchmark::State& state) {
    fw::test::TempDir dir;
    AuditLog log(dir.file("audit.log"));
    const AuditRecord record{
        "download", "5C000000123ABC41", "/data/mission.sav", std::string(64, 'a'), "{}", ""};
    for (long i = 0; i < state.range(0); ++i)
        log.append(record, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(log.append(record, nullptr));
}
BENCHMARK(BM_AppendToTrail)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
