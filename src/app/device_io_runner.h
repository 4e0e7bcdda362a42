#pragma once
// DeviceIoRunner: the window's device thread. Every blocking call to an adapter (opening it,
// each link operation, closing it) and every wait of device work runs on one worker thread;
// the window's thread meanwhile serves its events in a local event loop, so timers, painting
// and the Cancel button go on while a page is read.
//
// The reader engine itself stays on the window's thread: it only hands its adapter calls
// over. What runs from the local loop must therefore not start other device work on the
// engine in the middle of a call; such work is deferred with defer() until no device call is
// in flight (busy()). The engine's timers (QtEngineTimers) do so by themselves; the window's
// actions that drive the engine ask busy() first.
//
// Limits: a modal dialog opened while a call is in flight holds the engine until it closes
// (the call's end is seen when the dialog's own loop has returned).

#include "onewire/offload_link.h"
#include "onewire/port_provider.h"

#include <QObject>
#include <QThread>
#include <deque>
#include <functional>

namespace fw::app {

class DeviceIoRunner : public QObject {
public:
    explicit DeviceIoRunner(QObject* parent = nullptr);
    ~DeviceIoRunner() override; // finishes the call in flight, then ends the thread

    // Runs `work` on the device thread and returns when it is done, serving the calling
    // thread's events meanwhile (just waiting when blocking() is set). Called on the device
    // thread itself, or once the thread has ended, it runs `work` in place.
    void run(const std::function<void()>& work);
    // Serves the window's pending events once (user input excepted), as during a device
    // call: device work asked for meanwhile is deferred until the caller is done.
    void serveEvents();
    // A wait of device work, on the device thread.
    void sleep(int ms);
    // The runner as the 1-Wire layer takes it (OffloadLink).
    onewire::IoRunner ioRunner();
    // Serial and USB adapters opened by `provider` from now on are opened, used and closed on
    // the device thread. The simulated network (no adapter, nothing blocks) stays in place.
    void attach(onewire::PortProvider& provider);

    // A device call is in flight: the window's thread is inside run().
    bool busy() const { return depth_ > 0; }
    // Runs `work` on the window's thread once no device call is in flight (at once when none
    // is), in the order deferred.
    void defer(std::function<void()> work);
    // While set, run() waits without serving events (closing the window: nothing may run on
    // a window that is going away).
    void setBlocking(bool on) { blocking_ = on; }
    bool blocking() const { return blocking_; }

private:
    void scheduleDeferred();
    void runDeferred();

    QThread thread_;
    QObject* worker_ = nullptr; // lives on thread_: the queued calls are delivered to it
    int depth_ = 0;
    bool blocking_ = false;
    bool deferredScheduled_ = false;
    std::deque<std::function<void()>> deferred_;
};

} // namespace fw::app
