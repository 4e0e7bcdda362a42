/*
 * Draws a logger's readings with the plot library and builds the related histogram and alarm
 * charts. LogChart keeps the graph data and its chart keys, and splits the readings into one line
 * graph and one marker graph per point colour. It adds a humidity graph on the right axis, limit
 * bands and lines, excursion shades, tags and an optional shadow. setGraph sets the data and
 * records the full axis ranges. Each other setter changes its state and calls redraw, and a
 * beforeReplot hook moves the bands, tags and shadow to the current ranges. Free functions style
 * any plot to its palette, convert colours and times, and save a plot as PNG, SVG or PDF.
 */
#include "chart/log_chart.h"

#include "core/atomic_file.h"
#include "core/translate.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"
#include "thermochron/readings_table.h"

#include <QBuffer>
#include <QEvent>
#include <QPalette>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace fw::chart {

namespace {

constexpr double UnixEpochDays = 25569; // 1 January 1970 in days since 30/12/1899
constexpr double SecondsPerDay = 86400;

// Passes the length explicitly, so the view needs no terminating null.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Maps a stored shade style index to a fill pattern; Solid, and any value no case returns for,
// fall through to a solid fill.
Qt::BrushStyle brushOf(int styleIndex) {
    switch (shadeStyle(styleIndex)) {
    case ShadeStyle::Crosses:
        return Qt::DiagCrossPattern;
    case ShadeStyle::Vertical:
        return Qt::VerPattern;
    case ShadeStyle::Hide:
        return Qt::NoBrush;
    case ShadeStyle::Solid:
        break;
    }
    return Qt::SolidPattern;
}

// The axis stretched, where it must, to leave a twentieth of its span beyond the data on
// either side: the highest and lowest readings never sit on the plot's edge.
QCPRange withMargin(QCPRange axis, const QCPRange& data) {
    // For example, an axis of 0 to 20 with data 1 to 19 gives a pad of 1 and stays 0 to 20, while
    // data 0 to 20 stretches it to -1 to 21.
    const double pad = axis.size() * 0.05;
    axis.lower = std::min(axis.lower, data.lower - pad);
    axis.upper = std::max(axis.upper, data.upper + pad);
    return axis;
}

} // namespace

// Conversions between the plot library's range and AxisRange, used to pass axes through
// extendLeftAxis, zoomAxis, scrollAxis and stepRightAxis.
QCPRange rangeOf(const AxisRange& r) {
    return QCPRange(r.lower, r.upper);
}
AxisRange rangeOf(const QCPRange& r) {
    return AxisRange{r.lower, r.upper};
}

QCPRange widened(QCPRange r) {
    // A range under 1e-9 wide, as from one reading or from readings that are all equal, becomes
    // two units wide: 5 to 5 turns into 4 to 6, giving the axis a span to scale.
    if (r.size() < 1e-9) return QCPRange(r.lower - 1, r.upper + 1);
    return r;
}

void setTicker(QCPAxis* axis, TimeFormat format) {
    // Absolute keys are Unix seconds (see chartKey), labelled as the date over the time; UTC keeps
    // the labels from shifting by the local zone. Other formats get plain numeric ticks.
    if (format == TimeFormat::Absolute) {
        QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
        ticker->setDateTimeFormat("dd/MM/yy\nHH:mm");
        ticker->setDateTimeSpec(Qt::UTC);
        axis->setTicker(ticker);
    } else {
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    }
}

namespace {

// A dark palette: its base (the plot area's background) is darker than mid grey.
bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128;
}

// Blends channel by channel: share 0.35 takes 35% of a and 65% of b. The result is opaque whatever
// the alpha of the inputs.
QColor mixed(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
}

// Draws a chart again in its palette's colours when the palette changes (the desktop
// switching between light and dark while the program runs).
class PaletteFollower : public QObject {
public:
    // Parented to the plot, so it is destroyed with it; the object name lets styleChart see that a
    // follower already exists.
    explicit PaletteFollower(QCustomPlot& plot) : QObject(&plot), plot_(plot) {
        setObjectName("ChartPaletteFollower");
        plot.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Restyling after the change picks up the new palette; the queued replot merges with other
        // replots requested before the event loop runs it.
        if (watched == &plot_ && event->type() == QEvent::PaletteChange) {
            styleChart(plot_);
            plot_.replot(QCustomPlot::rpQueuedReplot);
        }
        // Returning false lets the palette change still reach the plot itself.
        return false;
    }

private:
    // Being the plot's child, the follower never outlives this reference.
    QCustomPlot& plot_;
};

} // namespace

// On light palettes the text is black whatever the palette's own text colour; on dark ones it is
// the palette's text.
QColor chartTextColour(const QPalette& palette) {
    return isDark(palette) ? palette.color(QPalette::Text) : QColor(Qt::black);
}

