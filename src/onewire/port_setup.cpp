#include "onewire/port_setup.h"

#include "onewire/ds2480b_link.h"
#include "onewire/ds2490_link.h"

namespace fw::onewire {

void attachSimNetwork(PortProvider& provider, std::shared_ptr<sim::SimNetwork> network,
                      int16_t portNum) {
    if (!network) {
        provider.removePort(PortTypeSim, portNum);
        return;
    }
    provider.addPort(PortTypeSim, portNum, [network]() { return network->makeLink(); });
}

std::shared_ptr<sim::SimNetwork> preparePort(PortProvider& provider, const PortSpec& spec,
                                             std::string& error) {
    error.clear();
    switch (spec.kind) {
    case PortKind::Sim: {
        std::shared_ptr<sim::SimNetwork> network;
        if (spec.simFile.empty()) {
            network = sim::SimNetwork::builtInDemo();
        } else {
            network = sim::SimNetwork::fromFile(spec.simFile, error);
            if (!network) {
                if (error.empty()) error = "Cannot read the network file " + spec.simFile;
                return nullptr;
            }
        }
        attachSimNetwork(provider, network, spec.portNum);
        return network;
    }
    case PortKind::Serial:
        if (!provider.knowsType(PortTypeSerial)) registerSerialAdapterDriver(provider);
        if (!spec.devicePath.empty())
            provider.setDevicePath(spec.portType, spec.portNum, spec.devicePath);
        return nullptr;
    case PortKind::Usb:
        if (!provider.knowsType(PortTypeUsb)) registerUsbAdapterDriver(provider);
        return nullptr;
    }
    return nullptr;
}

void selectPort(OneWireSession& reader, const PortSpec& spec) {
    if (spec.kind == PortKind::Usb && spec.scanUsb) {
        reader.setCommPort(0);
        return;
    }
    reader.selectPort(spec.portType, spec.portNum);
}

} // namespace fw::onewire
