// The USB adapter list read from the kernel's device folder (a made-up folder here).

#include "onewire/usb_presence.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fw::usb {
namespace {

using test::TempDir;
using test::writeFileText;

void device(const TempDir& tmp, const char* name, const char* vendor, const char* product,
            const char* bus, const char* address) {
    const auto dir = tmp.file(name);
    std::filesystem::create_directories(dir);
    if (vendor) writeFileText(dir / "idVendor", vendor);
    if (product) writeFileText(dir / "idProduct", product);
    if (bus) writeFileText(dir / "busnum", bus);
    if (address) writeFileText(dir / "devnum", address);
}

TEST(UsbPresence, ListsOnlyWellFormedAdaptersInBusOrder) {
    TempDir tmp;
    EXPECT_EQ(usbAdapterSignature(tmp.path()), "");
    EXPECT_EQ(usbAdapterSignature(tmp.file("missing")), "");

    device(tmp, "3-2", "04fa\n", "2490\n", "3\n", "7\n");
    device(tmp, "1-1.4", "04FA\n", "2490\n", "1\n", "12\n");
    device(tmp, "usb1", "1d6b\n", "0002\n", "1\n", "1\n");        // a root hub
    device(tmp, "1-1.4:1.0", nullptr, nullptr, nullptr, nullptr); // an interface
    device(tmp, "2-1", "04fa\n", "2490\n", "2\n", nullptr);       // address unreadable
    device(tmp, "2-2", "04fa\n", "2490\n", "x2\n", "3\n");        // malformed bus number
    device(tmp, "2-3", "04fa9\n", "2490\n", "2\n", "4\n");        // another vendor
    EXPECT_EQ(usbAdapterSignature(tmp.path()), "1:12;3:7");

    // Re-plugging gives the adapter a new address, so the answer changes.
    writeFileText(tmp.file("3-2") / "devnum", "8\n");
    EXPECT_EQ(usbAdapterSignature(tmp.path()), "1:12;3:8");
}

} // namespace
} // namespace fw::usb
