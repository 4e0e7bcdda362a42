// The start-up access check of the configured adapter's device.

#include "onewire/adapter_access.h"
#include "onewire/port_provider.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

TEST(AdapterAccess, TheAdapterListSaysWhoMayOpenWhatAndWhatToDo) {
    using Kind = AdapterNode::Kind;
    EXPECT_NE(adapterReport({}).find("No USB 1-Wire adapter"), std::string::npos);

    const std::string allowed =
        adapterReport({{Kind::Usb, "/dev/bus/usb/001/004", "04fa:2490", 0, true},
                       {Kind::Serial, "/dev/ttyUSB0", "0403:6001", -1, true}});
    EXPECT_EQ(allowed,
              "USB 1-Wire adapter, port 0: /dev/bus/usb/001/004 (USB 04fa:2490) - you "
              "may open it\nSerial port: /dev/ttyUSB0 (USB 0403:6001) - you may open it\n");

    const std::string denied = adapterReport({{Kind::Serial, "/dev/ttyS0", "", -1, false}});
    EXPECT_NE(denied.find("/dev/ttyS0 - you may not open it"), std::string::npos);
    EXPECT_NE(denied.find("install-udev-rule.sh"), std::string::npos);
    EXPECT_NE(denied.find("dialout"), std::string::npos);

    // Whatever this machine has, every node listed exists.
    for (const AdapterNode& n : listAdapterNodes())
        EXPECT_EQ(access(n.node.c_str(), F_OK), 0) << n.node;
}

// The check reads permissions only: it never opens the node, so an adapter another program
// holds is left alone (opening a serial port changes its modem lines; claiming a USB
// adapter makes the kernel re-probe and reset it).
TEST(AdapterAccess, TheCheckOpensNothing) {
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, name, IN_OPEN), 0);

    EXPECT_EQ(checkAdapterAccess(PortTypeSerial, 1, name).access, AdapterAccess::Ready);
    alignas(inotify_event) char events[512];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the device node was opened";

    const int probe = open(name, O_RDWR | O_NOCTTY); // the watch does see an open
    EXPECT_GT(read(watch, events, sizeof events), 0);
    close(probe);
    close(watch);
    close(master);
    close(slave);
}

// A user without the rights (run as "nobody" in a child process, since root may open
// anything) is told about the udev rule and the dialout group.
TEST(AdapterAccess, ADeniedNodeNamesTheRuleAndTheGroup) {
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ASSERT_EQ(chmod(name, 0600), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(name, 0, 0), 0);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0))
            _exit(3);
        const auto r = checkAdapterAccess(PortTypeSerial, 1, name);
        const bool ok = r.access == AdapterAccess::AccessDenied &&
                        r.message.find("udev") != std::string::npos &&
                        r.message.find("dialout") != std::string::npos;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop to an unprivileged user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(master);
    close(slave);
}

} // namespace
} // namespace fw::onewire
