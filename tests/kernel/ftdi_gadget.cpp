// An FTDI FT232R USB serial bridge (0403:6001) with a DS2480B behind it, presented to the
// Linux kernel through gadgetfs so that ftdi_sio binds it as /dev/ttyUSB0. The bridge's
// vendor requests (reset, modem control, flow control, baud divisor, line setting with the
// break bit, latency timer, modem status) are answered here; the serial bytes go to the
// emulated DS2480B (emulators/ds2480b_emulator.h) on its pseudo-terminal, at the bit rate
// the host chose, in front of a simulated 1-Wire network read from a file. Every bulk IN
// packet starts with the bridge's two status bytes.
//
//   fw_ftdi_gadget GADGETFS_DIR NETWORK.json

#include "emulators/ds2480b_emulator.h"
#include "kernel/gadgetfs_device.h"
#include "onewire/serial_port.h"
#include "sim/sim_network.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace fw;
using fw::gadget::endpoint;

constexpr uint8_t BulkPacket = 64;
constexpr uint8_t ModemStatus = 0x01 | 0x10 | 0x20; // CTS, DSR
constexpr uint8_t LineStatus = 0x60;                // transmitter empty

// FTDI vendor requests (bRequest).
enum : uint8_t {
    Reset = 0,
    ModemCtrl = 1,
    SetFlowCtrl = 2,
    SetBaudRate = 3,
    SetData = 4,
    GetModemStatus = 5,
    SetLatencyTimer = 9,
    GetLatencyTimer = 10,
};
constexpr uint16_t DataBreak = 1 << 14;

// The bit rate of an FT232R baud divisor: 3 MHz over a divisor of 14 integer bits and an
// eighth-step fraction (wValue bits 14-15, wIndex bit 0).
int baudOf(uint16_t value, uint16_t index) {
    static constexpr std::array<double, 8> fraction = {0,     0.5,   0.25, 0.125,
                                                       0.375, 0.625, 0.75, 0.875};
    const int integer = value & 0x3FFF;
    const int code = (value >> 14) | ((index & 1) << 2);
    if (integer == 0 && code == 0) return 3000000;
    if (integer == 1 && code == 0) return 2000000;
    const double divisor = integer + fraction[size_t(code)];
    const double baud = 3000000.0 / divisor;
    int best = 9600;
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400})
        if (std::fabs(baud - b) < std::fabs(baud - best)) best = b;
    return best;
}

// The line rate the host asked for; 9,600 bit/s for one a pseudo-terminal does not have.
speed_t lineSpeed(int baud) {
    const speed_t s = serial::termiosSpeed(baud);
    return s == B0 ? B9600 : s;
}

struct Bridge {
    std::string dir;
    std::shared_ptr<sim::SimNetwork> net;
    std::unique_ptr<onewire::Link> bus;
    std::unique_ptr<onewire::Ds2480bEmulator> chip;
    gadget::Controller ep0;
    int line = -1; // the host's side of the chip's pseudo-terminal
    bool configured = false;
    std::mutex m;

    void setBaud(int baud) {
        termios t{};
        if (tcgetattr(line, &t) != 0) return;
        cfmakeraw(&t);
        cfsetispeed(&t, lineSpeed(baud));
        cfsetospeed(&t, lineSpeed(baud));
        tcsetattr(line, TCSANOW, &t);
    }

    // Host to chip.
    void outLoop(int fd) {
        for (;;) {
            std::array<uint8_t, BulkPacket> buf{};
            const ssize_t r = ::read(fd, buf.data(), buf.size());
            if (r <= 0) {
                if (r < 0 && errno != EINTR) usleep(5000);
                continue;
            }
            std::lock_guard lock(m);
            (void)!::write(line, buf.data(), size_t(r));
        }
    }

    // Chip to host, each packet after the two status bytes.
    void inLoop(int fd) {
        for (;;) {
            pollfd p{line, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) continue;
            std::array<uint8_t, BulkPacket> packet{ModemStatus, LineStatus};
            const ssize_t r = ::read(line, packet.data() + 2, packet.size() - 2);
            if (r <= 0) continue;
            size_t done = 0;
            while (::write(fd, packet.data(), size_t(r) + 2) < 0 && errno == EINTR && ++done < 3) {
            }
        }
    }

