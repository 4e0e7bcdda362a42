/*
 * A vertical two-thumb slider over codes 0..255, with 255 at the top and EndOffset pixels of
 * margin at each end. setLimits is the one place the limits change: it clamps them, orders them
 * and emits limitsChanged. A left press within 5 px of a thumb starts dragging it, and
 * mouseMoveEvent then moves only that thumb. A press elsewhere goes through clickTrack, where the
 * rules in graph_rules pick the code and the thumb. Releasing the button ends any drag.
 */
#include "app/limit_slider.h"

#include "analysis/graph_rules.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace fw::app {

LimitSlider::LimitSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void LimitSlider::setLimits(int low, int high) {
    low = std::clamp(low, 0, 255);
    high = std::clamp(high, 0, 255);
    // Reversed input is reordered rather than rejected: setLimits(200, 100) stores low 100 and
    // high 200.
    if (low > high) std::swap(low, high);
    // An unchanged pair causes no repaint and no limitsChanged.
    if (low == low_ && high == high_) return;
    low_ = low;
    high_ = high;
    update();
    emit limitsChanged(low_, high_);
}

int LimitSlider::yOf(int code) const {
    // With height 200 the track is 180 px long, so code 255 maps to y 10, code 0 to y 190, and
    // code 128 to 10 + 127*180/255 = 99. The division truncates. When the widget is shorter than
    // 20 px, the max() keeps the divisor at 1.
    return EndOffset + (255 - code) * std::max(trackLength(), 1) / 255;
}

int LimitSlider::codeAt(int y) const {
    const int length = std::max(trackLength(), 1);
    // This inverts yOf, but truncation makes the round trip inexact: y 99 on a 180 px track gives
    // 255 - 89*255/180 = 129. Rows above or below the track clamp to 255 or 0.
    return std::clamp(255 - (y - EndOffset) * 255 / length, 0, 255);
}

void LimitSlider::clickTrack(int y) {
    if (!isEnabled()) return;
    // A SliderThumb::None result leaves both limits unchanged.
    const int code = sliderClickCode(y, trackLength());
    switch (sliderClickThumb(code, low_, high_)) {
    case SliderThumb::Low:
        setLimits(code, high_);
        break;
    case SliderThumb::High:
        setLimits(low_, code);
        break;
    case SliderThumb::None:
        break;
    }
}

void LimitSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cx = width() / 2;
    p.setPen(QPen(palette().color(QPalette::Mid), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(cx, EndOffset, cx, height() - EndOffset);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(cx, yOf(high_), cx, yOf(low_));
    auto thumb = [&](int code, const QColor& colour) {
        const int y = yOf(code);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(2, y - 4, width() - 4, 8), 2, 2);
    };
    thumb(low_, QColor(0x00, 0x00, 0xFF));
    thumb(high_, QColor(0xFF, 0x00, 0x00));
}

void LimitSlider::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || event->button() != Qt::LeftButton) return;
    const int y = event->position().toPoint().y();
    const int toLow = std::abs(y - yOf(low_)), toHigh = std::abs(y - yOf(high_));
    if (std::min(toLow, toHigh) <= 5) {
        // The nearer thumb wins. When both are equally near, as when they overlap, a press above
        // the low thumb's row takes the high thumb (1); otherwise it takes the low thumb (0).
        dragging_ = toHigh < toLow || (toHigh == toLow && y < yOf(low_)) ? 1 : 0;
        return;
    }
    clickTrack(y);
}

void LimitSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ < 0) return;
    const int code = codeAt(event->position().toPoint().y());
    // A dragged thumb stops at the other one: with high at 100, dragging low to code 120 sets low
    // to 100.
    if (dragging_ == 0)
        setLimits(std::min(code, high_), high_);
    else
        setLimits(low_, std::max(code, low_));
}

void LimitSlider::mouseReleaseEvent(QMouseEvent*) {
    // -1 means no drag, so mouseMoveEvent ignores moves until the next press near a thumb.
    dragging_ = -1;
}

} // namespace fw::app