// Can run again on the same plot: it reapplies every colour from the current palette, which the
// follower relies on when the palette changes.
void styleChart(QCustomPlot& plot) {
    const QPalette& palette = plot.palette();
    const QColor text = chartTextColour(palette);
    QColor gridColour(200, 200, 200), subGridColour(220, 220, 220);
    if (isDark(palette)) {
        // The palette's own colours: its window around the plot, its base behind the
        // readings, its text for the axes, and grid lines between text and base.
        plot.setBackground(palette.color(QPalette::Window));
        plot.axisRect()->setBackground(palette.color(QPalette::Base));
        gridColour = mixed(text, palette.color(QPalette::Base), 0.35);
        subGridColour = mixed(text, palette.color(QPalette::Base), 0.2);
    } else {
        // ObjectMode measures the gradient from 0 to 1 across the filled area, so it runs from
        // white at the top to pale blue at the bottom at any widget size.
        QLinearGradient background(0, 0, 0, 1);
        background.setCoordinateMode(QGradient::ObjectMode);
        background.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        background.setColorAt(1, QColor(0xE8, 0xEE, 0xF4));
        plot.setBackground(QBrush(background));
        plot.axisRect()->setBackground(Qt::white);
    }
    // The right axis is styled even while hidden, so it matches when humidity shows it.
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.yAxis2}) {
        axis->setBasePen(QPen(text));
        axis->setTickPen(QPen(text));
        axis->setSubTickPen(QPen(text));
        axis->setTickLabelColor(text);
        axis->setLabelColor(text);
        axis->grid()->setPen(QPen(gridColour, 0, Qt::DotLine));
        axis->grid()->setSubGridPen(QPen(subGridColour, 0, Qt::DotLine));
        axis->grid()->setZeroLinePen(QPen(gridColour, 0, Qt::SolidLine));
    }
    if (plot.legend) {
        plot.legend->setBrush(isDark(palette) ? palette.color(QPalette::Base) : QColor(Qt::white));
        plot.legend->setBorderPen(QPen(text));
        plot.legend->setTextColor(text);
    }
    QCPLayoutGrid* layout = plot.plotLayout();
    // Only a text element in the top cell, where addTitle puts the title, is recoloured;
    // qobject_cast gives null for anything else.
    if (layout->hasElement(0, 0))
        if (auto* title = qobject_cast<QCPTextElement*>(layout->element(0, 0)))
            title->setTextColor(text);
    // The name check keeps repeated calls from adding a second follower.
    if (!plot.findChild<QObject*>("ChartPaletteFollower", Qt::FindDirectChildrenOnly))
        new PaletteFollower(plot);
}

// Reuses a title already in the top cell, so calling again on the same plot changes the text
// instead of inserting another row.
QCPTextElement* addTitle(QCustomPlot& plot, const QString& text) {
    QCPLayoutGrid* layout = plot.plotLayout();
    auto* title =
        layout->hasElement(0, 0) ? qobject_cast<QCPTextElement*>(layout->element(0, 0)) : nullptr;
    if (!title) {
        layout->insertRow(0);
        title = new QCPTextElement(&plot, text, QFont(plot.font().family(), 11, QFont::Bold));
        title->setTextColor(chartTextColour(plot.palette()));
        plot.plotLayout()->addElement(0, 0, title);
    }
    title->setText(text);
    return title;
}

// Colours are stored with red in the low byte and blue in the third: 0x0000FF gives red (255, 0,
// 0) and 0xFF0000 gives blue.
QColor colourOf(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// The inverse of colourOf; alpha is dropped.
uint32_t colourValue(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

// Absolute x is in days since 30/12/1899, and the key is Unix seconds for the date-time ticker: x
// = 25570.5 gives (25570.5 - 25569) * 86400 = 129600. Other formats pass through unchanged.
double chartKey(double x, TimeFormat format) {
    return format == TimeFormat::Absolute ? (x - UnixEpochDays) * SecondsPerDay : x;
}

// The inverse of chartKey: 129600 / 86400 + 25569 = 25570.5.
double dataX(double key, TimeFormat format) {
    return format == TimeFormat::Absolute ? key / SecondsPerDay + UnixEpochDays : key;
}

LogChart::LogChart(QWidget* parent) : QCustomPlot(parent) {
    // Within a layer, plottables added later draw on top: first the shadow, then the coloured
    // lines, the markers and the humidity line. The bands layer sits below main, so bands, limit
    // lines and shades stay under the readings.
    setObjectName("LogChart");
    styleChart(*this);
    // The legend names the temperature and the humidity lines when both are drawn.
    setAutoAddPlottableToLegend(false);
    legend->setVisible(false);
    legend->setFont(QFont(font().family(), 8));
    // These follow the styleChart call above, so they hold until the next palette change restyles
    // the legend.
    legend->setBrush(QColor(255, 255, 255, 220));
    legend->setTextColor(Qt::black);
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    addLayer("bands", layer("main"), QCustomPlot::limBelow);
    depth_ = addGraph();
    depth_->setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    depth_->setVisible(false);
    // One line graph per point colour, indexed by the PointColour value.
    for (auto& s : series_)
        s = addGraph();
    // Markers draw dots only, one graph per colour, in the same order as the lines.
    for (auto& m : markers_) {
        m = addGraph();
        m->setLineStyle(QCPGraph::lsNone);
        m->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
    }
    humidity_ = addGraph(xAxis, yAxis2);
    humidity_->setPen(QPen(chartTextColour(palette()), 1));
    // The low band runs from the limit, in plot coordinates, down to the bottom edge; the high
    // band runs from the top edge down to its limit. updateBands sets the coordinates.
    lowBand_ = makeBand();
    lowBand_->topLeft->setTypeY(QCPItemPosition::ptPlotCoords);
    highBand_ = makeBand();
    highBand_->bottomRight->setTypeY(QCPItemPosition::ptPlotCoords);
    lowLine_ = makeLine();
    highLine_ = makeLine();
    title_ = addTitle(*this, qs(translate("Temperature log", "RSTemperatureLog")));
    xAxis->grid()->setVisible(true);
    yAxis->grid()->setVisible(true);
    yAxis2->grid()->setVisible(false);
    setNoAntialiasingOnDrag(true);
    // Dragging a rectangle zooms to it.
    setSelectionRectMode(QCP::srmZoom);
    // Before each replot the bands, tags and shadow are matched to the current ranges, including
    // ranges the library changes itself while zooming.
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        updateBands();
        if (threeD_) updateDepth();
    });
    // Applies the default colours to the pens and band brushes created above.
    setLogColours(logColours_);
}

