#pragma once
// The reader engine's timers on the window's event loop.

#include "reader/engine_timer.h"

#include <QElapsedTimer>

namespace fw::app {

class QtEngineTimers : public EngineTimers {
public:
    QtEngineTimers();
    uint32_t tickMs() const override;
    std::unique_ptr<EngineTimer> makeTimer() override;
    void sleep(int ms) override;

private:
    QElapsedTimer clock_;
};

} // namespace fw::app
