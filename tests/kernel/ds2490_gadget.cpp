// A DS2490 USB 1-Wire adapter presented to the Linux kernel through gadgetfs (on dummy_hcd):
// 04fa:2490, one interface with four alternate settings, EP1 interrupt IN (status), EP2 bulk
// OUT, EP3 bulk IN. Endpoint 0's vendor requests and the bulk data go to the emulated adapter
// (emulators/ds2490_emulator.h) in front of a simulated 1-Wire network read from a file.
//
//   fw_ds2490_gadget GADGETFS_DIR NETWORK.json [--silent-after N] [--unplug-after N]
//                    [--count FILE]
//
// --silent-after N: after N vendor requests the adapter stays enumerated but lets every
// further request on endpoint 0 go unanswered. --unplug-after N: after N bulk IN transfers
// the program leaves (the adapter disappears from the bus). --count FILE: the transfers
// counted are written there when the program ends (SIGTERM).
//
// gadgetfs is synchronous per endpoint, so each endpoint has its thread. A status packet is
// queued before the host asks for it; after every vendor request the queued one is taken
// back (a signal interrupts the blocked write) and a fresh one queued before the request is
// acknowledged, so the host never reads a state older than its last command.

#include "emulators/ds2490_emulator.h"
#include "kernel/gadgetfs_device.h"
#include "onewire/ds2490_protocol.h"
#include "sim/sim_network.h"

#include <linux/usb/ch9.h>
#include <linux/usb/gadgetfs.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <span>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace fw;
using namespace fw::onewire;
namespace d = fw::onewire::ds2490;
using fw::gadget::endpoint;

constexpr uint8_t BulkPacket = 64;
constexpr uint8_t StatusPacket = 32;

// The full-speed configuration: one interface, alternate settings 0 to 3, each with the
// three endpoints (the packet sizes of setting 3, so the endpoints never change size).
std::vector<uint8_t> configuration() {
    std::vector<uint8_t> c = {USB_DT_CONFIG_SIZE, USB_DT_CONFIG, 0, 0, 1, 1, 0, 0x80, 50};
    for (uint8_t alt = 0; alt < 4; ++alt) {
        c.insert(c.end(),
                 {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, alt, 3, 0xFF, 0xFF, 0xFF, 0});
        endpoint(c, usb::EndpointStatus, USB_ENDPOINT_XFER_INT, StatusPacket, 1);
        endpoint(c, usb::EndpointBulkOut, USB_ENDPOINT_XFER_BULK, BulkPacket, 0);
        endpoint(c, usb::EndpointBulkIn, USB_ENDPOINT_XFER_BULK, BulkPacket, 0);
    }
    gadget::finishConfiguration(c);
    return c;
}

void onSignal(int) {}

long ms() {
    static const auto start = std::chrono::steady_clock::now();
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count());
}

struct Gadget {
    std::string dir;
    std::shared_ptr<sim::SimNetwork> net;
    std::unique_ptr<Link> bus;
    std::unique_ptr<Ds2490Emulator> emu;
    std::mutex m;
    std::condition_variable changed;
    gadget::Controller ep0;
    bool configured = false;
    // The status packet generation: bumped by each vendor request. A packet is made only when
    // one is wanted (after a vendor request, or while the adapter is busy), never while a
    // request is being carried out; one queued before a request is taken back first.
    long generation = 0;
    bool wanted = true;
    bool holding = false;
    bool statusQueued = false;
    std::vector<uint8_t> carried;  // result bytes of a packet taken back, sent with the next
    std::vector<uint8_t> inQueued; // EP3 bytes taken from the adapter, not yet read
    long flushes = 0;              // receive-buffer flushes (queued EP3 bytes are dropped)
    bool inWriting = false;        // EP3 bytes are queued for the host
    pthread_t statusThread{}, inThread{};
    std::atomic<bool> running{true};
    // Settings
    long silentAfter = -1;
    long unplugAfter = -1;
    std::string countFile;
    bool trace = false; // every transfer on standard error
    // Counts: what the host asked of the adapter.
    std::atomic<long> vendorRequests{0}, standardRequests{0}, statusPackets{0}, bulkOuts{0},
        bulkIns{0};
    std::atomic<long> interfaceSelections{0}; // SET_INTERFACE requests