// Maps each excursion's time span onto the readings: first and last are the first readings whose
// haccp time is at or after the excursion's start and end. Each shade reaches half a step beyond
// those readings, so x = 10, 20, 30 with an excursion on 20 alone shades 15 to 25.
std::vector<ExcursionShade> excursionShades(const GraphData& data,
                                            std::span<const Excursion> excursions) {
    std::vector<ExcursionShade> shades;
    const std::size_t n = std::min(data.x.size(), data.haccp.size());
    std::size_t i = 0;
    // Advances the shared index, so the search for the end continues from the start's reading.
    auto indexOf = [&](double time) {
        while (i < n && data.haccp[i].time < time)
            ++i;
        return i;
    };
    auto halfStep = [&](std::size_t k) {
        // A single reading has no neighbour to measure from and gets a half-width of 0.5; the last
        // reading uses the gap before it.
        if (n < 2) return 0.5;
        return k + 1 < n ? (data.x[k + 1] - data.x[k]) / 2 : (data.x[k] - data.x[k - 1]) / 2;
    };
    std::vector<Excursion> ordered(excursions.begin(), excursions.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const Excursion& a, const Excursion& b) { return a.start < b.start; });
    for (const Excursion& e : ordered) {
        // Each excursion searches from the first reading again, so its result does not depend on
        // the one before.
        i = 0;
        const std::size_t first = indexOf(e.start), last = indexOf(e.end);
        // An excursion that starts or ends after every reading gives no shade.
        if (first >= n || last >= n) continue;
        shades.push_back({data.x[first] - halfStep(first), data.x[last] + halfStep(last), e.side});
    }
    return shades;
}

// Replaces all earlier shades. Shades span the full plot height whatever the value range, red for
// high excursions and blue otherwise, translucent so the readings show through. They use the
// current time format, so they are set after setGraph.
void LogChart::setExcursionShades(std::span<const ExcursionShade> shades) {
    for (QCPItemRect* item : shadeItems_)
        removeItem(item);
    shadeItems_.clear();
    for (const ExcursionShade& s : shades) {
        auto* rect = new QCPItemRect(this);
        rect->setLayer("bands");
        rect->setSelectable(false);
        rect->setPen(Qt::NoPen);
        rect->setBrush(s.side == ExcursionSide::High ? QColor(220, 0, 0, 45)
                                                     : QColor(0, 70, 220, 45));
        rect->topLeft->setTypeX(QCPItemPosition::ptPlotCoords);
        rect->bottomRight->setTypeX(QCPItemPosition::ptPlotCoords);
        rect->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
        rect->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
        rect->topLeft->setCoords(chartKey(s.fromX, data_.timeFormat), 0);
        rect->bottomRight->setCoords(chartKey(s.toX, data_.timeFormat), 1);
        shadeItems_.push_back(rect);
    }
    redraw();
}

// Pads each side by half the span, so the span fills the middle half of the view: 100 to 200 shows
// 50 to 250. The 1e-9 floor gives a single instant a range.
void LogChart::zoomToX(double fromX, double toX) {
    const double from = chartKey(fromX, data_.timeFormat), to = chartKey(toX, data_.timeFormat);
    const double margin = std::max((to - from) * 0.5, 1e-9);
    xAxis->setRange(from - margin, to + margin);
    redraw();
}

