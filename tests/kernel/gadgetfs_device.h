#pragma once
// The parts of a gadgetfs device program the rig's gadgets share: descriptors, the
// controller file (endpoint 0) and endpoint files. See the kernel's gadgetfs interface
// (linux/usb/gadgetfs.h): the controller file takes tag 0, the configuration and the device
// descriptor; an endpoint file takes tag 1 and its descriptor; a zero-length read on
// endpoint 0 acknowledges a request, an I/O in the wrong direction stalls it.

#include <linux/usb/ch9.h>
#include <linux/usb/gadgetfs.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fw::gadget {

inline void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x & 0xFF));
    v.push_back(uint8_t(x >> 8));
}

inline void endpoint(std::vector<uint8_t>& v, uint8_t address, uint8_t attributes, uint16_t size,
                     uint8_t interval) {
    v.insert(v.end(), {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, address, attributes});
    put16(v, size);
    v.push_back(interval);
}

// A full-speed device descriptor (vendor class, one configuration, no strings).
inline std::vector<uint8_t> deviceDescriptor(uint16_t vendor, uint16_t product, uint16_t release) {
    auto lo = [](uint16_t x) { return uint8_t(x & 0xFF); };
    auto hi = [](uint16_t x) { return uint8_t(x >> 8); };
    return {USB_DT_DEVICE_SIZE,
            USB_DT_DEVICE,
            0x10,
            0x01,
            0,
            0,
            0,
            8,
            lo(vendor),
            hi(vendor),
            lo(product),
            hi(product),
            lo(release),
            hi(release),
            0,
            0,
            0,
            1};
}

// Sets the configuration's total length (bytes 2 and 3) from its size.
inline void finishConfiguration(std::vector<uint8_t>& c) {
    c[2] = uint8_t(c.size() & 0xFF);
    c[3] = uint8_t(c.size() >> 8);
}

// Opens and configures endpoint file `name` of the gadgetfs folder; -1 on failure (said).
inline int openEndpoint(const std::string& dir, const char* name, uint8_t address,
                        uint8_t attributes, uint16_t size, uint8_t interval) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) {
        std::fprintf(stderr, "gadget: cannot open %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    std::vector<uint8_t> v = {1, 0, 0, 0};
    endpoint(v, address, attributes, size, interval);
    if (::write(fd, v.data(), v.size()) < 0) {
        std::fprintf(stderr, "gadget: cannot configure %s: %s\n", name, strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

// Endpoint 0 of the dummy controller.
class Controller {
public:
    // Opens the controller file and presents the device; false on failure (said).
    bool open(const std::string& dir, const std::vector<uint8_t>& configuration,
              const std::vector<uint8_t>& device) {
        const std::string path = dir + "/dummy_udc";
        fd_ = ::open(path.c_str(), O_RDWR);
        if (fd_ < 0) {
            std::fprintf(stderr, "gadget: cannot open %s: %s\n", path.c_str(), strerror(errno));
            return false;
        }
        std::vector<uint8_t> all = {0, 0, 0, 0};
        all.insert(all.end(), configuration.begin(), configuration.end());
        all.insert(all.end(), device.begin(), device.end());
        if (::write(fd_, all.data(), all.size()) < 0) {
            std::fprintf(stderr, "gadget: descriptors refused: %s\n", strerror(errno));
            return false;
        }
        return true;
    }
    // Hands every request the kernel leaves to the program to `setup`, for ever.
    void serve(const std::function<void(const usb_ctrlrequest&)>& setup) {
        for (;;) {
            std::array<usb_gadgetfs_event, 5> ev{};
            const ssize_t r = ::read(fd_, ev.data(), sizeof(ev));
            if (r < 0) {
                if (errno != EINTR && errno != EIDRM) {
                    std::fprintf(stderr, "gadget: ep0: %s\n", strerror(errno));
                    usleep(10000);
                }
                continue;
            }
            for (size_t i = 0; i < size_t(r) / sizeof(ev[0]); ++i)
                if (ev[i].type == GADGETFS_SETUP) setup(ev[i].u.setup);
        }
    }
    void ack() {
        char none = 0;
        if (::read(fd_, &none, 0) < 0 && errno != EIDRM)
            std::fprintf(stderr, "gadget: ack failed: %s\n", strerror(errno));
    }
    // The data stage of a request to the host.
    void reply(const void* data, size_t n) {
        if (::write(fd_, data, n) < 0 && errno != EIDRM)
            std::fprintf(stderr, "gadget: reply failed: %s\n", strerror(errno));
    }
    void stall(const usb_ctrlrequest& c) {
        char none = 0;
        if (c.bRequestType & USB_DIR_IN)
            (void)!::read(fd_, &none, 0);
        else
            (void)!::write(fd_, &none, 0);
    }

private:
    int fd_ = -1;
};

} // namespace fw::gadget
