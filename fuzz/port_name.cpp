// Port names come from the command line, the settings file and the network file's users:
// parsing any text must not crash, and a name that parses must give back a name that parses
// to the same port. The serial port map setting likewise.
#include "onewire/port_name.h"
#include "onewire/serial_port.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto spec = fw::onewire::parsePortName(text, &error)) {
        const std::string name = fw::onewire::portName(*spec);
        const auto again = fw::onewire::parsePortName(name, &error);
        if (!again || fw::onewire::portName(*again) != name) std::abort();
    }
    for (const auto& [number, path] : fw::serial::parseSerialPortMap(text))
        if (number < 1 || number > 255 || path.empty() || path[0] != '/') std::abort();
    return 0;
}