// Both corners start as axis-rect ratios; the constructor switches one vertical coordinate to plot
// coordinates.
QCPItemRect* LogChart::makeBand() {
    auto* band = new QCPItemRect(this);
    band->setLayer("bands");
    band->setPen(Qt::NoPen);
    band->setSelectable(false);
    for (QCPItemPosition* p : {band->topLeft, band->bottomRight}) {
        p->setTypeX(QCPItemPosition::ptAxisRectRatio);
        p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    return band;
}

// Horizontal ratios 0 and 1 put the points on the two edges and the vertical plot coordinates put
// them at the limit, so the line lies across the plot at that value.
QCPItemStraightLine* LogChart::makeLine() {
    auto* line = new QCPItemStraightLine(this);
    line->setLayer("bands");
    line->setSelectable(false);
    for (QCPItemPosition* p : {line->point1, line->point2}) {
        p->setTypeX(QCPItemPosition::ptAxisRectRatio);
        p->setTypeY(QCPItemPosition::ptPlotCoords);
    }
    return line;
}

void LogChart::setGraph(const GraphData& data, double lowLimit, double highLimit, double lowC,
                        double highC) {
    data_ = data;
    keys_.resize(data_.x.size());
    for (std::size_t i = 0; i < keys_.size(); ++i)
        keys_[i] = chartKey(data_.x[i], data_.timeFormat);
    // The colours in the data replace any set before; setPointColours may replace them again.
    colours_ = data_.colours;
    lowLimit_ = lowLimit;
    highLimit_ = highLimit;
    setTicker(xAxis, data_.timeFormat);
    xAxis->setLabel(qs(data_.xTitle));
    yAxis->setLabel(qs(data_.yTitle));
    // An empty title keeps the one already shown.
    if (!data_.title.empty()) title_->setText(qs(data_.title));
    rebuildSeries();

    QVector<QCPGraphData> humidity;
    humidity.reserve(static_cast<qsizetype>(data_.humidity.size()));
    // Humidity pairs with the reading keys by index; values beyond the last key are dropped.
    for (std::size_t i = 0; i < data_.humidity.size() && i < keys_.size(); ++i)
        humidity.append(QCPGraphData(keys_[i], data_.humidity[i]));
    humidity_->data()->set(humidity, true);
    const bool hasHumidity = !data_.humidity.empty();
    humidity_->setVisible(hasHumidity);
    yAxis2->setVisible(hasHumidity);
    yAxis2->setLabel(qs(data_.humidityTitle));
    // The temperature entry in the legend is the Normal colour's line.
    legend->clearItems();
    if (hasHumidity) {
        QCPGraph* temperature = series_[static_cast<std::size_t>(PointColour::Normal)];
        temperature->setName(data_.yTitle.empty() ? qs(translate("Temperature", "RSTemperature"))
                                                  : qs(data_.yTitle));
        temperature->addToLegend();
        humidity_->setName(data_.humidityTitle.empty() ? QString("%RH") : qs(data_.humidityTitle));
        humidity_->addToLegend();
    }
    legend->setVisible(hasHumidity);

    // Automatic ranges, then the left axis extended to a cold-chain range.
    bool found = false;
    QCPRange x = series_[0]->getKeyRange(found);
    // The time axis runs from the first key to the last; readingAt's binary search also needs the
    // keys in ascending order.
    if (!keys_.empty()) x = QCPRange(keys_.front(), keys_.back());
    xAxis->setRange(widened(x));
    // With no readings the value range defaults to 0 to 1.
    QCPRange y(0, 1);
    if (!data_.y.empty()) {
        const auto [lo, hi] = std::minmax_element(data_.y.begin(), data_.y.end());
        y = QCPRange(*lo, *hi);
    }
    const AxisRange left = extendLeftAxis(rangeOf(y), lowC, highC, lowLimit_, highLimit_);
    // After the limits extend the axis, the margin keeps the extreme readings off the edges and
    // widened keeps the span nonzero.
    yAxis->setRange(widened(withMargin(rangeOf(left), y)));
    if (hasHumidity) {
        const QCPRange h = humidity_->getValueRange(found);
        // The humidity axis pads its own values on both sides, so 40 to 60 becomes 39 to 61;
        // without values it spans 0 to 100.
        yAxis2->setRange(widened(found ? withMargin(h, h) : QCPRange(0, 100)));
    }
    // These full ranges are what undoZoom restores and what the wheel never zooms out past.
    fullX_ = xAxis->range();
    fullY_ = yAxis->range();
    fullY2_ = yAxis2->range();
    redraw();
}

// Segment i joins readings i-1 and i and goes to the series segmentColour picks. A series extends
// its line while its segments are consecutive. Otherwise it appends a NaN point, which the plot
// draws as a gap, and restarts at the earlier reading. With segments 1 and 2 Normal, 3 High and 4
// Normal, Normal holds r0, r1, r2, a gap, then r3, r4.
void LogChart::rebuildSeries() {
    // Each segment in the colour of its two readings (a stretch of one colour is one broken
    // line of its series); each marker in its own reading's colour.
    const std::size_t n = std::min(keys_.size(), data_.y.size());
    auto colourAt = [this](std::size_t i) {
        return i < colours_.size() ? colours_[i] : PointColour::Normal;
    };
    std::array<QVector<QCPGraphData>, PointColourCount> parts;
    std::array<QVector<QCPGraphData>, PointColourCount> dots;
    std::array<std::size_t, PointColourCount> lastEnd;
    lastEnd.fill(0);
    constexpr double gap = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 1; i < n; ++i) {
        const auto c = static_cast<std::size_t>(segmentColour(colourAt(i - 1), colourAt(i)));
        QVector<QCPGraphData>& part = parts[c];
        if (part.isEmpty() || lastEnd[c] != i - 1) {
            // The gap point reuses the previous key, keeping the keys in order for the sorted set
            // below.
            if (!part.isEmpty()) part.append(QCPGraphData(part.back().key, gap));
            part.append(QCPGraphData(keys_[i - 1], data_.y[i - 1]));
        }
        part.append(QCPGraphData(keys_[i], data_.y[i]));
        lastEnd[c] = i;
    }
    // Markers appear only with fewer than 200 readings; with more, every marker graph is emptied.
    const bool showDots = n < 200;
    for (std::size_t i = 0; i < n; ++i) {
        if (showDots)
            dots[static_cast<std::size_t>(colourAt(i))].append(QCPGraphData(keys_[i], data_.y[i]));
    }
    for (std::size_t c = 0; c < series_.size(); ++c) {
        series_[c]->data()->set(parts[c], true);
        markers_[c]->data()->set(dots[c], true);
    }
    // The shadow follows the rebuilt readings.
    if (threeD_) updateDepth();
}

void LogChart::setPointColours(std::span<const PointColour> colours) {
    // A list shorter than the readings leaves the rest Normal (see colourAt).
    colours_.assign(colours.begin(), colours.end());
    rebuildSeries();
    redraw();
}

