#pragma once
// RiSetupDialog: "Refrigeration Index Setup", the product type and starting point of the
// refrigeration index. Not modal; "Accept" stores both choices and closes.

#include <QDialog>
#include <functional>

class QButtonGroup;

namespace fw::app {

class RiSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit RiSetupDialog(QWidget* parent = nullptr);

    // Shows the choices and, on "Accept", hands the new ones to `accepted`.
    void showChoices(int productType, int startingPoint,
                     std::function<void(int productType, int startingPoint)> accepted);
    QButtonGroup* productType() const { return productType_; }
    QButtonGroup* startingPoint() const { return startingPoint_; }
    void accept() override;

private:
    QButtonGroup* productType_ = nullptr;
    QButtonGroup* startingPoint_ = nullptr;
    std::function<void(int, int)> accepted_;
};

} // namespace fw::app
