/*
 * Draws up to thirteen series from different sources on one shared time axis, each on the left or
 * right value axis, with an optional grey shadow copy of each for a 3D look and a red cross-hair
 * that follows the mouse. setSeries converts x through the current time format, so setTimeAxis
 * must come before the series it should apply to. Each setSeries refits every axis through fitAll,
 * which stores the full ranges that undoZoom returns to. zoomBy and scrollBy move the axis ranges
 * from there. The shadows are rebuilt from the series data before every replot while the 3D look
 * is on.
 */
#include "chart/multigraph_chart.h"

#include "analysis/graph_rules.h"
#include "chart/log_chart.h"
#include "core/translate.h"

#include <algorithm>

namespace fw::chart {

namespace {

// Distinct colours for thirteen series, dark enough on white.
constexpr QRgb Palette[MultigraphChart::SeriesCount] = {
    0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b, 0xe377c2,
    0x7f7f7f, 0xbcbd22, 0x17becf, 0x000080, 0x808000, 0x800000,
};

// Adds 5% of the span on each side, e.g. 10..20 becomes 9.5..20.5; a range of almost no size is
// widened instead, since 5% of nothing would leave it flat.
QCPRange padded(QCPRange r) {
    if (r.size() < 1e-9) return widened(r);
    const double margin = r.size() * 0.05;
    return QCPRange(r.lower - margin, r.upper + margin);
}

} // namespace

// The shadows are added before the series so that they are drawn beneath them; both start hidden
// until a series with readings is set.
MultigraphChart::MultigraphChart(QWidget* parent) : QCustomPlot(parent) {
    setObjectName("LogChart");
    styleChart(*this);
    for (int i = 0; i < SeriesCount; ++i) {
        shadows_[i] = addGraph();
        shadows_[i]->setVisible(false);
    }
    for (int i = 0; i < SeriesCount; ++i) {
        graphs_[i] = addGraph();
        graphs_[i]->setName(QString("LSeries%1").arg(i + 1));
        // The first series gets a 3-pixel pen and the rest 1 pixel; setLineWidth changes only the
        // first.
        graphs_[i]->setPen(QPen(seriesColour(i), i == 0 ? 3 : 1));
        graphs_[i]->setVisible(false);
    }
    cursorX_ = new QCPItemStraightLine(this);
    cursorY_ = new QCPItemStraightLine(this);
    for (QCPItemStraightLine* line : {cursorX_, cursorY_}) {
        line->setPen(QPen(Qt::red, 1, Qt::SolidLine));
        line->setVisible(false);
    }
    addTitle(*this, QString::fromStdString(translate("Temperature log", "RSTemperatureLog")));
    setTicker(xAxis, timeFormat_);
    xAxis->grid()->setVisible(true);
    yAxis->grid()->setVisible(true);
    yAxis2->setVisible(false);
    // The window's series list names the series; the chart keeps its plot area for them.
    legend->setVisible(false);
    setNoAntialiasingOnDrag(true);
    // The first series' wide pen drawn as one polyline of thousands of readings takes the
    // painter seconds; segment by segment it takes milliseconds.
    setPlottingHint(QCP::phFastPolylines, true);
    setSelectionRectMode(QCP::srmZoom);
    // Shadows depend on the current ranges and plot size, so they are recomputed just before each
    // replot rather than when the data changes.
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        if (threeD_) updateDepth();
    });
}

QColor MultigraphChart::seriesColour(int index) {
    // An index outside 0..12 takes the colour of the nearest end rather than reading past the
    // table.
    return QColor::fromRgb(Palette[std::clamp(index, 0, SeriesCount - 1)]);
}

// Out-of-range indexes are ignored. Extra x or y values beyond the shorter of the two are dropped.
// The data is passed as already sorted, so x must be ascending. Every call refits all axes, which
// also resets any zoom.
void MultigraphChart::setSeries(int index, const MultigraphSeries& series) {
    if (index < 0 || index >= SeriesCount) return;
    QCPGraph* g = graphs_[index];
    g->setValueAxis(series.rightAxis ? yAxis2 : yAxis);
    shadows_[index]->setValueAxis(series.rightAxis ? yAxis2 : yAxis);
    QVector<double> keys, values;
    const std::size_t n = std::min(series.x.size(), series.y.size());
    keys.reserve(static_cast<qsizetype>(n));
    values.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
        keys.append(chartKey(series.x[i], timeFormat_));
        values.append(series.y[i]);
    }
    g->setData(keys, values, true);
    g->setName(QString::fromStdString(series.title));
    // A series with no readings stays hidden even when it is marked visible.
    g->setVisible(!series.empty() && series.visible);
    // The right axis is shown only while some series with data uses it.
    yAxis2->setVisible(rightAxisInUse());
    fitAll();
}

bool MultigraphChart::rightAxisInUse() const {
    // Counts every series with data on the right axis, whether or not it is currently shown.
    return std::any_of(graphs_.begin(), graphs_.end(), [this](const QCPGraph* g) {
        return g->valueAxis() == yAxis2 && !g->data()->isEmpty();
    });
}

void MultigraphChart::setSeriesVisible(int index, bool visible) {
    if (index < 0 || index >= SeriesCount) return;
    // Showing an empty series leaves it hidden.
    graphs_[index]->setVisible(visible && !graphs_[index]->data()->isEmpty());
    replot();
}

void MultigraphChart::setTimeAxis(const QString& title, TimeFormat format) {
    xAxis->setLabel(title);
    timeFormat_ = format;
    setTicker(xAxis, format);
}