void LogChart::setLimits(double lowLimit, double highLimit) {
    lowLimit_ = lowLimit;
    highLimit_ = highLimit;
    redraw();
}

void LogChart::setLogColours(const LogColours& colours) {
    logColours_ = colours;
    // Point colours are indexed by PointColour value, like series_; the pens take the current line
    // width.
    for (std::size_t c = 0; c < series_.size(); ++c) {
        const QColor colour = colourOf(colours.pointColour(static_cast<PointColour>(c)));
        series_[c]->setPen(QPen(colour, lineWidth_));
        markers_[c]->setPen(QPen(colour, lineWidth_));
    }
    lowBand_->setBrush(QBrush(colourOf(colours.lowShade()), brushOf(colours.lowShadeStyle)));
    highBand_->setBrush(QBrush(colourOf(colours.highShade()), brushOf(colours.highShadeStyle)));
    // A Hide style hides its band as well as giving it no brush.
    lowBand_->setVisible(shadeStyle(colours.lowShadeStyle) != ShadeStyle::Hide);
    highBand_->setVisible(shadeStyle(colours.highShadeStyle) != ShadeStyle::Hide);
    // The low line is always pure blue; the high line takes its colour from the log colours.
    lowLine_->setPen(QPen(colourOf(0xFF0000), 1));
    highLine_->setPen(QPen(colourOf(colours.highLine()), 1));
    redraw();
}

void LogChart::updateBands() {
    // Bands from the limit to the plot's edge; a limit beyond the edge gives no band.
    const QCPRange y = yAxis->range();
    // max and min clamp the limits to the visible range: with y from 0 to 10, a low limit of 2
    // shades 0 to 2, while -5 puts the band's top on the bottom edge, leaving no height.
    lowBand_->topLeft->setCoords(0, std::max(lowLimit_, y.lower));
    lowBand_->bottomRight->setCoords(1, 1);
    highBand_->topLeft->setCoords(0, 0);
    highBand_->bottomRight->setCoords(1, std::min(highLimit_, y.upper));
    lowLine_->point1->setCoords(0, lowLimit_);
    lowLine_->point2->setCoords(1, lowLimit_);
    highLine_->point1->setCoords(0, highLimit_);
    highLine_->point2->setCoords(1, highLimit_);
    // Tags show only inside the plot.
    for (std::size_t i = 0; i < tagItems_.size(); i += 3) {
        // tagItems_ holds each tag as three items, the text then its two strokes, so a group is
        // shown or hidden together by where its text sits.
        auto* text = static_cast<QCPItemText*>(tagItems_[i]);
        const QPointF at = text->position->coords();
        const bool inside = xAxis->range().contains(at.x()) && yAxis->range().contains(at.y());
        for (std::size_t k = i; k < i + 3 && k < tagItems_.size(); ++k)
            tagItems_[k]->setVisible(inside);
    }
}

void LogChart::updateDepth() {
    // The shadow: the readings shifted right and up by the depth in pixels.
    const QRect r = axisRect()->rect();
    // The depth in pixels is the rect's width times the percent over 400, at least 2: 800 px at
    // 10% gives 20 px. It is then turned into axis units, so the shift stays the same on screen at
    // any zoom.
    const double depthPx = std::max(2.0, r.width() * depthPercent_ / 400.0);
    const double dx = r.width() > 0 ? xAxis->range().size() * depthPx / r.width() : 0;
    const double dy = r.height() > 0 ? yAxis->range().size() * depthPx / r.height() : 0;
    QVector<QCPGraphData> shadow;
    const std::size_t n = std::min(keys_.size(), data_.y.size());
    shadow.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i)
        shadow.append(QCPGraphData(keys_[i] + dx, data_.y[i] + dy));
    depth_->data()->set(shadow, true);
    // A translucent grey, at least 2 px wide and one wider than the readings.
    depth_->setPen(QPen(QColor(0x80, 0x80, 0x80, 0x60), std::max(2, lineWidth_ + 1)));
}

void LogChart::setGridVisible(bool visible) {
    xAxis->grid()->setVisible(visible);
    yAxis->grid()->setVisible(visible);
    redraw();
}

void LogChart::set3D(bool on, int depthPercent) {
    threeD_ = on;
    // The clamp keeps the depth to at most a quarter of the plot's width.
    depthPercent_ = std::clamp(depthPercent, 1, 100);
    depth_->setVisible(on);
    if (on) updateDepth();
    redraw();
}

void LogChart::setLineWidth(int pixels) {
    lineWidth_ = std::clamp(pixels, 1, 100);
    // Reapplies the series pens at the new width; the humidity pen is set separately.
    setLogColours(logColours_);
    humidity_->setPen(QPen(chartTextColour(palette()), lineWidth_));
}

void LogChart::stepHumidityAxis(AxisStep step) {
    yAxis2->setRange(rangeOf(stepRightAxis(rangeOf(yAxis2->range()), step)));
    redraw();
}

// Zooms all three axes by the same percent through zoomAxis.
void LogChart::zoomBy(double percent) {
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2})
        axis->setRange(rangeOf(zoomAxis(rangeOf(axis->range()), percent)));
    redraw();
}

void LogChart::undoZoom() {
    xAxis->setRange(fullX_);
    yAxis->setRange(fullY_);
    yAxis2->setRange(fullY2_);
    redraw();
}

