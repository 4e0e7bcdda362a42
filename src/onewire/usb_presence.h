#pragma once
// Which USB 1-Wire adapters (DS2490) are plugged in, as the kernel lists them under
// /sys/bus/usb/devices. Reading it opens no device, so it is cheap and safe to repeat every
// few seconds while an adapter is in use; comparing two answers tells that an adapter was
// plugged in or removed.

#include <filesystem>
#include <string>

namespace fw::usb {

inline constexpr const char* SysfsUsbDevices = "/sys/bus/usb/devices";

// "bus:address" of every DS2490 under `devicesDir`, sorted, joined by ';' ("1:5;3:2"). Empty
// when there is none or the folder cannot be read. Entries with unreadable or malformed
// attribute files are skipped.
std::string usbAdapterSignature(const std::filesystem::path& devicesDir = SysfsUsbDevices);

} // namespace fw::usb