// Takes the key range over all series with data and the value range per axis, shown or hidden. The
// x range is only widened when needed; y ranges get a 5% margin. With no data the defaults are
// 0..1, 0..10 and 0..100.
void MultigraphChart::fitAll() {
    bool anyLeft = false, anyRight = false;
    QCPRange x, left, right;
    bool anyX = false;
    for (QCPGraph* g : graphs_) {
        if (g->data()->isEmpty()) continue;
        bool found = false;
        const QCPRange keys = g->data()->keyRange(found);
        if (!found) continue;
        x = anyX ? QCPRange(std::min(x.lower, keys.lower), std::max(x.upper, keys.upper)) : keys;
        anyX = true;
        const QCPRange values = g->data()->valueRange(found);
        if (!found) continue;
        const bool onRight = g->valueAxis() == yAxis2;
        bool& any = onRight ? anyRight : anyLeft;
        QCPRange& r = onRight ? right : left;
        r = any ? QCPRange(std::min(r.lower, values.lower), std::max(r.upper, values.upper))
                : values;
        any = true;
    }
    fullX_ = anyX ? widened(x) : QCPRange(0, 1);
    fullY_ = anyLeft ? padded(left) : QCPRange(0, 10);
    fullY2_ = anyRight ? padded(right) : QCPRange(0, 100);
    undoZoom();
}

// Example: a plot 800 pixels wide with depthPercent_ 3 gives max(2, 800 × 3 / 400) = 6 pixels.
// That is converted into axis units per series, so every shadow looks the same size whatever its
// axis range.
void MultigraphChart::updateDepth() {
    // Each series' shadow: its line shifted right and up by the depth in pixels.
    const QRect r = axisRect()->rect();
    const double depthPx = std::max(2.0, r.width() * depthPercent_ / 400.0);
    for (int i = 0; i < SeriesCount; ++i) {
        QCPGraph* g = graphs_[i];
        QCPGraph* s = shadows_[i];
        s->setVisible(threeD_ && g->visible());
        if (!s->visible()) continue;
        const double dx = r.width() > 0 ? xAxis->range().size() * depthPx / r.width() : 0;
        const double dy =
            r.height() > 0 ? g->valueAxis()->range().size() * depthPx / r.height() : 0;
        QVector<QCPGraphData> shadow;
        shadow.reserve(g->data()->size());
        for (const QCPGraphData& d : *g->data())
            shadow.append(QCPGraphData(d.key + dx, d.value + dy));
        s->data()->set(shadow, true);
        // Grey with alpha 0x60 and one pixel wider than its series, so it shows beside the line
        // without hiding it.
        s->setPen(QPen(QColor(0x80, 0x80, 0x80, 0x60), g->pen().width() + 1));
    }
}

void MultigraphChart::setGridVisible(bool visible) {
    xAxis->grid()->setVisible(visible);
    yAxis->grid()->setVisible(visible);
    replot();
}

void MultigraphChart::set3D(bool on, int depthPercent) {
    threeD_ = on;
    // The depth is kept within 1..100 percent.
    depthPercent_ = std::clamp(depthPercent, 1, 100);
    if (!on)
        for (QCPGraph* s : shadows_)
            s->setVisible(false);
    replot();
}

void MultigraphChart::setLineWidth(int pixels) {
    QPen pen = graphs_[0]->pen();
    pen.setWidth(std::clamp(pixels, 1, 100));
    graphs_[0]->setPen(pen);
    replot();
}

void MultigraphChart::zoomBy(double percent) {
    // Both value axes are zoomed with the time axis, so left and right series stay aligned.
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2})
        axis->setRange(rangeOf(zoomAxis(rangeOf(axis->range()), percent)));
    replot();
}

void MultigraphChart::undoZoom() {
    xAxis->setRange(fullX_);
    yAxis->setRange(fullY_);
    yAxis2->setRange(fullY2_);
    replot();
}

void MultigraphChart::scrollBy(Qt::Orientation orientation, double fraction) {
    const auto axes =
        orientation == Qt::Horizontal ? std::array{xAxis, xAxis2} : std::array{yAxis, yAxis2};
    for (QCPAxis* axis : axes)
        axis->setRange(rangeOf(scrollAxis(rangeOf(axis->range()), fraction)));
    replot();
}

void MultigraphChart::mouseMoveEvent(QMouseEvent* event) {
    // The base handler runs first so the rectangle zoom and other built-in mouse handling still
    // work.
    QCustomPlot::mouseMoveEvent(event);
    const QPointF p = event->position();
    const bool inside = axisRect()->rect().contains(p.toPoint());
    cursorX_->setVisible(inside);
    cursorY_->setVisible(inside);
    if (!inside) {
        // The cross-hair is hidden outside the plot area; a queued replot merges the many mouse
        // moves into one redraw.
        replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const double key = xAxis->pixelToCoord(p.x());
    const double left = yAxis->pixelToCoord(p.y());
    // Each straight line is infinite through its two points: one through (key, left) and (key,
    // left+1) is vertical, the other through (key+1, left) is horizontal.
    cursorX_->point1->setCoords(key, left);
    cursorX_->point2->setCoords(key, left + 1);
    cursorY_->point1->setCoords(key, left);
    cursorY_->point2->setCoords(key + 1, left);
    replot(QCustomPlot::rpQueuedReplot);
    // x goes back to the data's unit, and the same pixel row is read on both value axes.
    emit cursorMoved(dataX(key, timeFormat_), left, yAxis2->pixelToCoord(p.y()));
}

} // namespace fw::chart
