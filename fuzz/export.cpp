// Results files are untrusted: any bytes, in any of the five record sizes, go through load ->
// status and log decoding -> details documents -> readings table -> text export, with a
// structure string and options taken from the input too.
//
// Input: byte 0 picks the record size, byte 1 the option bits, byte 2 the length of a
// memory-structure string that follows; the rest (repeated as needed) fills the record.

#include "thermochron/conversion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::array<std::size_t, 5> Sizes = {19728, 19216, 9016, 3192, 9000};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t recordSize = Sizes[data[0] % Sizes.size()];
    const uint8_t bits = data[1];
    std::size_t structureLength = data[2];
    std::size_t at = 3;
    if (structureLength > size - at) structureLength = size - at;
    const std::string structure(reinterpret_cast<const char*>(data + at), structureLength);
    at += structureLength;

    std::vector<uint8_t> record(recordSize, 0);
    if (at < size)
        for (std::size_t i = 0; i < recordSize; ++i)
            record[i] = data[at + i % (size - at)];

    fw::ThermochronOptions options;
    options.tempFormat = static_cast<fw::TempFormat>(bits % 3);
    options.timeFormat = static_cast<fw::TimeFormat>((bits >> 2) % 3);
    options.showUnits = (bits >> 4) & 1;
    options.calibrate = (bits >> 5) & 1;
    options.offsetAllowed = (bits >> 6) & 1;
    options.showHistogram = (bits >> 7) & 1;
    options.histogramFormat = static_cast<fw::HistogramFormat>(bits % 3);
    if (bits & 0x08) options.absoluteTimeFormat = "dddd d mmmm yy h:n:s.zzz ampm";
    options.memoryStructure = structure;

    fw::LoadedResults loaded = fw::loadResultsBytes(record, options);
    if (!loaded.ok()) return 0;
    const fw::DetailsResult details = loaded.details();
    const std::string text = details.details.toRtf() + details.status.toRtf() +
                             details.calibration.toPlainText() + loaded.exportText();
    fw::ReadingsTable table = loaded.table();
    const int rows = table.gridRowCount();
    const std::string copied = table.copyText(0, 0, rows, 3);
    table.deleteBefore(1 + bits % (rows > 0 ? rows : 1));
    table.deleteAfter(1 + data[0] % (rows > 0 ? rows : 1));
    for (int r = 0; r < table.rowCount() && r < 4; ++r)
        (void)fw::isFloat(table.cell(r, 1));
    if (text.size() + copied.size() == 0) __builtin_trap(); // a loaded file always has text
    return 0;
}
