#pragma once
// The simulated reader of a demo run: the virtual loggers of the simulated network, each with
// a check box saying whether it sits on the reader. Ticking puts the logger on the reader,
// unticking takes it off.

#include <QDockWidget>
#include <memory>

class QListWidget;

namespace fw::sim {
class SimNetwork;
}

namespace fw::app {

class DemoReaderPanel : public QDockWidget {
    Q_OBJECT
public:
    DemoReaderPanel(std::shared_ptr<sim::SimNetwork> network, QWidget* parent = nullptr);

    // Puts the logger on the reader (or takes it off); false when there is no such logger.
    bool setOnReader(const QString& registration, bool on);
    // Shows the network's loggers again.
    void refresh();

    QListWidget* loggerList = nullptr;

private:
    std::shared_ptr<sim::SimNetwork> network_;
};

} // namespace fw::app
