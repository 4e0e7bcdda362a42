/*
 * Keeps the registry that maps a port type and number to a link: drivers per type, factories per
 * port and device paths per port. open hands the work to the optional opener hook, which receives
 * a callback that does the actual lookup. openHere prefers a port's own factory over its type's
 * driver, logs the outcome, and wraps any link it gets in metering and then tracing.
 */
#include "onewire/port_provider.h"

#include "onewire/metering_link.h"
#include "onewire/serial_port.h"
#include "onewire/tracing_link.h"

#include "core/log.h"

namespace fw::onewire {

// An empty driver removes the type's entry instead of storing it; addPort below treats an empty
// factory the same way.
void PortProvider::setDriver(int16_t portType, Driver driver) {
    if (driver)
        drivers_[portType] = std::move(driver);
    else
        drivers_.erase(portType);
}

void PortProvider::addPort(int16_t portType, int16_t portNum, LinkFactory factory) {
    if (factory)
        ports_[{portType, portNum}] = std::move(factory);
    else
        ports_.erase({portType, portNum});
}

void PortProvider::removePort(int16_t portType, int16_t portNum) {
    ports_.erase({portType, portNum});
}

void PortProvider::setDevicePath(int16_t portType, int16_t portNum, std::string path) {
    paths_[{portType, portNum}] = std::move(path);
}

// A path set by setDevicePath wins. Without one, a serial port numbered 1 or more gets the default
// node, and every other port gets an empty path.
std::string PortProvider::devicePath(int16_t portType, int16_t portNum) const {
    if (auto it = paths_.find({portType, portNum}); it != paths_.end()) return it->second;
    if (portType == PortTypeSerial && portNum >= 1)
        return serial::serialDevicePath(portNum); // /dev/ttyUSB(n-1), else /dev/ttyS(n-1)
    return {};
}

// A type counts as known when it has a driver, or when any single port of that type is registered.
bool PortProvider::knowsType(int16_t portType) const {
    if (drivers_.count(portType)) return true;
    for (const auto& [key, factory] : ports_)
        if (key.first == portType) return true;
    return false;
}

OpenedPort PortProvider::open(int16_t portType, int16_t portNum) const {
    if (opener_) return opener_(portType, [&] { return openHere(portType, portNum); });
    return openHere(portType, portNum);
}

OpenedPort PortProvider::openHere(int16_t portType, int16_t portNum) const {
    OpenedPort opened;
    if (auto it = ports_.find({portType, portNum}); it != ports_.end())
        opened.link = it->second();
    else if (auto driver = drivers_.find(portType); driver != drivers_.end())
        opened = driver->second(portNum, devicePath(portType, portNum));
    if (log::enabled(log::Tag::OneWire, log::Level::Verbose))
        log::writef(log::Tag::OneWire, log::Level::Verbose, "port %d/%d %s", portType, portNum,
                    opened.link                          ? "opened"
                    : !opened.unavailableLibrary.empty() ? "driver not loaded"
                                                         : "has no adapter");
    // The metering wrapper goes on first, so the tracing wrapper, when tracing is on, sits
    // outermost around it.
    if (opened.link)
        opened.link = std::make_unique<MeteringLink>(std::move(opened.link), busClock_);
    if (opened.link && wireTraceOn())
        opened.link = std::make_unique<TracingLink>(std::move(opened.link));
    return opened;
}

} // namespace fw::onewire
