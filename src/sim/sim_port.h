#pragma once
// The simulated network as a port driver: registered with the port provider as the serial
// and USB adapters' drivers are (onewire/port_setup.h).

#include "onewire/port_name.h"
#include "onewire/port_provider.h"
#include "sim/sim_network.h"

#include <cstdint>
#include <memory>
#include <string>

namespace fw::sim {

// Registers `network` as simulated port `portNum` (links are made from it on every session);
// a null network removes the port.
void attachSimNetwork(onewire::PortProvider& provider, std::shared_ptr<SimNetwork> network,
                      int16_t portNum = 0);

// Prepares the provider for `spec`. For a simulated port the network is built (null with
// `error` set when its file cannot be read) and returned so the caller can reach its clock
// and loggers; an adapter's port is prepared by its driver, the result is null and `error`
// stays empty.
std::shared_ptr<SimNetwork> preparePort(onewire::PortProvider& provider,
                                        const onewire::PortSpec& spec, std::string& error);

} // namespace fw::sim
