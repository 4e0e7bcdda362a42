#pragma once
// The main window's top row: a button for each main action, whose caption and state follow
// the action, and the LED that shows whether the reader is busy. The captions are states
// ("No device", "Saved file", "Not running", "Remove device to load"...), so each button's
// tooltip says what its action does and what the caption it shows now means; the LED's says
// what its colours mean and which one it shows.

#include <QWidget>

#include <initializer_list>

class QAction;
class QLabel;
class QPushButton;

namespace fw::app {

class ActionPanel : public QWidget {
    Q_OBJECT
public:
    // A button named after each action ("<action name>Btn"), then the LED (named "Led").
    ActionPanel(std::initializer_list<QAction*> actions, QWidget* parent);

    // Green while the reader is busy, blue otherwise (property "busy").
    void setLed(bool busy);
    QLabel* led() const { return led_; }

    // The tooltip of `action`'s button: what the action (by its object name) does, then what
    // its caption means when the caption is a state, or that it cannot be used now.
    static QString buttonTip(const QAction& action);

private:
    QLabel* led_ = nullptr;
};

} // namespace fw::app
