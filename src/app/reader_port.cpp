#include "app/reader_port.h"

#include "onewire/adapter_access.h"
#include "onewire/port_name.h"
#include "onewire/port_setup.h"
#include "reader/reader_engine.h"
#include "sim/sim_network.h"
#include "sim/sim_port.h"

#include <algorithm>

namespace fw::app {

ReaderPort::ReaderPort(ReaderEngine& engine, onewire::PortProvider& provider)
    : engine_(engine), provider_(provider) {}

std::shared_ptr<sim::SimNetwork>
ReaderPort::useSimulated(std::shared_ptr<sim::SimNetwork> network) {
    if (!network) {
        network = sim::SimNetwork::builtInDemo();
        // The demo starts with an empty reader: the simulated reader panel puts loggers on.
        for (const std::string& rom : network->registrations())
            network->setOnBus(rom, false);
    }
    sim::attachSimNetwork(provider_, network, 0);
    engine_.selectPort(onewire::PortTypeSim, 0);
    return network;
}

void ReaderPort::useAdapter(int port,
                            const std::function<void(onewire::PortProvider&)>& morePorts) {
    onewire::PortSpec spec;
    if (port == 0) {
        spec.kind = onewire::PortKind::Usb;
        spec.portType = onewire::PortTypeUsb;
        spec.scanUsb = true;
    } else {
        spec.kind = onewire::PortKind::Serial;
        spec.portType = onewire::PortTypeSerial;
        spec.portNum = static_cast<int16_t>(port);
    }
    onewire::prepareAdapterPort(provider_, spec);
    if (morePorts) morePorts(provider_);
    onewire::selectPort(engine_, spec);
}

void ReaderPort::prepareUsbSearch() {
    onewire::PortSpec usb;
    usb.kind = onewire::PortKind::Usb;
    usb.portType = onewire::PortTypeUsb;
    usb.scanUsb = true;
    onewire::prepareAdapterPort(provider_, usb);
}

QString ReaderPort::checkAccess() {
    accessMessage_.clear();
    const int16_t type = static_cast<int16_t>(engine_.commPortType());
    if (type != onewire::PortTypeSerial && type != onewire::PortTypeUsb) return {};
    // The USB search leaves no port number when it found no adapter it may open: the first
    // adapter then tells whether one is there and whether this user may open it.
    const auto num = static_cast<int16_t>(std::max(engine_.commPort(), 0));
    const onewire::AdapterAccessResult result =
        onewire::checkAdapterAccess(type, num, provider_.devicePath(type, num));
    if (result.access == onewire::AdapterAccess::Ready) return {};
    accessMessage_ = QString::fromStdString(result.message);
    return accessMessage_;
}

QString ReaderPort::notFoundHint(const QString& status) {
    if (status.endsWith("Reader found.") && status != "Reader not found.")
        accessMessage_.clear();
    else if (status == "Reader not found." && !accessMessage_.isEmpty())
        return accessMessage_;
    return {};
}

} // namespace fw::app
