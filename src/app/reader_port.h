#pragma once
// The port the main window's reader engine talks through: the simulated network (a demo run
// or a test's network), or the adapter the options name (USB or a serial port), and the check
// that the adapter's device can be opened, with what to do while it cannot.

#include <QString>

#include <functional>
#include <memory>

namespace fw {
class ReaderEngine;
}
namespace fw::onewire {
class PortProvider;
}
namespace fw::sim {
class SimNetwork;
}

namespace fw::app {

class ReaderPort {
public:
    // Both outlive the port.
    ReaderPort(ReaderEngine& engine, onewire::PortProvider& provider);

    // The simulated network as the engine's port: `network`, or with none the built-in demo
    // network with an empty reader (the simulated reader panel puts loggers on). Returns the
    // network in use.
    std::shared_ptr<sim::SimNetwork> useSimulated(std::shared_ptr<sim::SimNetwork> network);
    // The options' port (0 USB, its adapters searched; n the serial port n); `morePorts`, when
    // set, registers further ports once it is prepared.
    void useAdapter(int port, const std::function<void(onewire::PortProvider&)>& morePorts);
    // A run begun on a serial port has no USB driver yet: it is prepared for the USB search.
    void prepareUsbSearch();

    // Checks that the configured adapter's device can be opened: what to do when it cannot,
    // empty when it is ready (or no adapter is configured).
    QString checkAccess();
    // After the status line said `status`: what to add to "Reader not found." while the
    // adapter's device cannot be opened (empty: nothing); a reader found ends the hint.
    QString notFoundHint(const QString& status);

private:
    ReaderEngine& engine_;
    onewire::PortProvider& provider_;
    QString accessMessage_; // what to do while the adapter's device cannot be opened
};

} // namespace fw::app
