#pragma once
// Streamed reads of 16 log pages through an adapter, checked against the logger's memory:
// a clean stretch, one with a bad page (listed, the read goes on), and one the logger leaves
// halfway (it no longer answers afterwards, so this comes last).
#include "onewire/one_wire_session.h"
#include "sim/sim_logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fw::test {

inline void checkStretchReads(OneWireSession& dev, sim::SimLogger& logger,
                              std::span<int16_t, 8> rom) {
    const auto mem = logger.memory();
    std::vector<int> got;
    bool same = true;
    const auto sink = [&](int page, std::span<const uint8_t, 32> data) {
        got.push_back(page);
        same =
            same && std::equal(data.begin(), data.end(), mem.begin() + 0x1000 + (page - 128) * 32);
        return true;
    };
    struct Case {
        const char* name;
        int crcErrorOn, vanishAfter; // page reads from the stretch's start
        DeviceStatus status;
        int pages;
        std::vector<int> bad;
    };
    const Case cases[] = {
        {"clean", 0, 0, DeviceStatus::Success, 16, {}},
        {"bad page", 3, 0, DeviceStatus::Success, 16, {130}},
        // The sixth page arrives half, then nothing.
        {"logger leaves", 0, 5, DeviceStatus::NotFound, 6, {133}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger.faults() = {};
        if (c.crcErrorOn) logger.faults().crcErrorOnRead = logger.pageReads() + c.crcErrorOn;
        if (c.vanishAfter) logger.faults().vanishAfterReads = logger.pageReads() + c.vanishAfter;
        got.clear();
        same = true;
        const auto r = dev.readStretch(128, 16, rom, sink);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.pages, c.pages);
        EXPECT_EQ(r.badPages, c.bad);
        EXPECT_EQ(int(got.size()), c.pages - int(c.bad.size()));
        EXPECT_TRUE(same);
    }
}

} // namespace fw::test
