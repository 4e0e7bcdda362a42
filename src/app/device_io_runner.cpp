#include "app/device_io_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <future>
#include <memory>

namespace fw::app {

DeviceIoRunner::DeviceIoRunner(QObject* parent) : QObject(parent) {
    thread_.setObjectName("DeviceIo");
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

DeviceIoRunner::~DeviceIoRunner() {
    thread_.quit();
    thread_.wait();
}

void DeviceIoRunner::run(const std::function<void()>& work) {
    if (QThread::currentThread() == &thread_ || !thread_.isRunning()) {
        work();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    QEventLoop loop;
    QEventLoop* wake = blocking_ ? nullptr : &loop;
    QMetaObject::invokeMethod(
        worker_,
        [&work, &done, wake] {
            work();
            // Queued before the promise is kept: the loop outlives the wake-up.
            if (wake)
                QMetaObject::invokeMethod(
                    wake, [wake] { wake->quit(); }, Qt::QueuedConnection);
            done.set_value();
        },
        Qt::QueuedConnection);
    if (wake) {
        ++depth_;
        loop.exec();
        --depth_;
    }
    // Also covers a loop ended early by the application quitting.
    finished.wait();
    if (depth_ == 0) scheduleDeferred();
}

void DeviceIoRunner::serveEvents() {
    if (blocking_) return;
    ++depth_;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    --depth_;
    if (depth_ == 0) scheduleDeferred();
}

void DeviceIoRunner::sleep(int ms) {
    if (ms <= 0) return;
    run([ms] { QThread::msleep(static_cast<unsigned long>(ms)); });
}

onewire::IoRunner DeviceIoRunner::ioRunner() {
    return [this](const std::function<void()>& work) { run(work); };
}

void DeviceIoRunner::attach(onewire::PortProvider& provider) {
    provider.setOpener([this](int16_t portType, const std::function<onewire::OpenedPort()>& open) {
        if (portType != onewire::PortTypeSerial && portType != onewire::PortTypeUsb) return open();
        onewire::OpenedPort opened;
        run([&] { opened = open(); });
        if (opened.link)
            opened.link =
                std::make_unique<onewire::OffloadLink>(std::move(opened.link), ioRunner());
        return opened;
    });
}

void DeviceIoRunner::defer(std::function<void()> work) {
    if (!busy()) {
        work();
        return;
    }
    deferred_.push_back(std::move(work));
}

void DeviceIoRunner::scheduleDeferred() {
    if (deferred_.empty() || deferredScheduled_) return;
    deferredScheduled_ = true;
    // From the event loop: the device work that just made its call may go on with its next
    // one first (then this waits for the end of that one).
    QTimer::singleShot(0, this, [this] { runDeferred(); });
}

void DeviceIoRunner::runDeferred() {
    deferredScheduled_ = false;
    while (!busy() && !deferred_.empty()) {
        std::function<void()> work = std::move(deferred_.front());
        deferred_.pop_front();
        work();
    }
}

} // namespace fw::app