void LogChart::scrollBy(Qt::Orientation orientation, double fraction) {
    // Horizontal scrolls time; vertical scrolls both value axes together.
    if (orientation == Qt::Horizontal) {
        xAxis->setRange(rangeOf(scrollAxis(rangeOf(xAxis->range()), fraction)));
    } else {
        for (QCPAxis* axis : {yAxis, yAxis2})
            axis->setRange(rangeOf(scrollAxis(rangeOf(axis->range()), fraction)));
    }
    redraw();
}

void LogChart::setDragZoom(bool enabled) {
    setSelectionRectMode(enabled ? QCP::srmZoom : QCP::srmNone);
}

// Replaces every earlier tag. Only tags of type 1 are drawn, and only when showUser is set. A
// negative font size is taken as points, -9 giving 9; other sizes keep the font's default.
void LogChart::setTags(std::span<const GraphTag> tags, bool showUser, const QColor& crossColour) {
    for (QCPAbstractItem* item : tagItems_)
        removeItem(item);
    tagItems_.clear();
    if (showUser) {
        for (const GraphTag& tag : tags) {
            if (tag.tagType != 1) continue;
            auto* text = new QCPItemText(this);
            text->setClipToAxisRect(true);
            text->position->setCoords(chartKey(tag.x, data_.timeFormat), tag.y);
            text->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
            text->setText(qs(tag.caption));
            QFont font(qs(tag.fontName));
            if (tag.fontSize < 0) font.setPointSize(-tag.fontSize);
            text->setFont(font);
            text->setColor(colourOf(tag.fontColour));
            tagItems_.push_back(text);
            // Two strokes anchored to the text's position form a cross: k = 0 runs from 10 to -10
            // horizontally, k = 1 from -10 to 10 vertically.
            for (int k = 0; k < 2; ++k) {
                auto* stroke = new QCPItemLine(this);
                stroke->setPen(QPen(crossColour, 1));
                stroke->start->setParentAnchor(text->position);
                stroke->end->setParentAnchor(text->position);
                stroke->start->setCoords(k == 0 ? 10 : 0, k == 0 ? 0 : -10);
                stroke->end->setCoords(k == 0 ? -10 : 0, k == 0 ? 0 : 10);
                tagItems_.push_back(stroke);
            }
        }
    }
    redraw();
}

// Finds the reading nearest the pixel's key. lower_bound gives the first key at or past it, and
// the earlier key wins when it is strictly nearer or the cursor is past the end. Keys 10 and 20
// with the cursor at 14 give i = 1, then 4 < 6 steps back to 0. The result is in data units, not
// keys.
bool LogChart::readingAt(double pixelX, double& x, double& y) const {
    if (keys_.empty()) return false;
    const double key = xAxis->pixelToCoord(pixelX);
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    std::size_t i = static_cast<std::size_t>(it - keys_.begin());
    if (i == keys_.size() || (i > 0 && key - keys_[i - 1] < keys_[i] - key)) --i;
    x = data_.x[i];
    y = data_.y[i];
    return true;
}

// A hidden chart is not replotted; showEvent draws it once it appears.
void LogChart::redraw() {
    if (isVisible()) {
        replot();
        return;
    }
    // What an image or a file of the chart draws stays up to date; the pixels wait.
    updateBands();
    if (threeD_) updateDepth();
    stale_ = true;
}

void LogChart::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    if (stale_) {
        stale_ = false;
        replot();
    }
}

void LogChart::resizeEvent(QResizeEvent* event) {
    QCustomPlot::resizeEvent(event); // draws the chart at its new size
    // The base class has drawn the chart, so a pending replot is no longer needed.
    stale_ = false;
}

void LogChart::wheelEvent(QWheelEvent* event) {
    // The wheel zooms the time axis about the time under the cursor: forward in, back out,
    // never out beyond the whole graph.
    const double steps = event->angleDelta().y() / 120.0;
    if (!hasGraph() || steps == 0 || !insidePlot(event->position().toPoint())) {
        event->ignore();
        return;
    }
    // Scales the span about the cursor's key: with 0 to 100, key 50 and one notch forward, 0.8
    // gives 10 to 90; one notch back gives a factor of 1.25.
    const double factor = std::pow(0.8, steps);
    const double key = xAxis->pixelToCoord(event->position().x());
    const QCPRange now = xAxis->range();
    QCPRange next((now.lower - key) * factor + key, (now.upper - key) * factor + key);
    if (next.size() >= fullX_.size()) next = fullX_;
    // Below a millionth of the full span the zoom stops and leaves the range as it is; the event
    // is still accepted.
    if (next.size() > fullX_.size() * 1e-6) {
        xAxis->setRange(next);
        redraw();
    }
    event->accept();
}

void LogChart::mouseMoveEvent(QMouseEvent* event) {
    // The library handles the event first; a signal then reports the nearest reading, in data
    // units.
    QCustomPlot::mouseMoveEvent(event);
    double x = 0, y = 0;
    if (readingAt(event->position().x(), x, y)) emit cursorMoved(x, y);
}

void LogChart::mousePressEvent(QMouseEvent* event) {
    // Presses and releases report both the widget point and the nearest reading.
    QCustomPlot::mousePressEvent(event);
    double x = 0, y = 0;
    const QPoint at = event->position().toPoint();
    if (readingAt(event->position().x(), x, y)) emit pressedAt(at, x, y);
}

void LogChart::mouseReleaseEvent(QMouseEvent* event) {
    QCustomPlot::mouseReleaseEvent(event);
    double x = 0, y = 0;
    const QPoint at = event->position().toPoint();
    if (readingAt(event->position().x(), x, y)) emit releasedAt(at, x, y);
}

