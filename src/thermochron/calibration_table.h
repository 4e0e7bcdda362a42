#pragma once
// The user calibration table a logger may carry in user memory page 14 (device
// 0x01C0-0x01DF): up to seven (raw count, offset) pairs and a check byte. Written by the
// calibration of the online logger list; read and applied when a log is decoded.
//
//   byte 0            0x22 (table present)
//   bytes 1+2k, 2+2k  pair k (k = 0..6): temperature as a raw count, offset + 127
//   byte 15           low byte of 0x22 + both bytes of every used pair
//
// A pair is used when its count byte is not 0 (DS1921) or its offset byte is not 0
// (DS1922/DS1923).

#include "thermochron/results_record.h"

#include <array>
#include <cstdint>
#include <span>

namespace fw {

inline constexpr uint8_t CalibrationTableMarker = 0x22;

struct CalibrationTable {
    bool present = false; // byte 0 is 0x22
    bool corrupt = false; // present, but the check byte did not match: the pairs are cleared
    OffsetsTable pairs{}; // used pairs ascending by count, then unused pairs (count -1)
    int used = 0;         // number of used pairs (0 when corrupt)

    // The table can correct readings: present, check byte right, at least one pair.
    bool usable() const { return present && !corrupt; }
};

// Reads the table from page 14 (32 bytes; a shorter span counts as no table).
CalibrationTable readCalibrationTable(std::span<const uint8_t> page14, int family);

// The count corrected by the used pairs (ascending). No pair: unchanged. Between two pairs
// (and below the first) the offset is interpolated linearly between the neighbouring pairs;
// past the last pair it is extrapolated through the last two (one pair: its offset). The
// correction is rounded to the nearest integer, halves to even. Pairs with equal counts
// take the later pair's offset instead of dividing by zero.
int32_t applyCalibration(int32_t count, std::span<const CalibrationPair> usedPairs);

// Writer side: a fresh table with the given pairs (at most 7, counts 0..255, offsets
// -127..128) and its check byte, bytes 16..31 zero.
std::array<uint8_t, 32> makeCalibrationTable(std::span<const CalibrationPair> pairs);

} // namespace fw
