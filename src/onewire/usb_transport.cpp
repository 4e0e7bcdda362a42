/*
 * Implements the USB transport over libusb for DS2490 adapters. Adapters are picked out of
 * libusb's device list by vendor and product ID and ordered by bus, port path and address, so
 * listUsbAdapters and openLibusbTransport count them the same way. openLibusbTransport opens the
 * chosen one, borrows interface 0 from any kernel driver and hands context and handle to a
 * LibusbTransport. That object owns both and maps libusb errors to the Usb status codes on every
 * transfer.
 */
#include "onewire/usb_transport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <libusb.h>

namespace fw::usb {

namespace {

// Any libusb error not listed, LIBUSB_ERROR_OTHER among them, becomes UsbIoError.
int statusOf(int libusbError) {
    switch (libusbError) {
    case LIBUSB_ERROR_TIMEOUT:
        return UsbTimeout;
    case LIBUSB_ERROR_PIPE:
        return UsbStall;
    case LIBUSB_ERROR_NO_DEVICE:
        return UsbNoDevice;
    case LIBUSB_ERROR_ACCESS:
        return UsbAccessDenied;
    case LIBUSB_ERROR_NOT_FOUND:
        return UsbNotFound;
    default:
        return UsbIoError;
    }
}

// libusb reports a standard request that timed out in the kernel (clear halt, set interface)
// as LIBUSB_ERROR_OTHER; one that failed only after the system's whole time-out is an adapter
// that does not answer on endpoint 0.
int standardRequestStatus(int libusbError, std::chrono::steady_clock::time_point start) {
    // The bound is in integer milliseconds: a limit of 2000 gives 1800, so an OTHER after 1800 ms
    // or more is a time-out and one after 100 ms stays UsbIoError.
    const auto waited = std::chrono::steady_clock::now() - start;
    if (libusbError == LIBUSB_ERROR_OTHER &&
        waited >= std::chrono::milliseconds(UsbStandardRequestTimeoutMs * 9 / 10))
        return UsbTimeout;
    return statusOf(libusbError);
}

// Owns one libusb context; ctx stays null when init failed, and callers check it before use.
struct Context {
    libusb_context* ctx = nullptr;
    Context() {
        if (libusb_init(&ctx) != 0) ctx = nullptr;
    }
    ~Context() {
        if (ctx) libusb_exit(ctx);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

struct Found {
    libusb_device* dev;
    UsbAdapterInfo info;
};

// The adapters in bus order; the caller unreferences the device list.
std::vector<Found> findAdapters(libusb_device** list, ssize_t n) {
    // Devices whose descriptor cannot be read are skipped; the dev pointers are valid only while
    // the caller still holds the list.
    std::vector<Found> found;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
        if (d.idVendor != Ds2490Vendor || d.idProduct != Ds2490Product) continue;
        Found f{list[i], {}};
        f.info.bus = libusb_get_bus_number(list[i]);
        f.info.address = libusb_get_device_address(list[i]);
        uint8_t ports[8];
        // A device deeper than the 8-entry array gives a negative count and an empty port path.
        const int np = libusb_get_port_numbers(list[i], ports, 8);
        if (np > 0) f.info.portPath.assign(ports, ports + np);
        found.push_back(std::move(f));
    }
    // Within one bus the physical port path decides before the address, which is assigned afresh
    // on each plug-in.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.info.bus != b.info.bus) return a.info.bus < b.info.bus;
        if (a.info.portPath != b.info.portPath) return a.info.portPath < b.info.portPath;
        return a.info.address < b.info.address;
    });
    // Only the first 16 in this order are kept, so index 16 or higher is not found.
    if (found.size() > 16) found.resize(16);
    return found;
}

// bmRequestType of the adapter's vendor commands: vendor, to the device, host to device.
constexpr uint8_t VendorOut = 0x40;

class LibusbTransport final : public UsbTransport {
public:
    LibusbTransport(std::unique_ptr<Context> ctx, libusb_device_handle* h, bool reattach)
        : ctx_(std::move(ctx)), h_(h), reattach_(reattach) {}
    // The handle is closed in the body, and ctx_ is destroyed afterwards with the members, so the
    // context outlives the handle.
    ~LibusbTransport() override {
        libusb_release_interface(h_, 0);
        if (reattach_) libusb_attach_kernel_driver(h_, 0);
        libusb_close(h_);
    }
    int control(uint8_t request, uint16_t value, uint16_t index) override {
        const int r = libusb_control_transfer(h_, VendorOut, request, value, index, nullptr, 0,
                                              UsbVendorRequestTimeoutMs);
        // A non-negative result is the number of bytes moved, 0 here since there is no data stage.
        return r < 0 ? statusOf(r) : r;
    }
    int bulkOut(std::span<const uint8_t> data, int timeoutMs) override {
        int done = 0;
        const int r = libusb_bulk_transfer(h_, EndpointBulkOut, const_cast<uint8_t*>(data.data()),
                                           static_cast<int>(data.size()), &done, timeoutMs);
        // A transfer that moved some bytes before failing reports that count, so a partial
        // transfer shows as a short count, not an error.
        return r < 0 && done == 0 ? statusOf(r) : done;
    }
    int bulkIn(std::span<uint8_t> data, int timeoutMs) override {
        int done = 0;
        const int r = libusb_bulk_transfer(h_, EndpointBulkIn, data.data(),
                                           static_cast<int>(data.size()), &done, timeoutMs);
        return r < 0 && done == 0 ? statusOf(r) : done;
    }
    int readStatus(std::span<uint8_t> data, int timeoutMs) override {
        int done = 0;
        const int r = libusb_interrupt_transfer(h_, EndpointStatus, data.data(),
                                                static_cast<int>(data.size()), &done, timeoutMs);
        // Unlike the bulk calls, any error gives a status code, even after some bytes arrived.
        return r < 0 ? statusOf(r) : done;
    }
    int clearHalt(uint8_t endpoint) override {
        const auto start = std::chrono::steady_clock::now();
        const int r = libusb_clear_halt(h_, endpoint);
        return r < 0 ? standardRequestStatus(r, start) : UsbOk;
    }
    int selectAltSetting(int alternate) override {
        const auto start = std::chrono::steady_clock::now();
        const int r = libusb_set_interface_alt_setting(h_, 0, alternate);
        return r < 0 ? standardRequestStatus(r, start) : UsbOk;
    }

private:
    std::unique_ptr<Context> ctx_;
    libusb_device_handle* h_;
    bool reattach_;
};

} // namespace

