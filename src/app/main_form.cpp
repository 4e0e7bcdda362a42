#include "app/main_form.h"

#include <QCloseEvent>
#include <QLabel>

namespace fw::app {

TMainFrm::TMainFrm(const QString& productName, QWidget* parent)
    : QMainWindow(parent), ProductName(productName) {
    setObjectName("MainFrm");
    setWindowTitle(ProductName);
    auto* home = new QLabel(ProductName, this);
    home->setAlignment(Qt::AlignCenter);
    setCentralWidget(home);
    resize(900, 600);
}

void TMainFrm::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

} // namespace fw::app
