#include "onewire/adapter_access.h"

#include "core/translate.h"
#include "onewire/port_provider.h"
#include "onewire/usb_transport.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::onewire {

namespace {

constexpr const char* RuleHint = "scripts/install-udev-rule.sh";

enum class Node { Usable, Missing, NotADevice, Denied };

// What the node's type and permissions say, for this process's effective user and groups.
Node nodeState(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == EACCES ? Node::Denied : Node::Missing;
    if (!S_ISCHR(st.st_mode)) return Node::NotADevice;
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? Node::Denied : Node::Missing;
    return Node::Usable;
}

AdapterAccessResult checkSerial(const std::string& path) {
    AdapterAccessResult r;
    const Node node = nodeState(path);
    if (node == Node::NotADevice) {
        r.access = AdapterAccess::Unavailable;
        r.message = translate("This is not a serial device: ", "RSAdapterNotSerial") + path;
        return r;
    }
    if (node == Node::Usable) {
        r.message = translate("1-Wire serial adapter port ready: ", "RSAdapterSerialReady") + path;
        return r;
    }
    if (node == Node::Denied) {
        r.access = AdapterAccess::AccessDenied;
        r.message = translate("Access to the 1-Wire serial adapter is denied; install the udev "
                              "rule (as root: ",
                              "RSAdapterSerialDenied") +
                    RuleHint +
                    translate(") or join the dialout group, then replug the adapter: ",
                              "RSAdapterSerialDenied2") +
                    path;
        return r;
    }
    r.access = AdapterAccess::NotFound;
    r.message = translate("No serial device for the 1-Wire adapter; check the cable and the port "
                          "in the options: ",
                          "RSAdapterSerialMissing") +
                path;
    return r;
}

AdapterAccessResult checkUsb(int16_t portNum) {
    AdapterAccessResult r;
    const auto adapters = usb::listUsbAdapters();
    Node node = Node::Missing;
    if (portNum >= 0 && portNum < static_cast<int>(adapters.size())) {
        const auto& a = adapters[static_cast<size_t>(portNum)];
        node = nodeState(usb::usbDeviceNode(a.bus, a.address));
    }
    switch (node) {
    case Node::Usable:
        r.message = translate("USB 1-Wire adapter ready: port ", "RSAdapterUsbReady") +
                    std::to_string(portNum);
        return r;
    case Node::Denied:
        r.access = AdapterAccess::AccessDenied;
        r.message = translate("Access to the USB 1-Wire adapter is denied; install the udev rule "
                              "(as root: ",
                              "RSAdapterUsbDenied") +
                    RuleHint + translate("), then replug the adapter.", "RSAdapterUsbDenied2");
        return r;
    case Node::Missing:
        r.access = AdapterAccess::NotFound;
        r.message = translate("No USB 1-Wire adapter found; plug one in or choose another port: ",
                              "RSAdapterUsbMissing") +
                    std::to_string(portNum);
        return r;
    default:
        r.access = AdapterAccess::Unavailable;
        r.message = translate("The USB 1-Wire adapter cannot be used (USB access failed).",
                              "RSAdapterUsbFailed");
        return r;
    }
}

} // namespace

AdapterAccessResult checkAdapterAccess(int16_t portType, int16_t portNum,
                                       const std::string& devicePath) {
    if (portType == PortTypeSerial) return checkSerial(devicePath);
    if (portType == PortTypeUsb) return checkUsb(portNum);
    return {};
}

} // namespace fw::onewire
