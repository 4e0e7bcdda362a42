#include "app/device_change_watcher.h"

#include "onewire/usb_presence.h"

#include <QTimer>

namespace fw::app {

DeviceChangeWatcher::DeviceChangeWatcher(Scanner scanner, std::function<void()> onChange,
                                         QObject* parent)
    : QObject(parent), scanner_(std::move(scanner)), onChange_(std::move(onChange)),
      timer_(new QTimer(this)) {
    setObjectName("DeviceChangeWatcher");
    if (!scanner_) scanner_ = [] { return usb::usbAdapterSignature(); };
    timer_->setInterval(IntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { poll(); });
}

void DeviceChangeWatcher::start() {
    last_ = scanner_();
    timer_->start();
}

void DeviceChangeWatcher::stop() {
    timer_->stop();
}

bool DeviceChangeWatcher::isActive() const {
    return timer_->isActive();
}

bool DeviceChangeWatcher::poll() {
    std::string now = scanner_();
    if (now == last_) return false;
    last_ = std::move(now);
    if (onChange_) onChange_();
    return true;
}

} // namespace fw::app