// Renders at the given size, independent of the widget's own size.
QImage LogChart::image(int width, int height) {
    return toPixmap(width, height).toImage();
}

bool LogChart::saveGraph(const std::filesystem::path& file, int width, int height,
                         std::string& error) {
    return saveChart(*this, file, width, height, error);
}

bool saveChart(QCustomPlot& plot, const std::filesystem::path& file, int width, int height,
               std::string& error) {
    // The extension is compared in lower case, so .PNG and .Png count as PNG.
    std::string ext = file.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Each format renders into memory. The file is written only after rendering, and an unknown
    // extension returns before anything is written.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (ext == ".png") {
        // Light compression: a graph file in a fraction of the time, a little larger.
        if (!plot.toPixmap(width, height).save(&buffer, "PNG", 80)) {
            error = "the image could not be made";
            return false;
        }
    } else if (ext == ".svg") {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(width, height));
        // A view box equal to the size makes one SVG unit one plot pixel.
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setTitle(plot.objectName());
        QCPPainter painter;
        painter.begin(&svg);
        plot.toPainter(&painter, width, height);
        painter.end();
    } else if (ext == ".pdf") {
        QPdfWriter pdf(&buffer);
        pdf.setCreator("Frostwick");
        // A page of width by height points at 72 dots per inch, with no margins, makes one plot
        // pixel one point.
        pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(72);
        QCPPainter painter;
        painter.begin(&pdf);
        // Both modes are set, so the drawing stays vector and uses no cached pixmaps.
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        plot.toPainter(&painter, width, height);
        painter.end();
    } else {
        error = "the file name must end in .png, .svg or .pdf";
        return false;
    }
    buffer.close();
    return writeFileAtomically(
        file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &error);
}

namespace {

// One bar of the histogram chart: its label, its height and its colour class.
struct HistogramBar {
    QString label;
    double value = 0;
    // Indexes the three bar sets in fillHistogramChart.
    std::size_t colourClass = 1; // 0 low, 1 normal, 2 high
};

// A DS1921's own bins, coloured by the bin's lowest raw count against the thresholds.
std::vector<HistogramBar> loggerBins(const ResultsRecord& record,
                                     const ThermochronOptions& options) {
    std::vector<HistogramBar> bars;
    const TempDisplay display = options.display();
    for (const HistogramBin& bin : record.histogram) {
        // Empty bins are skipped. A bin whose lowest raw count is below the low threshold is low,
        // and above the high threshold is high; a count equal to either stays normal.
        if (bin.count == 0) continue;
        HistogramBar bar;
        bar.label = qs(histogramLabel(bin, record.modelCode, record.tcHighRes, display));
        bar.value = static_cast<double>(histogramValue(
            bin, options.histogramFormat, record.mission.sampleRate, record.mission.missionCount));
        if (bin.lowerEdgeCount < record.mission.lowThreshold)
            bar.colourClass = 0;
        else if (bin.lowerEdgeCount > record.mission.highThreshold)
            bar.colourClass = 2;
        bars.push_back(std::move(bar));
    }
    return bars;
}

// A logger without a histogram of its own: the readings counted as the histogram table counts
// them, each bin coloured by its lower edge against the thresholds in degrees.
std::vector<HistogramBar> readingBins(const ResultsRecord& record,
                                      const ThermochronOptions& options) {
    std::vector<HistogramBar> bars;
    // Converts the raw thresholds to °C, the unit the edges are compared in.
    const double lowC = countToC(record.mission.lowThreshold, record.modelCode, 0, 0, 0, 0, false);
    const double highC =
        countToC(record.mission.highThreshold, record.modelCode, 0, 0, 0, 0, false);
    const bool known = isKnownModel(record.modelCode);
    for (const auto& [label, value] : histogramTableRows(record, options)) {
        HistogramBar bar;
        bar.label = qs(label);
        // strtod reads the leading number, giving 0 when there is none.
        bar.value = std::strtod(value.c_str(), nullptr);
        // The label is the bin's lower edge in the display unit (raw counts are labelled in
        // degrees Celsius).
        const double edge = std::strtod(label.c_str(), nullptr);
        const double edgeC =
            options.tempFormat == TempFormat::Fahrenheit ? (edge - 32) * 5 / 9 : edge;
        // The 1e-9 tolerance keeps an edge equal to a threshold normal; on models that are not
        // known, every bar stays normal.
        if (known && edgeC < lowC - 1e-9)
            bar.colourClass = 0;
        else if (known && edgeC > highC + 1e-9)
            bar.colourClass = 2;
        bars.push_back(std::move(bar));
    }
    return bars;
}

} // namespace

