/*
 * Engine timers as QTimers, with the elapsed clock started at construction. An expiry while the
 * device runner is busy is not handled at once: it is passed to the runner's defer, and the
 * handler runs after that device call ends. Expiries in the meantime merge into that one deferred
 * call.
 */
#include "app/qt_engine_timers.h"

#include "app/device_io_runner.h"

#include <QThread>
#include <QTimer>

namespace fw::app {

namespace {

class QtEngineTimer : public EngineTimer {
public:
    explicit QtEngineTimer(DeviceIoRunner* io) : io_(io) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { expired(); });
    }
    void setInterval(int ms) override { timer_.setInterval(ms); }
    int interval() const override { return timer_.interval(); }
    // Starting only when inactive keeps a running timer's countdown instead of restarting it.
    void setEnabled(bool on) override {
        if (on && !timer_.isActive())
            timer_.start();
        else if (!on)
            timer_.stop();
    }
    bool enabled() const override { return timer_.isActive(); }
    void setHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    void expired() {
        if (!io_ || !io_->busy()) {
            if (handler_) handler_();
            return;
        }
        if (deferred_) return; // one expiry stands for all those missed meanwhile
        deferred_ = true;
        // alive_ belongs to this timer, so the weak copy expires once the timer is destroyed, and
        // the deferred call then returns untouched.
        io_->defer([this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.expired()) return;
            deferred_ = false;
            // Stopped meanwhile (the engine chose to wait no longer): nothing is due.
            if (timer_.isActive() && handler_) handler_();
        });
    }

    DeviceIoRunner* io_;
    QTimer timer_;
    std::function<void()> handler_;
    bool deferred_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace

QtEngineTimers::QtEngineTimers(DeviceIoRunner* io) : io_(io) {
    clock_.start();
}

uint32_t QtEngineTimers::tickMs() const {
    // Truncating to 32 bits makes the tick wrap after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(clock_.elapsed());
}

std::unique_ptr<EngineTimer> QtEngineTimers::makeTimer() {
    return std::make_unique<QtEngineTimer>(io_);
}

void QtEngineTimers::sleep(int ms) {
    // Zero or negative waits return at once.
    if (ms <= 0) return;
    if (io_)
        io_->sleep(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace fw::app
