/*
 * Spreads a collector's stored results over the family image and the register page buffers, using
 * the byte offsets in harvex_move.h. The register decoding runs only when a decoder is given, and
 * the mission count is then kept as the last one read. Every block copy goes through copyBytes,
 * which leaves the destination as it was when a range would not fit.
 */
#include "thermochron/harvex_move.h"

#include <algorithm>

namespace fw {

namespace {

// Copies count bytes from offset at into the start of to, and copies nothing when the range passes
// the end of from or count exceeds M.
template <std::size_t N, std::size_t M>
void copyBytes(const std::array<uint8_t, N>& from, std::size_t at, std::size_t count,
               std::array<uint8_t, M>& to) {
    if (at > N || count > N - at || count > M) return; // cannot happen with the layouts above
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), count, to.begin());
}

} // namespace

void moveHarvexToStatus(ThermochronImages& images, RegisterDecoder decodeRegisters) {
    using namespace harvex21;
    const auto& r = images.harvexStatus.results;
    auto& s = images.ds1921;

    copyBytes(r, Registers, 32, images.registerPage1);
    // The eight registration bytes, family code first; modelCode reads bytes 5 and 6.
    for (std::size_t i = 0; i < 8; ++i)
        s.rom[i] = r[Registration + i];
    copyBytes(r, Log, 2048, s.tempLog);
    // The histogram bytes are stored as they come from the device, two per bin, low byte
    // first: exactly the layout of the image's 16-bit bins.
    for (std::size_t bin = 0; bin < 64; ++bin)
        s.histogram[bin] =
            static_cast<uint16_t>(r[Histogram + 2 * bin] | r[Histogram + 2 * bin + 1] << 8);
    copyBytes(r, AlarmStamps, 96, s.tempAlarms);
    copyBytes(r, UserMemory, 512, s.ramPages);

    // familyCode is set before decoding, so the decoder and the later log decoding see the image
    // it names.
    images.familyCode = FamilyDS1921;
    if (decodeRegisters) decodeRegisters(images);
    // This runs after decoding because missionCount is refreshed from the pages there; without a
    // decoder it copies whatever missionCount already held.
    s.lastMissionCount = s.missionCount;
}

void moveHarvexBigToStatus(ThermochronImages& images, RegisterDecoder decodeRegisters) {
    using namespace harvex41;
    const auto& r = images.harvexStatusBig.results;
    auto& s = images.ds1922;

    copyBytes(r, Registers, 32, images.registerPage1);
    copyBytes(r, Registers2, 32, images.registerPage2);
    for (std::size_t i = 0; i < 8; ++i)
        s.rom[i] = r[Registration + i];
    copyBytes(r, Log, 8192, s.tempLog);
    copyBytes(r, Memory, 640, s.ramPages);

    // As in moveHarvexToStatus, the family is named before decoding and the count is recorded
    // after it.
    images.familyCode = FamilyDS1922;
    if (decodeRegisters) decodeRegisters(images);
    s.lastMissionCount = s.missionCount;
}

} // namespace fw
