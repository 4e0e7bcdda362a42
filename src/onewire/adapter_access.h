#pragma once
// Start-up check of the configured 1-Wire adapter: can its device be opened by this user?
// The answer is one sentence for the status line, saying what to do when it cannot (in
// place of registering the adapter drivers on the desktop system the program first ran on).

#include <cstdint>
#include <string>
#include <vector>

namespace fw::onewire {

enum class AdapterAccess {
    Ready,        // the device node opens
    NotFound,     // no such device / no USB adapter at that index
    AccessDenied, // the node is there but this user may not open it (udev rule)
    Unavailable,  // the USB library cannot start, or the node is no terminal
};

struct AdapterAccessResult {
    AdapterAccess access = AdapterAccess::Ready;
    std::string message; // one sentence for the status line; empty for the simulated network
};

// Serial port type 5: the device node `devicePath`; USB port type 6: adapter portNum in bus
// order. Other port types (the simulated network) are always ready. Reads the device node's
// type and permissions only: nothing is opened, claimed or detached, so an adapter another
// program holds (or the kernel's driver has) is left as it is.
AdapterAccessResult checkAdapterAccess(int16_t portType, int16_t portNum,
                                       const std::string& devicePath = {});

// A 1-Wire adapter's device node, as the adapter list shows it.
struct AdapterNode {
    enum class Kind { Usb, Serial } kind = Kind::Serial;
    std::string node;     // /dev/bus/usb/001/004, /dev/ttyUSB0
    std::string usbId;    // vendor:product of the USB device behind it, when known
    int usbPort = -1;     // USB adapters: the port number in the options
    bool mayOpen = false; // this user may read and write the node
};

// The DS2490 adapters and the serial ports present (USB serial nodes, and on-board ports
// that have a UART), read from /dev and sysfs without opening anything.
std::vector<AdapterNode> listAdapterNodes();

// The list as text, a line per node saying whether this user may open it, and what to do
// when a node may not be opened.
std::string adapterReport(const std::vector<AdapterNode>& nodes);

} // namespace fw::onewire