std::string usbDeviceNode(int bus, int address) {
    char node[32];
    // %03d pads to three digits, so bus 1, address 5 gives /dev/bus/usb/001/005; the masks cap
    // each number at four digits, which the buffer holds.
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus & 0xFFF, address & 0xFFF);
    return node;
}

std::vector<UsbAdapterInfo> listUsbAdapters() {
    // Each call makes and exits its own context; the list is freed with its devices unreferenced.
    Context c;
    if (!c.ctx) return {};
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(c.ctx, &list);
    if (n < 0) return {};
    std::vector<UsbAdapterInfo> out;
    for (auto& f : findAdapters(list, n))
        out.push_back(std::move(f.info));
    libusb_free_device_list(list, 1);
    return out;
}

// status, when given, receives UsbOk or the reason for a null result; the context moves into the
// transport on success and is destroyed on every early return.
std::unique_ptr<UsbTransport> openLibusbTransport(int index, int* status) {
    auto set = [&](int s) {
        if (status) *status = s;
    };
    auto ctx = std::make_unique<Context>();
    if (!ctx->ctx) {
        set(UsbUnavailable);
        return nullptr;
    }
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx->ctx, &list);
    if (n < 0) {
        set(UsbIoError);
        return nullptr;
    }
    const auto found = findAdapters(list, n);
    // index counts from 0 in the sorted order: with two adapters, 2 gives UsbNotFound.
    if (index < 0 || index >= static_cast<int>(found.size())) {
        libusb_free_device_list(list, 1);
        set(UsbNotFound);
        return nullptr;
    }
    libusb_device_handle* h = nullptr;
    const int r = libusb_open(found[static_cast<size_t>(index)].dev, &h);
    // Freeing the list here is fine because libusb_open keeps its own reference to the opened
    // device.
    libusb_free_device_list(list, 1);
    if (r != 0) {
        set(statusOf(r));
        return nullptr;
    }
    // Linux binds its own ds2490 driver to the adapter: borrow the interface from it.
    bool reattach = false;
    // Only a return of 1 means a kernel driver is bound; 0 or an error skips detaching.
    if (libusb_kernel_driver_active(h, 0) == 1) {
        const int d = libusb_detach_kernel_driver(h, 0);
        if (d != 0) {
            libusb_close(h);
            set(statusOf(d));
            return nullptr;
        }
        reattach = true;
    }
    const int c = libusb_claim_interface(h, 0);
    if (c != 0) {
        // A failed claim gives the kernel driver back before closing, leaving the adapter bound as
        // it was found.
        if (reattach) libusb_attach_kernel_driver(h, 0);
        libusb_close(h);
        set(statusOf(c));
        return nullptr;
    }
    set(UsbOk);
    return std::make_unique<LibusbTransport>(std::move(ctx), h, reattach);
}

} // namespace fw::usb
