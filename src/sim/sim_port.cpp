/*
 * Builds the simulated network that a port spec asks for and registers it with the port provider
 * as a factory of links. Adapter ports go to their own preparation instead. preparePort uses the
 * built-in demo when no file is named, otherwise loads the file, and then hands the network to
 * attachSimNetwork.
 */
#include "sim/sim_port.h"

#include "onewire/port_setup.h"

namespace fw::sim {

void attachSimNetwork(onewire::PortProvider& provider, std::shared_ptr<SimNetwork> network,
                      int16_t portNum) {
    if (!network) {
        provider.removePort(onewire::PortTypeSim, portNum);
        return;
    }
    // The lambda holds its own copy of the shared pointer, so the network lives as long as the
    // provider keeps the factory. Each time the provider asks for a link, makeLink is called
    // again.
    provider.addPort(onewire::PortTypeSim, portNum, [network]() { return network->makeLink(); });
}

std::shared_ptr<SimNetwork> preparePort(onewire::PortProvider& provider,
                                        const onewire::PortSpec& spec, std::string& error) {
    error.clear();
    if (spec.kind != onewire::PortKind::Sim) {
        onewire::prepareAdapterPort(provider, spec);
        return nullptr;
    }
    std::shared_ptr<SimNetwork> network;
    if (spec.simFile.empty()) {
        network = SimNetwork::builtInDemo();
    } else {
        network = SimNetwork::fromFile(spec.simFile, error);
        if (!network) {
            // fromFile can fail without a message; this line supplies one, so a null result always
            // comes with a non-empty error.
            if (error.empty()) error = "Cannot read the network file " + spec.simFile;
            return nullptr;
        }
    }
    attachSimNetwork(provider, network, spec.portNum);
    return network;
}

} // namespace fw::sim