void fillHistogramChart(QCustomPlot& plot, const ResultsRecord& record,
                        const ThermochronOptions& options, const LogColours& colours) {
    // Clears earlier bars and value labels, so the chart can be filled again.
    plot.clearPlottables();
    plot.clearItems();
    styleChart(plot);
    addTitle(plot, qs(translate("Temperature histogram", "RSTemperatureHistogram")));
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    std::array<QCPBars*, 3> bars{};
    const PointColour classes[3] = {PointColour::Low, PointColour::Normal, PointColour::High};
    // One bar set per colour class, so each class draws in its own colour, with an outline a
    // darker shade of the fill.
    for (std::size_t k = 0; k < bars.size(); ++k) {
        bars[k] = new QCPBars(plot.xAxis, plot.yAxis);
        const QColor c = colourOf(colours.pointColour(classes[k]));
        bars[k]->setBrush(c);
        bars[k]->setPen(QPen(c.darker(140)));
        bars[k]->setWidth(0.7);
    }
    double position = 0, top = 0;
    const std::vector<HistogramBar> shown =
        record.hasHistogram ? loggerBins(record, options) : readingBins(record, options);
    for (const HistogramBar& bar : shown) {
        // Bars sit at 1, 2, 3 and so on, and the text ticker labels each position.
        ++position;
        bars[bar.colourClass]->addData(position, bar.value);
        // Each bar shows its value above it.
        auto* mark = new QCPItemText(&plot);
        mark->position->setCoords(position, bar.value);
        mark->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        mark->setText(QString::number(bar.value));
        mark->setColor(Qt::black);
        ticker->addTick(position, bar.label);
        top = std::max(top, bar.value);
    }
    plot.xAxis->setTicker(ticker);
    // Past 20 bars the labels are tilted 60 degrees.
    plot.xAxis->setTickLabelRotation(position > 20 ? 60 : 0);
    // Bars of width 0.7 reach 0.35 either side, so 0.3 to n + 0.7 leaves a little room beyond the
    // outer bars.
    plot.xAxis->setRange(0.3, position + 0.7);
    // 12% headroom above the tallest bar leaves room for its value label; with no bars the axis
    // spans 0 to 1.
    plot.yAxis->setRange(0, top > 0 ? top * 1.12 : 1);
    plot.xAxis->grid()->setVisible(false);
    plot.xAxis->setLabel(options.tempFormat == TempFormat::Raw
                             ? qs(translate("Bin", "RSBin"))
                             : qs(translate("Temperature", "RSTemperature")) + " ( " +
                                   qs(options.unitText) + ")");
    switch (options.histogramFormat) {
    case HistogramFormat::Count:
        plot.yAxis->setLabel(qs(translate("Samples", "RSSamples")));
        break;
    case HistogramFormat::Duration:
        plot.yAxis->setLabel(qs(translate("Duration (min)", "RSDurationMin")));
        break;
    case HistogramFormat::Percentage:
        plot.yAxis->setLabel(qs(translate("Percent (%)", "RSPercent")));
        break;
    }
    plot.replot();
}

void fillAlarmChart(QCustomPlot& plot, const ResultsRecord& record, const LogColours& colours) {
    // Clears earlier items; the chart draws its periods as rectangle items, not plottables.
    plot.clearItems();
    styleChart(plot);
    addTitle(plot, qs(translate("Alarms", "RSAlarms")));
    QSharedPointer<QCPAxisTickerText> rows(new QCPAxisTickerText);
    rows->addTick(0, qs(translate("Low", "RSLOW")));
    rows->addTick(1, qs(translate("High", "RSHIGH")));
    plot.yAxis->setTicker(rows);
    // Low is row 0 and high row 1; -0.6 to 1.6 leaves room around the bars, which reach 0.3 either
    // side of their row.
    plot.yAxis->setRange(-0.6, 1.6);
    plot.yAxis->grid()->setVisible(false);
    setTicker(plot.xAxis, TimeFormat::Absolute);
    double first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();
    for (const AlarmPeriod& period : record.alarmPeriods()) {
        const bool high = period.direction == AlarmDirection::High;
        const double row = high ? 1 : 0;
        const double start = chartKey(period.start, TimeFormat::Absolute);
        // A period of one sample still shows as a bar.
        const double end = std::max(chartKey(period.end, TimeFormat::Absolute), start + 60);
        auto* bar = new QCPItemRect(&plot);
        bar->topLeft->setCoords(start, row + 0.3);
        bar->bottomRight->setCoords(end, row - 0.3);
        const QColor c = colourOf(high ? colours.highLine() : colours.lowLine());
        bar->setBrush(c);
        bar->setPen(QPen(c.darker(140)));
        first = std::min(first, start);
        last = std::max(last, end);
    }
    // first <= last only when at least one period was drawn; the time axis then pads 5% on each
    // side, at least 600 seconds.
    if (first <= last) {
        const double margin = std::max((last - first) * 0.05, 600.0);
        plot.xAxis->setRange(first - margin, last + margin);
    } else {
        // Nothing to draw: the time axis spans the mission, and the chart says why it is
        // empty (a logger that keeps no alarm periods is not said to have had no alarm).
        const auto readings = record.rows();
        const double start =
            chartKey(readings.empty() ? record.mission.missionStart : readings.front().time,
                     TimeFormat::Absolute);
        const double end =
            readings.empty() ? start : chartKey(readings.back().time, TimeFormat::Absolute);
        // With no span from the readings, the axis covers one day from the start.
        plot.xAxis->setRange(start, end > start ? end : start + SecondsPerDay);
        auto* note = new QCPItemText(&plot);
        note->setObjectName("NoAlarms");
        note->position->setType(QCPItemPosition::ptAxisRectRatio);
        note->position->setCoords(0.5, 0.5);
        note->setPositionAlignment(Qt::AlignCenter);
        note->setFont(QFont(plot.font().family(), 12));
        note->setColor(Qt::black);
        note->setText(record.hasAlarms
                          ? qs(translate("No alarms in this mission", "RSNoAlarms"))
                          : qs(translate("This logger keeps no record of its alarm periods.",
                                         "RSNoAlarmRecord")));
    }
    plot.replot();
}

} // namespace fw::chart