    void configure() {
        if (configured) return;
        configured = true;
        const int in =
            gadget::openEndpoint(dir, "ep1in-bulk", 0x81, USB_ENDPOINT_XFER_BULK, BulkPacket, 0);
        const int out =
            gadget::openEndpoint(dir, "ep2out-bulk", 0x02, USB_ENDPOINT_XFER_BULK, BulkPacket, 0);
        if (in < 0 || out < 0) std::exit(2);
        std::thread([this, in] { inLoop(in); }).detach();
        std::thread([this, out] { outLoop(out); }).detach();
    }

    void setup(const usb_ctrlrequest& c) {
        const uint16_t value = le16toh(c.wValue), index = le16toh(c.wIndex);
        const uint8_t type = c.bRequestType & USB_TYPE_MASK;
        if (type == USB_TYPE_STANDARD) {
            if (c.bRequest == USB_REQ_SET_CONFIGURATION) configure();
            if (c.bRequest == USB_REQ_SET_CONFIGURATION || c.bRequest == USB_REQ_SET_INTERFACE)
                ep0.ack();
            else
                ep0.stall(c);
            return;
        }
        if (type != USB_TYPE_VENDOR) {
            ep0.stall(c);
            return;
        }
        if (c.bRequestType & USB_DIR_IN) {
            std::array<uint8_t, 2> reply{};
            if (c.bRequest == GetModemStatus) reply = {ModemStatus, LineStatus};
            if (c.bRequest == GetLatencyTimer) reply = {16, 0};
            ep0.reply(reply.data(), std::min<size_t>(reply.size(), le16toh(c.wLength)));
            return;
        }
        switch (c.bRequest) {
        case SetBaudRate:
            setBaud(baudOf(value, index));
            std::fprintf(stderr, "gadget: line at %d bit/s\n", baudOf(value, index));
            break;
        case SetData:
            // The break bit: the line held low, which resets the chip.
            if (value & DataBreak) chip->signalBreak();
            break;
        default: // reset, modem and flow control, latency: nothing the chip notices
            break;
        }
        ep0.ack();
    }

    int run() {
        std::vector<uint8_t> config = {
            USB_DT_CONFIG_SIZE,    USB_DT_CONFIG,    0, 0, 1, 1,    0,    0x80, 45,
            USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0};
        endpoint(config, 0x81, USB_ENDPOINT_XFER_BULK, BulkPacket, 0);
        endpoint(config, 0x02, USB_ENDPOINT_XFER_BULK, BulkPacket, 0);
        gadget::finishConfiguration(config);
        // bcdDevice 6.00: the kernel takes it for an FT232R.
        if (!ep0.open(dir, config, gadget::deviceDescriptor(0x0403, 0x6001, 0x0600))) return 2;
        std::fprintf(stderr, "gadget: FT232R ready, DS2480B on %s\n", chip->devicePath().c_str());
        ep0.serve([this](const usb_ctrlrequest& c) { setup(c); });
        return 0;
    }
};

void onTerm(int) {
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s GADGETFS_DIR NETWORK.json\n", argv[0]);
        return 1;
    }
    Bridge b;
    b.dir = argv[1];
    std::string error;
    b.net = sim::SimNetwork::fromFile(argv[2], error);
    if (!b.net) {
        std::fprintf(stderr, "gadget: %s\n", error.c_str());
        return 1;
    }
    b.bus = b.net->makeLink();
    onewire::Ds2480bEmulator::Options options;
    options.pace = false;
    b.chip = std::make_unique<onewire::Ds2480bEmulator>(*b.bus, options);
    if (!b.chip->start()) {
        std::fprintf(stderr, "gadget: no pseudo-terminal for the DS2480B\n");
        return 2;
    }
    b.line = ::open(b.chip->devicePath().c_str(), O_RDWR | O_NOCTTY);
    if (b.line < 0) return 2;
    b.setBaud(9600);
    struct sigaction term {};
    term.sa_handler = onTerm;
    sigaction(SIGTERM, &term, nullptr);
    return b.run();
}
