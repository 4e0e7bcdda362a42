#pragma once
// DeviceChangeWatcher: tells the main window that 1-Wire adapters were plugged in or removed.
// Every couple of seconds it asks its scanner for a short answer describing the adapters
// present (by default the USB adapters the kernel lists) and calls back when the answer
// differs from the last one. Tests give their own scanner and call poll() themselves.

#include <QObject>

#include <functional>
#include <string>

class QTimer;

namespace fw::app {

class DeviceChangeWatcher : public QObject {
    Q_OBJECT
public:
    using Scanner = std::function<std::string()>;

    // An empty scanner reads the USB adapters from the kernel's device folder.
    DeviceChangeWatcher(Scanner scanner, std::function<void()> onChange, QObject* parent = nullptr);

    static constexpr int IntervalMs = 2000;

    // Takes the present answer as the starting point and scans every IntervalMs from then.
    void start();
    void stop();
    bool isActive() const;
    // One scan now; true (after the callback) when the answer changed.
    bool poll();
    const std::string& lastAnswer() const { return last_; }

private:
    Scanner scanner_;
    std::function<void()> onChange_;
    QTimer* timer_;
    std::string last_;
};

} // namespace fw::app
