#pragma once
// The reader engine's timers on the window's event loop. With a device thread, the engine's
// waits run there and a timer that expires while a device call is in flight (the window's
// thread serving its events inside DeviceIoRunner::run) fires once that call is over, so
// the engine is never entered in the middle of its own device work.

#include "reader/engine_timer.h"

#include <QElapsedTimer>

namespace fw::app {

class DeviceIoRunner;

class QtEngineTimers : public EngineTimers {
public:
    // io: the device thread (may be null: waits block the calling thread).
    explicit QtEngineTimers(DeviceIoRunner* io = nullptr);
    uint32_t tickMs() const override;
    std::unique_ptr<EngineTimer> makeTimer() override;
    void sleep(int ms) override;

private:
    QElapsedTimer clock_;
    DeviceIoRunner* io_;
};

} // namespace fw::app
