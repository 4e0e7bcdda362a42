#pragma once
// The main window's top row: a button for each main action, whose caption and state follow
// the action, and the LED that shows whether the reader is busy.

#include <QWidget>

#include <initializer_list>

class QAction;
class QLabel;

namespace fw::app {

class ActionPanel : public QWidget {
    Q_OBJECT
public:
    // A button named after each action ("<action name>Btn"), then the LED (named "Led").
    ActionPanel(std::initializer_list<QAction*> actions, QWidget* parent);

    // Green while the reader is busy, blue otherwise (property "busy").
    void setLed(bool busy);
    QLabel* led() const { return led_; }

private:
    QLabel* led_ = nullptr;
};

} // namespace fw::app
