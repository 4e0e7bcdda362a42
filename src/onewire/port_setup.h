#pragma once
// Turns a parsed adapter port name into a working port: registers the serial or USB
// adapter's driver with the port provider, and selects the port in a reader. The simulated
// network registers itself the same way (sim/sim_port.h).

#include "onewire/one_wire_session.h"
#include "onewire/port_name.h"
#include "onewire/port_provider.h"

namespace fw::onewire {

// Prepares the provider for an adapter's `spec` (serial or USB); a simulated port is left
// to the simulated network.
void prepareAdapterPort(PortProvider& provider, const PortSpec& spec);

// Selects the port in the reader (after bindDriver): "usb" scans the USB adapters.
void selectPort(OneWireSession& reader, const PortSpec& spec);

} // namespace fw::onewire
