#pragma once
// The USB transport under the DS2490 port driver: vendor control requests on endpoint 0,
// bulk out (EP2), bulk in (EP3) and the status endpoint (EP1, interrupt in). The libusb-1.0
// implementation is kept as thin as possible; tests put an emulated DS2490 behind the same
// interface (ds2490_emulator.h).
//
// Transfers return the byte count (0 or more) or one of the negative codes below.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fw::usb {

inline constexpr int UsbOk = 1;
inline constexpr int UsbTimeout = -2;
inline constexpr int UsbStall = -3;    // the endpoint halted (clearHalt() before reuse)
inline constexpr int UsbNoDevice = -4; // unplugged
inline constexpr int UsbIoError = -5;
inline constexpr int UsbAccessDenied = -6; // the device node may not be opened (udev rule)
inline constexpr int UsbNotFound = -7;     // no adapter at that index
inline constexpr int UsbUnavailable = -8;  // libusb could not start

// Time-outs of the requests on endpoint 0: the adapter's vendor requests (ours), and the
// standard requests (clear halt, select the alternate setting; the system's).
inline constexpr int UsbVendorRequestTimeoutMs = 1000;
inline constexpr int UsbStandardRequestTimeoutMs = 5000;

inline constexpr uint16_t Ds2490Vendor = 0x04FA;
inline constexpr uint16_t Ds2490Product = 0x2490;
inline constexpr uint8_t EndpointStatus = 0x81;
inline constexpr uint8_t EndpointBulkOut = 0x02;
inline constexpr uint8_t EndpointBulkIn = 0x83;

class UsbTransport {
public:
    virtual ~UsbTransport() = default;
    // Vendor request to the device, no data stage (bmRequestType 0x40).
    virtual int control(uint8_t request, uint16_t value, uint16_t index) = 0;
    virtual int bulkOut(std::span<const uint8_t> data, int timeoutMs) = 0;
    // May return fewer bytes than asked (a short packet).
    virtual int bulkIn(std::span<uint8_t> data, int timeoutMs) = 0;
    // One status packet from the interrupt endpoint (16 to 32 bytes).
    virtual int readStatus(std::span<uint8_t> data, int timeoutMs) = 0;
    virtual int clearHalt(uint8_t endpoint) = 0;
    // Selects an alternate setting of the claimed interface.
    virtual int selectAltSetting(int alternate) = 0;
    // The time the driver's deadlines are counted in: the steady clock. An emulated adapter
    // keeps its own, advanced by what a real one would take, so that a test of a time-out
    // knows how long the driver would wait without waiting for it.
    virtual std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::now();
    }
};

struct UsbAdapterInfo {
    int bus = 0;
    int address = 0;
    std::vector<uint8_t> portPath; // hub ports from the root
};

// The device node of a USB device (/dev/bus/usb/BBB/DDD).
std::string usbDeviceNode(int bus, int address);

// The DS2490 adapters present, in bus order (bus number, then port path), at most 16.
// Empty when libusb cannot start. Index i of this list is USB port i.
std::vector<UsbAdapterInfo> listUsbAdapters();

// Opens USB adapter `index` (0..15) through libusb: detaches the kernel's own ds2490 driver
// (re-attached on close) and claims the interface; the port driver selects the alternate
// setting and clears the endpoints. On failure returns null and sets *status (UsbNotFound,
// UsbAccessDenied, UsbUnavailable, UsbIoError).
std::unique_ptr<UsbTransport> openLibusbTransport(int index, int* status = nullptr);

} // namespace fw::usb
