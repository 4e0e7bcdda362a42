/*
 * Lists the DS2490 adapters present by reading sysfs attribute files under a USB devices folder,
 * without libusb and without opening any device. For each device directory, idVendor and idProduct
 * are read as hex and matched, and busnum and devnum are read as decimal. The resulting pairs are
 * sorted and joined into one string, so two scans can be compared as plain strings.
 */
#include "onewire/usb_presence.h"

#include "onewire/usb_transport.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace fw::usb {

namespace {

// An attribute file's value: the first line of at most 16 characters, no blanks around it.
std::optional<std::string> readAttribute(const std::filesystem::path& file) {
    // Reads at most 16 bytes, so a longer first line is cut there; a missing or unreadable file
    // gives no value.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    char buf[17] = {};
    in.read(buf, sizeof buf - 1);
    std::string_view text(buf, static_cast<size_t>(in.gcount()));
    text = text.substr(0, text.find('\n'));
    // Only trailing blanks go, and a leading blank later makes number() fail.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

// The whole text must parse in the given base: "1d" in base 16 gives 29, while "0x1d" stops at the
// x and gives none.
std::optional<unsigned> number(const std::optional<std::string>& text, int base) {
    if (!text) return std::nullopt;
    unsigned value = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value, base);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

} // namespace

std::string usbAdapterSignature(const std::filesystem::path& devicesDir) {
    std::error_code ec;
    // A folder that cannot be opened gives an empty signature; an error while iterating ends the
    // scan with what was found so far.
    std::filesystem::directory_iterator it(devicesDir, ec);
    if (ec) return {};
    std::vector<std::pair<unsigned, unsigned>> found;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        // Interfaces ("1-1:1.0") are no devices.
        const std::filesystem::path dir = it->path();
        if (dir.filename().string().find(':') != std::string::npos) continue;
        const auto vendor = number(readAttribute(dir / "idVendor"), 16);
        if (!vendor || *vendor != Ds2490Vendor) continue;
        const auto product = number(readAttribute(dir / "idProduct"), 16);
        if (!product || *product != Ds2490Product) continue;
        const auto bus = number(readAttribute(dir / "busnum"), 10);
        const auto address = number(readAttribute(dir / "devnum"), 10);
        if (!bus || !address) continue;
        found.emplace_back(*bus, *address);
        // Checked after adding, so the scan stops once 65 entries are collected.
        if (found.size() > 64) break; // more than any machine has; the answer stays small
    }
    // Sorting numerically by bus, then address, makes the string independent of directory order:
    // 3:2 and 1:5 give "1:5;3:2".
    std::sort(found.begin(), found.end());
    std::string signature;
    for (const auto& [bus, address] : found) {
        if (!signature.empty()) signature += ';';
        signature += std::to_string(bus) + ':' + std::to_string(address);
    }
    return signature;
}

} // namespace fw::usb
