/*
 * Readies the port provider for a parsed port spec and selects that port in a session; serial and
 * USB adapters get their driver registered, and simulated ports are left alone.
 */
#include "onewire/port_setup.h"

#include "onewire/ds2480b_link.h"
#include "onewire/ds2490_link.h"

namespace fw::onewire {

void prepareAdapterPort(PortProvider& provider, const PortSpec& spec) {
    switch (spec.kind) {
    case PortKind::Sim:
        return;
    case PortKind::Serial:
        // The driver is added only while nothing serves the type yet, so a port registered earlier
        // (a test's, say) keeps precedence.
        if (!provider.knowsType(PortTypeSerial)) registerSerialAdapterDriver(provider);
        if (!spec.devicePath.empty())
            provider.setDevicePath(spec.portType, spec.portNum, spec.devicePath);
        return;
    case PortKind::Usb:
        if (!provider.knowsType(PortTypeUsb)) registerUsbAdapterDriver(provider);
        return;
    }
}

void selectPort(OneWireSession& reader, const PortSpec& spec) {
    if (spec.kind == PortKind::Usb && spec.scanUsb) {
        reader.setCommPort(0);
        return;
    }
    reader.selectPort(spec.portType, spec.portNum);
}

} // namespace fw::onewire
