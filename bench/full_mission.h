#pragma once
// The benchmarks' full mission: a DS1922L log of 8,192 one-byte samples, one a minute.

#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "thermochron/models.h"

#include <cstdint>
#include <vector>

namespace fw {

inline test::ResultsFileBuilder fullDs1922l(int seed) {
    auto b = test::ResultsFileBuilder::forModel(model::DS1922L);
    auto& s = b.big();
    s.missionCount = s.lastMissionCount = 8192;
    s.deviceCount = 9000;
    s.sampleRate = 1;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 12, 10, 15, 0, 0});
    std::vector<uint8_t> log(8192);
    for (std::size_t i = 0; i < log.size(); ++i)
        log[i] = static_cast<uint8_t>(60 + (i * 7 + static_cast<std::size_t>(seed)) % 120);
    b.log(log);
    return b;
}

} // namespace fw
