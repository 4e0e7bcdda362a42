#include "app/quit_when_shown.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace fw::app {

namespace {

class QuitAfterPaint : public QObject {
public:
    explicit QuitAfterPaint(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == window_ && event->type() == QEvent::Paint && !quitting_ &&
            window_->windowHandle() && window_->windowHandle()->isExposed()) {
            quitting_ = true;
            // After this paint and whatever it posted.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
    QWidget* window_;
    bool quitting_ = false;
};

} // namespace

bool quitWhenShownRequested() {
    return !qEnvironmentVariableIsEmpty("FW_QUIT_WHEN_SHOWN");
}

void quitWhenShown(QWidget* window) {
    if (window) new QuitAfterPaint(window);
}

} // namespace fw::app
