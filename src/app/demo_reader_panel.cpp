#include "sim/sim_network.h"

#include "app/demo_reader_panel.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace fw::app {

DemoReaderPanel::DemoReaderPanel(std::shared_ptr<sim::SimNetwork> network, QWidget* parent)
    : QDockWidget("Simulated reader", parent), network_(std::move(network)) {
    setObjectName("DemoReaderPanel");
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    auto* note = new QLabel("Tick a virtual logger to put it on the reader; untick it to take "
                            "it off.",
                            body);
    note->setWordWrap(true);
    layout->addWidget(note);
    loggerList = new QListWidget(body);
    loggerList->setObjectName("LoggerList");
    loggerList->setFocusPolicy(Qt::StrongFocus); // reached with Tab; Space ticks the logger
    layout->addWidget(loggerList, 1);
    auto* offAll = new QPushButton("Take all off", body);
    offAll->setObjectName("BtnTakeAllOff");
    layout->addWidget(offAll);
    setWidget(body);
    connect(loggerList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!network_) return;
        network_->setOnBus(item->data(Qt::UserRole).toString().toStdString(),
                           item->checkState() == Qt::Checked);
    });
    connect(offAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < loggerList->count(); ++i)
            loggerList->item(i)->setCheckState(Qt::Unchecked);
    });
    refresh();
}

void DemoReaderPanel::refresh() {
    const QSignalBlocker block(loggerList);
    loggerList->clear();
    if (!network_) return;
    for (std::size_t i = 0; i < network_->loggerCount(); ++i) {
        const sim::SimLogger& logger = network_->loggerAt(i);
        const QString rom = QString::fromStdString(logger.registrationText());
        auto* item = new QListWidgetItem(
            QString::fromUtf8(sim::modelName(logger.model()).data(),
                              qsizetype(sim::modelName(logger.model()).size())) +
                "  " + rom,
            loggerList);
        item->setData(Qt::UserRole, rom);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(network_->isOnBus(rom.toStdString()) ? Qt::Checked : Qt::Unchecked);
    }
    // Wide enough for every logger's whole name beside its check box.
    const int scrollBar = loggerList->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    loggerList->setMinimumWidth(loggerList->sizeHintForColumn(0) + 2 * loggerList->frameWidth() +
                                scrollBar + 4);
}

bool DemoReaderPanel::setOnReader(const QString& registration, bool on) {
    for (int i = 0; i < loggerList->count(); ++i) {
        QListWidgetItem* item = loggerList->item(i);
        if (item->data(Qt::UserRole).toString() == registration) {
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return false;
}

} // namespace fw::app
