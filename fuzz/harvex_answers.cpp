// The collector's answers come off a serial line with no checksum: any bytes must be read or
// refused without a crash, as a clock, a write acknowledgement, an index page or a mission
// whose record then loads like any results file.
#include "harvex/harvex_download.h"
#include "thermochron/results_file.h"
#include "thermochron/status_decoding.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fw::harvex;
    const std::span<const uint8_t> bytes(data, size);
    if (const auto t = parseClockAnswer(bytes))
        if (!fw::isValidDateTime(*t)) std::abort();
    (void)interpretWriteAnswer(bytes);
    if (size < PageSize) return 0;

    const auto page = bytes.first<PageSize>();
    const IndexPage index = IndexPage::parse(page);
    if (index.firstPage < 1) std::abort();
    (void)summarizeMission(bytes);
    PageVote vote;
    vote.take(page);
    if (!vote.take(page)) std::abort(); // the same reading twice confirms every byte

    MissionPages mission;
    mission.large = (bytes[0] & 1) != 0;
    mission.bytes.assign(bytes.begin(), bytes.end());
    const auto record = missionRecord(mission, 45000.5, "fuzz");
    auto images = std::make_unique<fw::ThermochronImages>();
    fw::ResultsFile file;
    file.setRegisterDecoder(fw::decodeRegisters);
    // A record made from the collector's bytes always has a results file's layout; whether a
    // logger could have written it is for the load to say, with a reason when it refuses.
    if (!file.loadUncheckedBytes(record, *images).loaded()) std::abort();
    auto checked = std::make_unique<fw::ThermochronImages>();
    const fw::LoadResult r = file.loadBytes(record, *checked);
    if (!r.loaded() && r.message.empty()) std::abort();
    return 0;
}
