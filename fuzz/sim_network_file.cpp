// Fuzzes the simulated network's description reader, then drives the resulting bus a little
// (search and a page read) so that whatever the file set up is exercised.

#include "sim/sim_network_file.h"
#include "sim/sim_time.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fw::sim::SimNetwork net(double(fw::sim::secondsFromCivil({2026, 12, 1, 8, 0, 0})));
    const std::string error = fw::sim::loadNetworkDescription(
        net, std::string_view(reinterpret_cast<const char*>(data), size));
    if (!error.empty()) return 0;
    auto link = net.makeLink();
    if (link->reset() != fw::onewire::ResetResult::Presence) return 0;
    link->touchByte(0xF0);
    for (int bit = 0; bit < 64; ++bit)
        link->triplet(false);
    uint8_t read[] = {0x69, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    link->block(read);
    net.advance(3600);
    return 0;
}
