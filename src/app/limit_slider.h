#pragma once
// LimitSlider: the log graph's vertical limits slider, range 0..255 (the top is 255), two
// thumbs: the low limit (blue) and the high limit (red), each a raw 8-bit threshold code.
// A press near a thumb drags it; a press on the track elsewhere moves the thumb the track
// rule picks (analysis/graph_rules.h: sliderClickCode, sliderClickThumb).

#include <QWidget>

namespace fw::app {

class LimitSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int EndOffset = 10; // pixels between each end of the track and the widget's

    explicit LimitSlider(QWidget* parent = nullptr);

    int low() const { return low_; }
    int high() const { return high_; }
    // Both kept in 0..255 with low <= high; emits limitsChanged when either changes.
    void setLimits(int low, int high);

    // The pixel row of a code, and the track click at pixel row y.
    int yOf(int code) const;
    void clickTrack(int y);

    QSize sizeHint() const override { return {28, 200}; }
    QSize minimumSizeHint() const override { return {28, 60}; }

signals:
    void limitsChanged(int low, int high);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int trackLength() const { return height() - 2 * EndOffset; }
    int codeAt(int y) const;

    int low_ = 0;
    int high_ = 255;
    int dragging_ = -1; // 0 low, 1 high
};

} // namespace fw::app
