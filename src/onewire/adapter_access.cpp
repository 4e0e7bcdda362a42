#include "onewire/adapter_access.h"

#include "core/translate.h"
#include "onewire/port_provider.h"
#include "onewire/usb_transport.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fw::onewire {

namespace {

constexpr const char* RuleHint = "scripts/install-udev-rule.sh";

AdapterAccessResult checkSerial(const std::string& path) {
    AdapterAccessResult r;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const bool tty = isatty(fd);
        ::close(fd);
        if (!tty) {
            r.access = AdapterAccess::Unavailable;
            r.message = translate("This is not a serial device: ", "RSAdapterNotSerial") + path;
            return r;
        }
        r.message = translate("1-Wire serial adapter port ready: ", "RSAdapterSerialReady") + path;
        return r;
    }
    if (errno == EACCES || errno == EPERM) {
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
    int status = 0;
    const auto transport = usb::openLibusbTransport(portNum, &status);
    if (transport) {
        r.message = translate("USB 1-Wire adapter ready: port ", "RSAdapterUsbReady") +
                    std::to_string(portNum);
        return r;
    }
    switch (status) {
    case usb::UsbAccessDenied:
        r.access = AdapterAccess::AccessDenied;
        r.message = translate("Access to the USB 1-Wire adapter is denied; install the udev rule "
                              "(as root: ",
                              "RSAdapterUsbDenied") +
                    RuleHint + translate("), then replug the adapter.", "RSAdapterUsbDenied2");
        return r;
    case usb::UsbNotFound:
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
