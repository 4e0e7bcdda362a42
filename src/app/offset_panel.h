#pragma once
// The Details view's "Adjust offset": the button, and the panel it opens with the offset to
// store in the logger, "Set" and "Cancel". The window says when the button may show and
// writes the offset when "Set" is pressed.

#include <QObject>

class QBoxLayout;
class QDoubleSpinBox;
class QPushButton;
class QWidget;

namespace fw::app {

class OffsetPanel : public QObject {
    Q_OBJECT
public:
    // Adds the button and the (hidden) panel as a row of `layout`; both are children of `tab`.
    OffsetPanel(QWidget* tab, QBoxLayout* layout);

    // The button shows when the offset may be stored and the panel is closed.
    void showButton(bool allowed);
    void closePanel();
    double value() const;

    QPushButton* button() const { return btnAdjustOffset_; }
    QWidget* panel() const { return panelOffset_; }
    QDoubleSpinBox* spin() const { return spinOffset_; }

signals:
    // "Set": store value() in the logger.
    void setRequested();
    // "Cancel": the panel is closed; the button may show again.
    void cancelled();

private:
    QPushButton* btnAdjustOffset_ = nullptr;
    QWidget* panelOffset_ = nullptr;
    QDoubleSpinBox* spinOffset_ = nullptr;
};

} // namespace fw::app
