#pragma once
// RangeSlider: one horizontal track with two thumbs, a left and a right position with
// left <= right. Addressed by objectName like any other control (form state stores it as
// Name_Left and Name_Right).
//
// Keyboard: the arrow keys move the active thumb by one step, Page Up/Down by a page,
// Home/End to the ends of its room; Space switches the active thumb. Mouse: a press takes the
// nearer thumb and drags it.

#include <QWidget>

namespace fw::app {

class RangeSlider : public QWidget {
    Q_OBJECT
public:
    explicit RangeSlider(QWidget* parent = nullptr);

    int minimum() const { return min_; }
    int maximum() const { return max_; }
    // Sets the range; both positions are brought inside it.
    void setRange(int minimum, int maximum);

    int left() const { return left_; }
    int right() const { return right_; }
    // Each is clipped to the range and to the other thumb (left <= right).
    void setLeft(int value);
    void setRight(int value);

    int pageStep() const { return page_; }
    void setPageStep(int step) { page_ = step > 0 ? step : 1; }

    // 0: the left thumb takes the keys, 1: the right one.
    int activeThumb() const { return active_; }
    void setActiveThumb(int thumb);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void rangeChanged(int left, int right);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int xOf(int value) const;
    int valueAt(int x) const;
    void moveActive(int value);
    void updateAccessibleText();

    int min_ = 0;
    int max_ = 100;
    int left_ = 0;
    int right_ = 100;
    int page_ = 10;
    int active_ = 0;
    bool dragging_ = false;
};

} // namespace fw::app
