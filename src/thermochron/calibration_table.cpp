#include "thermochron/calibration_table.h"

#include <algorithm>
#include <cmath>

namespace fw {

CalibrationTable readCalibrationTable(std::span<const uint8_t> page14, int family) {
    CalibrationTable table;
    if (page14.size() < 16 || page14[0] != CalibrationTableMarker) return table;
    table.present = true;

    unsigned sum = CalibrationTableMarker;
    for (int k = 0; k < 7; ++k) {
        const uint8_t countByte = page14[1 + 2 * k];
        const uint8_t offsetByte = page14[2 + 2 * k];
        const bool used = family == FamilyDS1922 ? offsetByte != 0 : countByte != 0;
        if (!used) continue;
        // Keep the pairs sorted by count: a new pair goes before the first larger count.
        const CalibrationPair pair{countByte, int32_t(offsetByte) - 127};
        auto at = std::find_if(table.pairs.begin(), table.pairs.begin() + table.used,
                               [&](const CalibrationPair& p) { return p.count > pair.count; });
        std::move_backward(at, table.pairs.begin() + table.used,
                           table.pairs.begin() + table.used + 1);
        *at = pair;
        ++table.used;
        sum += countByte + offsetByte;
    }
    if ((sum & 0xFF) != page14[15]) {
        table.corrupt = true;
        table.used = 0;
        table.pairs.fill(CalibrationPair{});
    }
    return table;
}

namespace {

// Linear interpolation of the offset at count c between pairs lo and hi (or beyond them).
int32_t interpolate(int32_t c, const CalibrationPair& lo, const CalibrationPair& hi) {
    const double span = double(hi.count) - double(lo.count);
    if (span == 0) return c + hi.offset; // equal counts: no line through them
    const double correction =
        (double(c) - lo.count) * hi.offset / span - (double(c) - hi.count) * lo.offset / span;
    return c + int32_t(std::nearbyint(correction)); // halves to even
}

} // namespace

int32_t applyCalibration(int32_t count, std::span<const CalibrationPair> pairs) {
    if (pairs.empty()) return count;
    for (std::size_t k = 1; k < pairs.size(); ++k) {
        if (count == pairs[k].count) return count + pairs[k].offset;
        if (count < pairs[k].count) return interpolate(count, pairs[k - 1], pairs[k]);
    }
    if (pairs.size() == 1) return count + pairs[0].offset;
    return interpolate(count, pairs[pairs.size() - 2], pairs[pairs.size() - 1]);
}

std::array<uint8_t, 32> makeCalibrationTable(std::span<const CalibrationPair> pairs) {
    std::array<uint8_t, 32> page{};
    page[0] = CalibrationTableMarker;
    for (std::size_t k = 0; k < pairs.size() && k < 7; ++k) {
        page[1 + 2 * k] = uint8_t(std::clamp(pairs[k].count, 0, 255));
        page[2 + 2 * k] = uint8_t(std::clamp(pairs[k].offset + 127, 0, 255));
    }
    unsigned sum = 0;
    for (int i = 0; i < 15; ++i)
        sum += page[i];
    page[15] = uint8_t(sum);
    return page;
}

} // namespace fw
