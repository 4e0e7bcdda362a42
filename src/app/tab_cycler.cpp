#include "app/tab_cycler.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <algorithm>

namespace fw::app {

TabCycler::TabCycler(QTabWidget* tabs, std::vector<QWidget*> passedOver)
    : QObject(tabs), tabs_(tabs), passedOver_(std::move(passedOver)) {
    tabs_->installEventFilter(this);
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
    if (watched == tabs_ && event->type() == QEvent::KeyPress) {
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
