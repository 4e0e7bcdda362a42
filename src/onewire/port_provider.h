#pragma once
// Which link a (port type, port number) pair opens.
//
// Port types: 5 serial adapter (DS2480B), 6 USB adapter (DS2490), 7 simulated network (ours).
// A port type is served by a driver (a function that opens port n of that type), and single
// ports can be registered directly (tests register simulated USB adapters at chosen
// numbers; the demo registers the simulated network at sim port 0). A registered port wins
// over the driver of its type. A type with no driver and no port behaves as "no adapter".
//
// A driver that exists but cannot work here (its system library is missing) reports the
// library's name; the 1-Wire layer turns that into its "Could not load ..." message.
//
// Every link opened counts what goes over its bus (MeteringLink) in the provider's bus clock.
// While the wire trace is on (tracing_link.h: log tag wire at level trace) every link opened
// is wrapped in a TracingLink, whatever its driver; while it is off links are handed over as
// their driver made them.

#include "onewire/bus_timing.h"
#include "onewire/link.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace fw::onewire {

inline constexpr int16_t PortTypeSerial = 5;
inline constexpr int16_t PortTypeUsb = 6;
inline constexpr int16_t PortTypeSim = 7;

struct OpenedPort {
    std::unique_ptr<Link> link;     // null: no adapter on that port
    std::string unavailableLibrary; // non-empty: the driver cannot be loaded (binding error)
    bool stoppedAnswering = false;  // the adapter is there but did not answer its opening
};

class PortProvider {
public:
    // portNum and the device path set for it (empty when none).
    using Driver = std::function<OpenedPort(int16_t portNum, const std::string& devicePath)>;
    using LinkFactory = std::function<std::unique_ptr<Link>()>;
    // Opens a port in place of open() itself: given the port type and the opening as open()
    // would do it, returns what it opened (the desktop program opens its adapters on its
    // device thread and wraps their links so they stay there).
    using Opener =
        std::function<OpenedPort(int16_t portType, const std::function<OpenedPort()>& open)>;

    void setDriver(int16_t portType, Driver driver);
    void addPort(int16_t portType, int16_t portNum, LinkFactory factory);
    void removePort(int16_t portType, int16_t portNum);

    // Device node behind a port (a serial adapter's tty). Defaults: serial port n is
    // /dev/ttyUSB(n-1) when present, else /dev/ttyS(n-1) (serialDevicePath); others have none.
    void setDevicePath(int16_t portType, int16_t portNum, std::string path);
    std::string devicePath(int16_t portType, int16_t portNum) const;

    // True when the type has a driver or at least one registered port.
    bool knowsType(int16_t portType) const;

    OpenedPort open(int16_t portType, int16_t portNum) const;
    // Null: open() opens in place.
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    // What went over the buses of the links opened so far: resets, time slots, bytes, time.
    const BusStats& busStats() const { return busClock_->stats(); }

private:
    OpenedPort openHere(int16_t portType, int16_t portNum) const;

    Opener opener_;
    std::shared_ptr<BusClock> busClock_ = std::make_shared<BusClock>();
    std::map<int16_t, Driver> drivers_;
    std::map<std::pair<int16_t, int16_t>, LinkFactory> ports_;
    std::map<std::pair<int16_t, int16_t>, std::string> paths_;
};

} // namespace fw::onewire
