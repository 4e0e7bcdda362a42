#pragma once
// LogChart: the Log tab's graph. Temperature against time with one colour per reading, the
// limit bands beneath the readings and both limit lines, humidity on the right axis, tags,
// a cursor read-out, zoom (buttons, a dragged rectangle, the mouse wheel on the time axis) and
// scroll, a legend when humidity is drawn beside the temperature, and writing the graph to
// PNG, SVG or PDF.
//
// It draws what it is given (GraphData, point colours, limits, the colour set); the window
// owns the rules (analysis/).

#include "analysis/excursions.h"
#include "analysis/graph_data.h"
#include "analysis/graph_rules.h"
#include "analysis/graph_tags.h"
#include "analysis/log_colours.h"

#include <qcustomplot.h>

#include <QImage>
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace fw::chart {

// A colour value 0x00BBGGRR as a QColor.
QColor colourOf(uint32_t bgr);
uint32_t colourValue(const QColor& colour);

// x of the graph's data as the chart's key: absolute times become seconds since 1970
// (the date-time ticker's unit), minutes and sample numbers stay.
double chartKey(double x, TimeFormat format);
double dataX(double key, TimeFormat format);

// What the program's charts share: the date-time or number ticker of the time axis, the
// colours, and the bold title row (made once, then retitled). The colours follow the chart's
// palette: on a light one a light background with black axes; on a dark one the palette's
// window and base behind it, its text for axes, labels, title and legend, and grid lines
// between the two. A styled chart is styled again whenever its palette changes.
void setTicker(QCPAxis* axis, TimeFormat format);
void styleChart(QCustomPlot& plot);
// The colour of a chart's axes and texts in `palette`.
QColor chartTextColour(const QPalette& palette);
QCPTextElement* addTitle(QCustomPlot& plot, const QString& text);
// An axis range in the chart library's type and back; a range of some size around a single
// value.
QCPRange rangeOf(const AxisRange& r);
AxisRange rangeOf(const QCPRange& r);
QCPRange widened(QCPRange r);

// The stretch of the graph an excursion covers, in the graph's x unit: from half an interval
// before its first reading to half an interval after its last.
struct ExcursionShade {
    double fromX = 0, toX = 0;
    ExcursionSide side = ExcursionSide::High;
};
// The shades of excursions found over `data`'s readings (matched by their times).
std::vector<ExcursionShade> excursionShades(const GraphData& data,
                                            std::span<const Excursion> excursions);

class LogChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit LogChart(QWidget* parent = nullptr);

    // Fills the graph: points, initial colours, humidity, axis titles, the left axis scaled
    // (automatic, extended to a cold-chain range by the limits in °C).
    void setGraph(const GraphData& data, double lowLimit, double highLimit, double lowC,
                  double highC);
    const GraphData& graphData() const { return data_; }
    bool hasGraph() const { return !data_.empty(); }

    // The colour class of each reading (as many as readings): a marker is drawn in its
    // reading's colour, a segment in segmentColour() of its two readings.
    void setPointColours(std::span<const PointColour> colours);
    const std::vector<PointColour>& pointColours() const { return colours_; }
    // Limits in the display unit: the bands and lines move at once.
    void setLimits(double lowLimit, double highLimit);
    void setLogColours(const LogColours& colours);
    const LogColours& logColours() const { return logColours_; }

    // Shades the excursions behind the readings (none: no shading).
    void setExcursionShades(std::span<const ExcursionShade> shades);
    // Shows fromX..toX (the graph's x unit) with a margin on both sides.
    void zoomToX(double fromX, double toX);

    void setGridVisible(bool visible);
    // 3D look: a shadow of the readings `depthPercent` of the plot's width behind them.
    void set3D(bool on, int depthPercent);
    bool is3D() const { return threeD_; }
    void setLineWidth(int pixels);

    // Humidity axis buttons, zoom, scroll.
    void stepHumidityAxis(AxisStep step);
    void zoomBy(double percent);
    void undoZoom();
    // Horizontal: +0.1 later times, -0.1 earlier; vertical: +0.1 higher values, -0.1 lower.
    void scrollBy(Qt::Orientation orientation, double fraction);
    void setDragZoom(bool enabled);

    // Tags drawn with a cross in `crossColour` and their captions.
    void setTags(std::span<const GraphTag> tags, bool showUser, const QColor& crossColour);

    // The reading nearest to pixel x (its x in the data's unit and its y); false without one.
    bool readingAt(double pixelX, double& x, double& y) const;
    bool insidePlot(const QPoint& p) const { return axisRect()->rect().contains(p); }

    // The graph as an image, and to a file by its extension (.png, .svg, .pdf), written
    // atomically; false with `error` set when it cannot be written.
    QImage image(int width, int height);
    bool saveGraph(const std::filesystem::path& file, int width, int height, std::string& error);

signals:
    void cursorMoved(double x, double y);
    void pressedAt(QPoint position, double x, double y);
    void releasedAt(QPoint position, double x, double y);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The mouse wheel zooms the time axis about the cursor.
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Draws the chart again now when it can be seen; a hidden chart is drawn when it is
    // shown (thousands of readings drawn twice would hold the window up).
    void redraw();
    void rebuildSeries();
    void updateBands();
    void updateDepth();
    QCPItemRect* makeBand();
    QCPItemStraightLine* makeLine();

    GraphData data_;
    std::vector<double> keys_;
    std::vector<PointColour> colours_;
    LogColours logColours_;
    double lowLimit_ = 0, highLimit_ = 0;
    std::array<QCPGraph*, PointColourCount> series_{};
    std::array<QCPGraph*, PointColourCount> markers_{};
    QCPGraph* depth_ = nullptr;
    QCPGraph* humidity_ = nullptr;
    QCPItemRect* lowBand_ = nullptr;
    QCPItemRect* highBand_ = nullptr;
    QCPItemStraightLine* lowLine_ = nullptr;
    QCPItemStraightLine* highLine_ = nullptr;
    QCPTextElement* title_ = nullptr;
    std::vector<QCPAbstractItem*> tagItems_;
    std::vector<QCPItemRect*> shadeItems_;
    QCPRange fullX_, fullY_, fullY2_;
    bool threeD_ = false;
    int depthPercent_ = 10;
    int lineWidth_ = 1;
    bool stale_ = false;
};

// The Histogram tab's chart: one bar per non-empty bin, coloured by the limits.
void fillHistogramChart(QCustomPlot& plot, const ResultsRecord& record,
                        const ThermochronOptions& options, const LogColours& colours);
// The Alarms tab's chart: one bar per alarm period on the "Low" or "High" row.
void fillAlarmChart(QCustomPlot& plot, const ResultsRecord& record, const LogColours& colours);

// Any chart as PNG, SVG or PDF by the file's extension, written atomically.
bool saveChart(QCustomPlot& plot, const std::filesystem::path& file, int width, int height,
               std::string& error);

} // namespace fw::chart
