/*
 * Checks, from file types and permissions alone, whether the configured 1-Wire adapter's device
 * node can be opened, and turns the answer into one translated status sentence. nodeState() is the
 * single test both paths share: checkSerial() applies it to a given path, and checkUsb() applies
 * it to the USB node of the adapter at an index. listAdapterNodes() uses the same test to build a
 * list of USB adapters followed by serial ports. adapterReport() renders that list as text with
 * advice when a node is closed to this user.
 */
#include "onewire/adapter_access.h"

#include "core/translate.h"
#include "onewire/port_provider.h"
#include "onewire/usb_transport.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::onewire {

namespace {

constexpr const char* RuleHint = "scripts/install-udev-rule.sh";

enum class Node { Usable, Missing, NotADevice, Denied };

// What the node's type and permissions say, for this process's effective user and groups.
Node nodeState(const std::string& path) {
    struct stat st {};
    // A failing stat with EACCES means a directory on the path cannot be searched, so it counts as
    // denied. Any other stat error counts as a missing node.
    if (::stat(path.c_str(), &st) != 0) return errno == EACCES ? Node::Denied : Node::Missing;
    if (!S_ISCHR(st.st_mode)) return Node::NotADevice;
    // AT_EACCESS tests the effective user and groups, which are what an open by this process would
    // be judged by. A read-only file system (EROFS) counts as denied because the node cannot be
    // opened for writing. Any other error counts as missing.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? Node::Denied : Node::Missing;
    return Node::Usable;
}

// The outcomes are tested in this order: not a device, usable, denied, and anything else as not
// found.
AdapterAccessResult checkSerial(const std::string& path) {
    AdapterAccessResult r;
    const Node node = nodeState(path);
    if (node == Node::NotADevice) {
        r.access = AdapterAccess::Unavailable;
        r.message = translate("This is not a serial device: ", "RSAdapterNotSerial") + path;
        return r;
    }
    // r.access keeps its default, Ready.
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

// portNum indexes listUsbAdapters() in the order that function returns. A negative or too large
// index leaves the node Missing; for example, portNum 2 with two adapters present gives NotFound.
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
    // Only Node::NotADevice reaches this branch: the USB node exists but is no character device.
    default:
        r.access = AdapterAccess::Unavailable;
        r.message = translate("The USB 1-Wire adapter cannot be used (USB access failed).",
                              "RSAdapterUsbFailed");
        return r;
    }
}

// Returns the first line without its newline. The result is empty when the file cannot be read.
std::string readLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// vendor:product of the USB device a tty hangs off, from sysfs; empty when none.
std::string usbIdOfTty(const std::string& name) {
    std::error_code ec;
    // canonical() follows the tty's device link. A tty without one sets ec, so the loop never runs
    // and the result is empty.
    auto dir = std::filesystem::canonical("/sys/class/tty/" + name + "/device", ec);
    // The loop looks at the device directory and at most three of its ancestors, and stops early
    // at an empty path.
    for (int up = 0; !ec && up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
        const std::string vendor = readLine(dir / "idVendor");
        // idProduct is read from the same directory that held idVendor. If it cannot be read, the
        // result ends in a bare colon.
        if (!vendor.empty()) return vendor + ":" + readLine(dir / "idProduct");
    }
    return {};
}

// An on-board port node exists whether or not a UART is behind it; sysfs says which.
bool hasUart(const std::string& name) {
    const std::string type = readLine("/sys/class/tty/" + name + "/type");
    // An unreadable type file or a type of "0" both mean there is no UART behind the node.
    return !type.empty() && type != "0";
}

} // namespace

// USB adapters come first, in listUsbAdapters() order, so usbPort equals the index checkUsb()
// uses. Serial ttys follow, sorted by name.
std::vector<AdapterNode> listAdapterNodes() {
    std::vector<AdapterNode> nodes;
    const auto usb = usb::listUsbAdapters();
    for (size_t i = 0; i < usb.size(); ++i) {
        AdapterNode n;
        n.kind = AdapterNode::Kind::Usb;
        n.node = usb::usbDeviceNode(usb[i].bus, usb[i].address);
        // Every USB entry gets this same fixed id.
        n.usbId = "04fa:2490";
        n.usbPort = static_cast<int>(i);
        n.mayOpen = nodeState(n.node) == Node::Usable;
        nodes.push_back(std::move(n));
    }
    std::vector<std::string> ttys;
    std::error_code ec;
    // The error_code form means a /dev that cannot be opened leaves the serial list empty instead
    // of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        // rfind(prefix, 0) == 0 is a prefix test, so ttyUSB0 and ttyACM1 match.
        const bool usbSerial = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
        // The sysfs check is made only for ttyS names, because other names are rejected by the
        // prefix test first.
        const bool onBoard = name.rfind("ttyS", 0) == 0 && hasUart(name);
        if (usbSerial || onBoard) ttys.push_back(name);
    }
    std::sort(ttys.begin(), ttys.end());
    for (const std::string& name : ttys) {
        AdapterNode n;
        n.node = "/dev/" + name;
        n.usbId = usbIdOfTty(name);
        n.mayOpen = nodeState(n.node) == Node::Usable;
        nodes.push_back(std::move(n));
    }
    return nodes;
}

// Each node gives one line. The advice is added once at the end if any node may not be opened.
std::string adapterReport(const std::vector<AdapterNode>& nodes) {
    if (nodes.empty())
        return translate("No USB 1-Wire adapter and no serial port was found.", "RSAdaptersNone");
    std::string text;
    bool denied = false;
    for (const AdapterNode& n : nodes) {
        if (n.kind == AdapterNode::Kind::Usb)
            text += translate("USB 1-Wire adapter, port ", "RSAdaptersUsb") +
                    std::to_string(n.usbPort) + ": ";
        else
            text += translate("Serial port: ", "RSAdaptersSerial");
        text += n.node;
        if (!n.usbId.empty()) text += " (USB " + n.usbId + ")";
        text += " - ";
        text += n.mayOpen ? translate("you may open it", "RSAdaptersMayOpen")
                          : translate("you may not open it", "RSAdaptersDenied");
        text += "\n";
        denied = denied || !n.mayOpen;
    }
    if (denied)
        text += translate("To open the adapters as this user, install the udev rule (as root: ",
                          "RSAdaptersAdvice") +
                RuleHint +
                translate(") and replug the adapter; for an on-board serial port, join the dialout "
                          "group (sudo usermod -aG dialout $USER) and log in again.",
                          "RSAdaptersAdvice2");
    return text;
}

// Any other port type gets the default result: Ready with an empty message.
AdapterAccessResult checkAdapterAccess(int16_t portType, int16_t portNum,
                                       const std::string& devicePath) {
    if (portType == PortTypeSerial) return checkSerial(devicePath);
    if (portType == PortTypeUsb) return checkUsb(portNum);
    return {};
}

} // namespace fw::onewire