    void writeCounts() {
        if (countFile.empty()) return;
        if (FILE* f = std::fopen(countFile.c_str(), "w")) {
            const long controls = vendorRequests + standardRequests;
            std::fprintf(f,
                         "{\"vendor_requests\": %ld, \"standard_requests\": %ld, "
                         "\"control_requests\": %ld, \"status_reads\": %ld, \"bulk_out\": %ld, "
                         "\"bulk_in\": %ld, \"transfers\": %ld, \"set_interface\": %ld}\n",
                         vendorRequests.load(), standardRequests.load(), controls,
                         statusPackets.load(), bulkOuts.load(), bulkIns.load(),
                         controls + statusPackets + bulkOuts + bulkIns, interfaceSelections.load());
            std::fclose(f);
        }
    }

    int openEndpoint(const char* name, uint8_t address, uint8_t attributes, uint16_t size,
                     uint8_t interval) {
        return gadget::openEndpoint(dir, name, address, attributes, size, interval);
    }

    // EP1: the adapter's state, one packet at a time.
    void statusLoop(int fd) {
        while (running) {
            std::array<uint8_t, StatusPacket> p{};
            size_t n = 0;
            long made = 0;
            {
                std::unique_lock lock(m);
                changed.wait(lock, [&] { return (wanted && !holding) || !running; });
                std::array<uint8_t, StatusPacket> st{};
                const int r = emu->readStatus(st, 0);
                if (r < d::StatusSize) return;
                st[d::StatusInBuffer] = uint8_t(st[d::StatusInBuffer] + inQueued.size());
                std::copy_n(st.begin(), d::StatusSize, p.begin());
                n = d::StatusSize;
                for (uint8_t b : carried)
                    if (n < p.size()) p[n++] = b;
                for (int i = d::StatusSize; i < r; ++i)
                    if (n < p.size()) p[n++] = st[size_t(i)];
                carried.clear();
                made = generation;
                // A busy adapter is asked again; an idle one answers once per request.
                wanted = !(st[d::StatusFlags] & d::FlagIdle);
                statusQueued = true;
            }
            changed.notify_all();
            if (trace)
                std::fprintf(stderr, "gadget: %ld status built gen %ld in %u\n", ms(), made,
                             p[d::StatusInBuffer]);
            const ssize_t w = ::write(fd, p.data(), n);
            const int error = errno;
            {
                std::lock_guard lock(m);
                statusQueued = false;
            }
            changed.notify_all();
            errno = error;
            if (w < 0 && trace)
                std::fprintf(stderr, "gadget: %ld status write: %s\n", ms(), strerror(errno));
            if (w >= 0) {
                ++statusPackets;
                if (trace)
                    std::fprintf(stderr,
                                 "gadget: %ld status gen %ld flags %02x comm %u in %u +%zu\n", ms(),
                                 made, p[d::StatusFlags], p[d::StatusCommBuffer],
                                 p[d::StatusInBuffer], n - d::StatusSize);
                continue;
            }
            if (errno == EINTR) {
                // Taken back: its result bytes go with the next packet.
                std::lock_guard lock(m);
                carried.assign(p.begin() + d::StatusSize, p.begin() + std::ptrdiff_t(n));
                wanted = true;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // EP3: what the adapter has for the host, up to a packet at a time.
    void inLoop(int fd) {
        while (running) {
            std::vector<uint8_t> data;
            long flushed = 0;
            {
                std::unique_lock lock(m);
                changed.wait_for(lock, std::chrono::milliseconds(50), [&] {
                    return !holding && (emu->pendingIn() > 0 || !inQueued.empty());
                });
                if (holding) continue;
                if (inQueued.empty() && emu->pendingIn() > 0) {
                    std::array<uint8_t, BulkPacket> buf{};
                    const int r = emu->bulkIn(buf, 0);
                    if (r > 0) inQueued.assign(buf.begin(), buf.begin() + r);
                }
                data = inQueued;
                flushed = flushes;
                inWriting = !data.empty();
            }
            if (data.empty()) continue;
            if (unplugAfter >= 0 && bulkIns >= unplugAfter) {
                std::fprintf(stderr, "gadget: unplugged after %ld bulk reads\n", bulkIns.load());
                writeCounts();
                std::_Exit(0);
            }
            const ssize_t w = ::write(fd, data.data(), data.size());
            const int error = errno;
            {
                std::lock_guard lock(m);
                inWriting = false;
                if (w >= 0) {
                    ++bulkIns;
                    if (trace)
                        std::fprintf(stderr, "gadget: %ld bulk in %zd of %zu\n", ms(), w,
                                     data.size());
                    // Bytes a flush dropped meanwhile are gone already.
                    if (flushes == flushed)
                        inQueued.erase(inQueued.begin(),
                                       inQueued.begin() +
                                           std::min<ptrdiff_t>(w, ptrdiff_t(inQueued.size())));
                }
            }
            changed.notify_all();
            if (w < 0 && error != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // EP2: the host's bytes into the adapter's FIFO.
    void outLoop(int fd) {
        while (running) {
            std::array<uint8_t, BulkPacket> buf{};
            const ssize_t r = ::read(fd, buf.data(), buf.size());
            if (r < 0) {
                if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            ++bulkOuts;
            if (trace) std::fprintf(stderr, "gadget: %ld bulk out %zd\n", ms(), r);
            {
                std::lock_guard lock(m);
                emu->bulkOut(std::span(buf).first(size_t(r)), 0);
            }
            changed.notify_all();
        }
    }

    void configure() {
        if (configured) return;
        configured = true;
        const int status =
            openEndpoint("ep5in-int", usb::EndpointStatus, USB_ENDPOINT_XFER_INT, StatusPacket, 1);
        const int out = openEndpoint("ep2out-bulk", usb::EndpointBulkOut, USB_ENDPOINT_XFER_BULK,
                                     BulkPacket, 0);
        const int in =
            openEndpoint("ep6in-bulk", usb::EndpointBulkIn, USB_ENDPOINT_XFER_BULK, BulkPacket, 0);
        // dummy_hcd completes a short IN request at once and keeps its data in a one-packet
        // FIFO shared by the whole device, out of the program's reach: a status packet put
        // there could not be taken back. A byte on an endpoint the host never reads keeps that
        // FIFO full for good, so every IN request waits for the host.
        const int plug = openEndpoint("ep11in-bulk", 0x84, USB_ENDPOINT_XFER_BULK, BulkPacket, 0);
        if (status < 0 || out < 0 || in < 0 || plug < 0) std::exit(2);
        std::thread([plug] {
            const uint8_t b = 0;
            (void)!::write(plug, &b, 1);
            pause();
        }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::thread s([this, status] { statusLoop(status); });
        std::thread o([this, out] { outLoop(out); });
        std::thread i([this, in] { inLoop(in); });
        statusThread = s.native_handle();
        inThread = i.native_handle();
        s.detach();
        o.detach();
        i.detach();
    }

    // The bytes a communication command takes from EP2, which its own thread may still be
    // delivering when the request arrives.
    static size_t outBytesNeeded(uint16_t value, uint16_t index) {
        switch (value & d::CommCodeMask) {
        case d::CommBlockIo:
            return index;
        case d::CommSearchAccess:
            return 8;
        default:
            return 0;
        }
    }

    // A vendor request: carried out, then the queued status packet replaced before the host
    // hears that the request was taken.
    bool vendor(const usb_ctrlrequest& c) {
        ++vendorRequests;
        const uint16_t value = le16toh(c.wValue), index = le16toh(c.wIndex);
        int r = 0;
        {
            std::unique_lock lock(m);
            holding = true;
            // The packet queued before this request would tell the host an old state.
            for (int i = 0; i < 500 && statusQueued; ++i) {
                pthread_kill(statusThread, SIGUSR1);
                changed.wait_for(lock, std::chrono::milliseconds(2), [&] { return !statusQueued; });
            }
            // A flush drops the bytes queued for the host: they are taken back first.
            const bool flushing = c.bRequest == d::ControlCmd &&
                                  (value == d::CtlResetDevice || value == d::CtlFlushRcvBuffer);
            if (flushing) ++flushes;
            for (int i = 0; i < 500 && flushing && inWriting; ++i) {
                pthread_kill(inThread, SIGUSR1);
                changed.wait_for(lock, std::chrono::milliseconds(2), [&] { return !inWriting; });
            }
            if (c.bRequest == d::CommCmd) {
                // The host sends a command only after reading the answer it wanted, so an EP3
                // write still outstanding has most likely been read by now and its thread not
                // yet run to count it as read: the status would tell of bytes long gone.
                changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return !inWriting; });
                const size_t need = outBytesNeeded(value, index);
                changed.wait_for(lock, std::chrono::milliseconds(500),
                                 [&] { return emu->pendingOut() >= need; });
            }
            r = emu->control(c.bRequest, value, index);
            if (trace)
                std::fprintf(stderr, "gadget: %ld request %u %04x %04x -> %d (out %zu in %zu)\n",
                             ms(), c.bRequest, value, index, r, emu->pendingOut(),
                             emu->pendingIn());
            if (flushing) {
                inQueued.clear();
                carried.clear();
            }
            ++generation;
            wanted = true;
            holding = false;
        }
        changed.notify_all();
        return r >= 0;
    }

    void ack() { ep0.ack(); }
    void stall(const usb_ctrlrequest& c) { ep0.stall(c); }

    void setup(const usb_ctrlrequest& c) {
        const uint8_t type = c.bRequestType & USB_TYPE_MASK;
        if (type == USB_TYPE_VENDOR && !(c.bRequestType & USB_DIR_IN)) {
            if (silentAfter >= 0 && vendorRequests >= silentAfter) {
                ++vendorRequests; // heard, never answered: the host times out
                return;
            }
            if (vendor(c))
                ack();
            else
                stall(c);
            return;
        }
        ++standardRequests;
        if (type == USB_TYPE_STANDARD && c.bRequest == USB_REQ_SET_CONFIGURATION) {
            configure();
            ack();
            return;
        }
        if (type == USB_TYPE_STANDARD && c.bRequest == USB_REQ_SET_INTERFACE) {
            ++interfaceSelections;
            if (silentAfter >= 0 && vendorRequests >= silentAfter) return;
            int r = 0;
            {
                std::lock_guard lock(m);
                r = emu->selectAltSetting(le16toh(c.wValue));
            }
            if (r >= 0)
                ack();
            else
                stall(c);
            return;
        }
        stall(c);
    }

    int run() {
        if (!ep0.open(dir, configuration(),
                      gadget::deviceDescriptor(usb::Ds2490Vendor, usb::Ds2490Product, 0x0001)))
            return 2;
        std::fprintf(stderr, "gadget: DS2490 ready\n");
        ep0.serve([this](const usb_ctrlrequest& c) { setup(c); });
        return 0;
    }
};

Gadget* theGadget = nullptr;

void onTerm(int) {
    if (theGadget) theGadget->writeCounts();
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s GADGETFS_DIR NETWORK.json [--silent-after N] "
                     "[--unplug-after N] [--count FILE]\n",
                     argv[0]);
        return 1;
    }
    Gadget g;
    g.dir = argv[1];
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--silent-after")
            g.silentAfter = std::atol(argv[i + 1]);
        else if (a == "--unplug-after")
            g.unplugAfter = std::atol(argv[i + 1]);
        else if (a == "--count")
            g.countFile = argv[i + 1];
        else if (a == "--trace")
            g.trace = std::string(argv[i + 1]) == "1";
    }
    std::string error;
    g.net = sim::SimNetwork::fromFile(argv[2], error);
    if (!g.net) {
        std::fprintf(stderr, "gadget: %s\n", error.c_str());
        return 1;
    }
    g.bus = g.net->makeLink();
    g.emu = std::make_unique<Ds2490Emulator>(*g.bus);
    theGadget = &g;
    struct sigaction sa {};
    sa.sa_handler = onSignal; // no SA_RESTART: a blocked endpoint write returns EINTR
    sigaction(SIGUSR1, &sa, nullptr);
    struct sigaction term {};
    term.sa_handler = onTerm;
    sigaction(SIGTERM, &term, nullptr);
    return g.run();
}
