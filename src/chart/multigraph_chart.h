#pragma once
// MultigraphChart: up to thirteen series from different downloads on one time axis, each in
// its own colour (temperatures on the left axis, humidity on the right), with a red
// cross-hair cursor, zoom, scroll, grid and a 3D look.

#include "analysis/multigraph_range.h"
#include "thermochron/thermochron_options.h"

#include <qcustomplot.h>

#include <array>

namespace fw::chart {

class MultigraphChart : public QCustomPlot {
    Q_OBJECT
public:
    static constexpr int SeriesCount = 13;

    explicit MultigraphChart(QWidget* parent = nullptr);

    // Draws series `index` (0-based) as given; an empty series draws nothing.
    void setSeries(int index, const MultigraphSeries& series);
    void setSeriesVisible(int index, bool visible);
    // Some series with readings is drawn against the right axis (then the axis shows).
    bool rightAxisInUse() const;
    // The colour series `index` is drawn in.
    static QColor seriesColour(int index);

    // The bottom axis: its title and how x is shown (date-times or numbers).
    void setTimeAxis(const QString& title, TimeFormat format);
    TimeFormat timeFormat() const { return timeFormat_; }
    // Fits every axis to the visible series (what undoZoom returns to).
    void fitAll();

    void setGridVisible(bool visible);
    void set3D(bool on, int depthPercent);
    bool is3D() const { return threeD_; }
    // The line width of the first series.
    void setLineWidth(int pixels);
    void zoomBy(double percent);
    void undoZoom();
    void scrollBy(Qt::Orientation orientation, double fraction);

    // The cross-hair's position, when one is drawn.
    bool hasCursor() const { return cursorX_->visible(); }

signals:
    // The mouse over the plot: x in days (or minutes, samples), y on the left and right axes.
    void cursorMoved(double x, double leftY, double rightY);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void updateDepth();

    std::array<QCPGraph*, SeriesCount> graphs_{};
    std::array<QCPGraph*, SeriesCount> shadows_{};
    QCPItemStraightLine* cursorX_ = nullptr;
    QCPItemStraightLine* cursorY_ = nullptr;
    TimeFormat timeFormat_ = TimeFormat::Absolute;
    QCPRange fullX_, fullY_, fullY2_;
    bool threeD_ = false;
    int depthPercent_ = 3;
};

} // namespace fw::chart
