#include "app/tab_cycler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <algorithm>

namespace fw::app {

TabCycler::TabCycler(QTabWidget* tabs, std::vector<QWidget*> passedOver)
    : QObject(tabs), tabs_(tabs), passedOver_(std::move(passedOver)) {
    // The key reaches the control with the focus first, and a table takes Ctrl+Tab for its
    // own cell cursor: the whole program's keys are looked at before any control sees them.
    qApp->installEventFilter(this);
}

bool TabCycler::cyclesFor(const QObject* watched) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget || widget->window() != tabs_->window()) return false;
    // A control in the same window, on none of its other tab widgets (a tab widget inside a
    // page keeps its own Ctrl+Tab).
    for (const QWidget* w = widget; w && w != tabs_; w = w->parentWidget())
        if (qobject_cast<const QTabWidget*>(w)) return false;
    return true;
}

bool TabCycler::stopsAt(int index) const {
    return tabs_->isTabVisible(index) && tabs_->isTabEnabled(index) &&
           std::find(passedOver_.begin(), passedOver_.end(), tabs_->widget(index)) ==
               passedOver_.end();
}

void TabCycler::cycle(int step) {
    const int n = tabs_->count();
    for (int i = 1; i < n; ++i) {
        const int index = ((tabs_->currentIndex() + step * i) % n + n) % n;
        if (stopsAt(index)) {
            tabs_->setCurrentIndex(index);
            return;
        }
    }
}

bool TabCycler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && cyclesFor(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_Tab) {
                cycle(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
                return true;
            }
            if (key->key() == Qt::Key_Backtab) {
                cycle(-1);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace fw::app
