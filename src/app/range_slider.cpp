#include "app/range_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

namespace fw::app {

namespace {
constexpr int kThumbWidth = 12;
constexpr int kMargin = kThumbWidth / 2 + 1;
} // namespace

RangeSlider::RangeSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateAccessibleText();
}

void RangeSlider::setRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    const int oldLeft = left_;
    const int oldRight = right_;
    left_ = std::clamp(left_, min_, max_);
    right_ = std::clamp(right_, left_, max_);
    if (oldLeft != left_ || oldRight != right_) emit rangeChanged(left_, right_);
    updateAccessibleText();
    update();
}

void RangeSlider::setLeft(int value) {
    value = std::clamp(value, min_, right_);
    if (value == left_) return;
    left_ = value;
    updateAccessibleText();
    update();
    emit rangeChanged(left_, right_);
}

void RangeSlider::setRight(int value) {
    value = std::clamp(value, left_, max_);
    if (value == right_) return;
    right_ = value;
    updateAccessibleText();
    update();
    emit rangeChanged(left_, right_);
}

void RangeSlider::setActiveThumb(int thumb) {
    active_ = thumb == 0 ? 0 : 1;
    updateAccessibleText();
    update();
}

QSize RangeSlider::sizeHint() const {
    return {200, fontMetrics().height() + 12};
}

QSize RangeSlider::minimumSizeHint() const {
    return {4 * kThumbWidth, fontMetrics().height() + 12};
}

int RangeSlider::xOf(int value) const {
    const int span = std::max(1, width() - 2 * kMargin);
    if (max_ == min_) return kMargin;
    return kMargin + static_cast<int>(static_cast<long long>(value - min_) * span / (max_ - min_));
}

int RangeSlider::valueAt(int x) const {
    const int span = std::max(1, width() - 2 * kMargin);
    const long long offset = std::clamp(x - kMargin, 0, span);
    return min_ + static_cast<int>((offset * (max_ - min_) + span / 2) / span);
}

void RangeSlider::moveActive(int value) {
    if (active_ == 0)
        setLeft(value);
    else
        setRight(value);
}

void RangeSlider::updateAccessibleText() {
    setAccessibleDescription(QString("%1 to %2").arg(left_).arg(right_));
}

void RangeSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const int mid = height() / 2;
    const QRect track(kMargin, mid - 2, width() - 2 * kMargin, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.color(QPalette::Mid));
    p.drawRoundedRect(track, 2, 2);
    p.setBrush(pal.color(isEnabled() ? QPalette::Highlight : QPalette::Dark));
    p.drawRect(QRect(QPoint(xOf(left_), mid - 2), QPoint(xOf(right_), mid + 1)));
    for (int thumb = 0; thumb < 2; ++thumb) {
        const int x = xOf(thumb == 0 ? left_ : right_);
        const QRect r(x - kThumbWidth / 2, 3, kThumbWidth, height() - 6);
        p.setBrush(pal.color(QPalette::Button));
        const bool focused = hasFocus() && thumb == active_;
        p.setPen(
            QPen(pal.color(focused ? QPalette::Highlight : QPalette::Shadow), focused ? 2 : 1));
        p.drawRoundedRect(r, 3, 3);
    }
}

void RangeSlider::keyPressEvent(QKeyEvent* event) {
    const int current = active_ == 0 ? left_ : right_;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        moveActive(current - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        moveActive(current + 1);
        break;
    case Qt::Key_PageDown:
        moveActive(current - page_);
        break;
    case Qt::Key_PageUp:
        moveActive(current + page_);
        break;
    case Qt::Key_Home:
        moveActive(min_);
        break;
    case Qt::Key_End:
        moveActive(max_);
        break;
    case Qt::Key_Space:
        setActiveThumb(1 - active_);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void RangeSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int x = static_cast<int>(event->position().x());
    const int dl = std::abs(x - xOf(left_));
    const int dr = std::abs(x - xOf(right_));
    // Equal distance (thumbs on top of each other): take the one that has room that way.
    if (dl != dr)
        setActiveThumb(dl < dr ? 0 : 1);
    else
        setActiveThumb(x < xOf(left_) ? 0 : 1);
    dragging_ = true;
    moveActive(valueAt(x));
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) moveActive(valueAt(static_cast<int>(event->position().x())));
}

void RangeSlider::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

} // namespace fw::app
