#pragma once
// The one parser of port names, as given on the command line, in the settings or by the demo:
//
//   usb          the USB adapters, the port number chosen by scanning (findUsbPort)
//   usb:N        USB adapter N (0..15)
//   N            serial adapter N (1..255), COM-style numbering ("COM3" is accepted too)
//   /dev/...     serial adapter on that device node
//   sim          the built-in demonstration network of virtual loggers
//   sim:FILE     a simulated network described by a JSON file
//
// The result names the port in the engine's model (port type and number); the simulated
// network has a port type of our own (7).

#include "onewire/port_provider.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw::onewire {

enum class PortKind { Serial, Usb, Sim };

struct PortSpec {
    PortKind kind = PortKind::Usb;
    int16_t portType = PortTypeUsb;
    int16_t portNum = 0;
    bool scanUsb = false;   // "usb": the number is found by scanning the adapters
    std::string devicePath; // serial: the device node when one was named
    std::string simFile;    // sim: the network description, empty for the built-in one

    bool operator==(const PortSpec&) const = default;
};

// The port named by `name`; nullopt with a message in *error when the name is not a port.
std::optional<PortSpec> parsePortName(std::string_view name, std::string* error = nullptr);

// The port name back (for settings and messages).
std::string portName(const PortSpec& spec);

} // namespace fw::onewire
