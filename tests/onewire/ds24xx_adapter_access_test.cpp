// The start-up access check of the configured adapter's device.

#include "onewire/adapter_access.h"
#include "onewire/port_provider.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace fw::onewire {
namespace {

TEST(AdapterAccess, SerialDeviceNodesAreCheckedAndExplained) {
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);

    const auto ready = checkAdapterAccess(PortTypeSerial, 1, name);
    EXPECT_EQ(ready.access, AdapterAccess::Ready);
    EXPECT_NE(ready.message.find(name), std::string::npos);

    const auto missing = checkAdapterAccess(PortTypeSerial, 1, "/dev/frostwick-no-such-tty");
    EXPECT_EQ(missing.access, AdapterAccess::NotFound);
    EXPECT_NE(missing.message.find("/dev/frostwick-no-such-tty"), std::string::npos);

    // A file that is no terminal.
    char file[] = "/tmp/fw-not-a-tty-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(checkAdapterAccess(PortTypeSerial, 1, file).access, AdapterAccess::Unavailable);

    // Denied access names the udev rule (root opens everything, so only as a user).
    if (geteuid() != 0) {
        fchmod(fd, 0);
        const auto denied = checkAdapterAccess(PortTypeSerial, 1, file);
        EXPECT_EQ(denied.access, AdapterAccess::AccessDenied);
        EXPECT_NE(denied.message.find("udev"), std::string::npos);
    }
    close(fd);
    unlink(file);
    close(master);
    close(slave);

    EXPECT_EQ(checkAdapterAccess(PortTypeSim, 0).access, AdapterAccess::Ready);
    // No USB adapter at index 15 on a test machine: never "ready", always a sentence.
    const auto usb = checkAdapterAccess(PortTypeUsb, 15);
    EXPECT_NE(usb.access, AdapterAccess::Ready);
    EXPECT_FALSE(usb.message.empty());
}

} // namespace
} // namespace fw::onewire
