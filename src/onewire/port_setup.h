#pragma once
// Turns a parsed port name into a working port: registers the simulated network (built-in
// or from its file) or a serial device node with the port provider, and selects the port in
// a reader.

#include "onewire/one_wire_session.h"
#include "onewire/port_name.h"
#include "onewire/port_provider.h"
#include "sim/sim_network.h"

#include <memory>
#include <string>

namespace fw::onewire {

// Registers `network` as simulated port `portNum` (links are made from it on every session).
void attachSimNetwork(PortProvider& provider, std::shared_ptr<sim::SimNetwork> network,
                      int16_t portNum = 0);

// Prepares the provider for `spec`. For a simulated port the network is built (null with
// `error` set when its file cannot be read) and returned so the caller can reach its clock
// and loggers; for other ports the result is null and `error` stays empty.
std::shared_ptr<sim::SimNetwork> preparePort(PortProvider& provider, const PortSpec& spec,
                                             std::string& error);

// Selects the port in the reader (after bindDriver): "usb" scans the USB adapters.
void selectPort(OneWireSession& reader, const PortSpec& spec);

} // namespace fw::onewire
