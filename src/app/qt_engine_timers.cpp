#include "app/qt_engine_timers.h"

#include <QThread>
#include <QTimer>

namespace fw::app {

namespace {

class QtEngineTimer : public EngineTimer {
public:
    QtEngineTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (handler_) handler_();
        });
    }
    void setInterval(int ms) override { timer_.setInterval(ms); }
    int interval() const override { return timer_.interval(); }
    void setEnabled(bool on) override {
        if (on && !timer_.isActive())
            timer_.start();
        else if (!on)
            timer_.stop();
    }
    bool enabled() const override { return timer_.isActive(); }
    void setHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    QTimer timer_;
    std::function<void()> handler_;
};

} // namespace

QtEngineTimers::QtEngineTimers() {
    clock_.start();
}

uint32_t QtEngineTimers::tickMs() const {
    return static_cast<uint32_t>(clock_.elapsed());
}

std::unique_ptr<EngineTimer> QtEngineTimers::makeTimer() {
    return std::make_unique<QtEngineTimer>();
}

void QtEngineTimers::sleep(int ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace fw::app
