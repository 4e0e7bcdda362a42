#include "app/action_panel.h"

#include "app/qt_strings.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace fw::app {

ActionPanel::ActionPanel(std::initializer_list<QAction*> actions, QWidget* parent)
    : QWidget(parent) {
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    for (QAction* action : actions) {
        auto* button = new QPushButton(this);
        button->setObjectName(action->objectName() + "Btn");
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setMinimumWidth(110);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] {
            button->setText(action->text());
            button->setEnabled(action->isEnabled());
        });
        top->addWidget(button);
    }
    top->addStretch(1);
    led_ = named(new QLabel(this), "Led");
    led_->setFixedSize(18, 18);
    top->addWidget(led_);
}

void ActionPanel::setLed(bool busy) {
    const char* colour = busy ? "#00ff00" : "#0000ff";
    led_->setStyleSheet(QString("background-color:%1; border:1px solid #202020; "
                                "border-radius:9px;")
                            .arg(colour));
    led_->setProperty("busy", busy);
}

} // namespace fw::app
