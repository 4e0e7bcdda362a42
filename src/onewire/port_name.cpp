/*
 * Turns a port name into a PortSpec and back. parsePortName trims the name and tries the forms in
 * a fixed order: usb, usb:N, sim or sim:FILE, a path starting with '/', then a number with an
 * optional "com" prefix. Keywords match case-insensitively, while a file or path keeps the case it
 * was given in. portName writes the canonical form back.
 */
#include "onewire/port_name.h"

#include <cctype>
#include <charconv>

namespace fw::onewire {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only a whole string of at most five characters counts, so "12a" or "" give nullopt, and the
// length cap keeps the value within int. from_chars accepts a leading '-', so callers check the
// range themselves.
std::optional<int> number(std::string_view s) {
    if (s.empty() || s.size() > 5) return std::nullopt;
    int value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// Writes the message only when the caller passed somewhere to put it, and always yields nullopt.
std::optional<PortSpec> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

} // namespace

std::optional<PortSpec> parsePortName(std::string_view name, std::string* error) {
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
        name.remove_prefix(1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.remove_suffix(1);
    // The error messages quote the trimmed name as given, not its lower-case form.
    std::string quoted(1, '"');
    quoted.append(name).push_back('"');
    if (name.empty()) return fail(error, "No port given");

    PortSpec spec;
    const std::string low = lower(name);
    if (low == "usb") {
        spec.kind = PortKind::Usb;
        spec.portType = PortTypeUsb;
        spec.portNum = 0;
        spec.scanUsb = true;
        return spec;
    }
    if (low.rfind("usb:", 0) == 0) {
        auto n = number(std::string_view(low).substr(4));
        if (!n || *n < 0 || *n > 15)
            return fail(error, "USB port number must be 0 to 15: " + quoted);
        spec.kind = PortKind::Usb;
        spec.portType = PortTypeUsb;
        spec.portNum = static_cast<int16_t>(*n);
        return spec;
    }
    if (low == "sim" || low.rfind("sim:", 0) == 0) {
        spec.kind = PortKind::Sim;
        spec.portType = PortTypeSim;
        spec.portNum = 0;
        // "sim" is exactly three characters, so a longer name here began with "sim:", and the rest
        // of the original name is the file.
        if (low.size() > 3) {
            spec.simFile = std::string(name.substr(4));
            if (spec.simFile.empty()) return fail(error, "No network file after \"sim:\"");
        }
        return spec;
    }
    if (name.front() == '/') {
        if (name.find('\0') != std::string_view::npos)
            return fail(error, "Not a device path: " + quoted);
        spec.kind = PortKind::Serial;
        spec.portType = PortTypeSerial;
        spec.portNum = 1;
        spec.devicePath = std::string(name);
        return spec;
    }
    std::string_view digits = name;
    // The prefix test is case-insensitive: "COM3" and "com3" both leave digits "3", while "com"
    // alone leaves nothing and falls through to the unknown-port message.
    if (low.rfind("com", 0) == 0) digits.remove_prefix(3);
    if (auto n = number(digits)) {
        if (*n < 1 || *n > 255)
            return fail(error, "Serial port number must be 1 to 255: " + quoted);
        spec.kind = PortKind::Serial;
        spec.portType = PortTypeSerial;
        spec.portNum = static_cast<int16_t>(*n);
        return spec;
    }
    return fail(error,
                "Unknown port " + quoted +
                    " (use usb, usb:N, a serial port number, a device path, sim or sim:FILE)");
}

std::string portName(const PortSpec& spec) {
    switch (spec.kind) {
    case PortKind::Usb:
        return spec.scanUsb ? std::string("usb")
                            : std::string("usb:").append(std::to_string(spec.portNum));
    case PortKind::Sim:
        return spec.simFile.empty() ? std::string("sim") : std::string("sim:").append(spec.simFile);
    case PortKind::Serial:
        // A serial spec with a device path prints as that path; otherwise it prints as its number,
        // so port 3 gives "3".
        return spec.devicePath.empty() ? std::to_string(spec.portNum) : spec.devicePath;
    }
    return {};
}

} // namespace fw::onewire
