#pragma once
// The main window. For now a plain window titled with the product name; the controller with its
// tabs, reader engine and actions grows here.

#include <QMainWindow>

namespace fw::app {

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrm(const QString& productName, QWidget* parent = nullptr);

    // Product title from Global/ProductName.
    QString ProductName;
    // The user settings file was created in this run: offer the save-location choice once the
    // splash is gone.
    bool FirstRun = false;

signals:
    // The window has accepted its close: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace fw::app
