// The chart library on its own, without a window: the time axis, what the log graph shows
// and where, the multigraph's axes, and the graph files it writes.
#include "chart/graph_file.h"
#include "chart/log_chart.h"
#include "chart/multigraph_chart.h"

#include <QApplication>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fw::chart {
namespace {

namespace fs = std::filesystem;

// Builds one QApplication for the whole test run on first use. Every chart test calls it before it
// creates a widget. The offscreen platform is chosen only when QT_QPA_PLATFORM is unset, and it
// must be set before the constructor runs. argc and argv are static because Qt requires them to
// stay valid for the application's lifetime.
QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "chart_tests";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* app = new QApplication(argc, argv); // never destroyed, as Qt's globals want
    return *app;
}

// Ten readings a minute apart from 1 December 2026 08:00, one of them above the limits.
GraphData tenMinutes() {
    GraphData d;
    d.timeFormat = TimeFormat::Absolute;
    const double start = 46357 + 8.0 / 24; // 1 December 2026 08:00 in days since 30/12/1899
    for (int i = 0; i < 10; ++i) {
        // Each step is one minute in days: 1/1440 of a day, because a day has 1440 minutes.
        d.x.push_back(start + i / 1440.0);
        // Readings 0 to 9 rise from 4.0 to 4.9, except reading 6. Reading 6 is 9.5 and is the only
        // one coloured High.
        d.y.push_back(i == 6 ? 9.5 : 4.0 + 0.1 * i);
        d.colours.push_back(i == 6 ? PointColour::High : PointColour::Normal);
    }
    d.title = "Fridge 3";
    return d;
}

// Reads at most n bytes. It then shrinks the string to the bytes actually read, so a short or
// missing file gives a shorter string. Such a string fails the comparison instead of matching on
// zero padding.
std::string head(const fs::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Creates a folder named after the process id and removes it with everything in it when the object
// is destroyed.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("chart_test_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

TEST(ChartTime, KeysOfEveryTimeFormatComeBackUnchanged) {
    // Absolute times become seconds since 1970 (the date-time ticker's unit), the others stay.
    EXPECT_DOUBLE_EQ(chartKey(25569, TimeFormat::Absolute), 0);
    // 25570.5 is 1.5 days after 25569, and 1.5 × 86400 gives 129600 seconds.
    EXPECT_DOUBLE_EQ(chartKey(25570.5, TimeFormat::Absolute), 129600);
    // Every format must survive the round trip chartKey then dataX within 1e-9.
    for (auto format : {TimeFormat::Absolute, TimeFormat::Relative, TimeFormat::Offset})
        for (double x : {0.0, 1.5, 46357.3333333333, 120.0})
            EXPECT_NEAR(dataX(chartKey(x, format), format), x, 1e-9) << int(format) << " " << x;
    // colourValue undoes colourOf.
    EXPECT_EQ(colourValue(colourOf(0x00336699)), 0x00336699u);
    // The low byte is red, so 0x0000FF is pure red.
    EXPECT_EQ(colourOf(0x0000FF), QColor(255, 0, 0)); // the stored value is 0x00BBGGRR
}

TEST(LogChartAxes, ShowEveryReadingAndBothLimitsAndComeBackFromZoomAndScroll) {
    qtApp();
    LogChart chart;
    chart.resize(800, 500);
    const GraphData data = tenMinutes();
    chart.setGraph(data, 2, 8, 2, 8);
    const QCPRange x = chart.xAxis->range(), y = chart.yAxis->range();
    EXPECT_LE(x.lower, chartKey(data.x.front(), data.timeFormat));
    EXPECT_GE(x.upper, chartKey(data.x.back(), data.timeFormat));
    EXPECT_LE(y.lower, 2); // the low limit, below every reading
    EXPECT_GE(y.upper, 9.5);
    EXPECT_FALSE(chart.yAxis2->visible()) << "no humidity axis without humidity";

    // Zooming in narrows the x range. After the scrolls in both directions, undoZoom must restore
    // both ranges exactly.
    chart.zoomBy(120);
    EXPECT_LT(chart.xAxis->range().size(), x.size());
    chart.scrollBy(Qt::Horizontal, 0.1);
    chart.scrollBy(Qt::Vertical, -0.1);
    chart.undoZoom();
    EXPECT_EQ(chart.xAxis->range(), x);
    EXPECT_EQ(chart.yAxis->range(), y);

    // Humidity goes on the right axis, and the left keeps the temperatures.
    GraphData wet = data;
    wet.humidity.assign(wet.x.size(), 55);
    chart.setGraph(wet, 2, 8, 2, 8);
    EXPECT_TRUE(chart.yAxis2->visible());
    EXPECT_LE(chart.yAxis2->range().lower, 55);
    EXPECT_GE(chart.yAxis2->range().upper, 55);
    // Adding humidity leaves the temperature axis exactly as it was.
    EXPECT_EQ(chart.yAxis->range(), y);
}

TEST(LogChartAxes, TheReadingUnderThePointerIsTheNearestOne) {
    qtApp();
    LogChart chart;
    chart.resize(800, 500);
    const GraphData data = tenMinutes();
    double x = 0, y = 0;
    // Before any graph is set there is nothing to find, so readingAt returns false.
    EXPECT_FALSE(chart.readingAt(100, x, y)) << "no reading before a graph is given";
    chart.setGraph(data, 2, 8, 2, 8);
    // Replotting lays out the axes, so coordToPixel gives real pixel positions.
    chart.replot();
    // Maps a reading's x to its pixel through the same chartKey conversion the chart uses.
    const auto pixelOf = [&](double dataX) {
        return chart.xAxis->coordToPixel(chartKey(dataX, data.timeFormat));
    };
    struct Case {
        double pixel;
        std::size_t reading;
    } cases[] = {
        {pixelOf(data.x[6]), 6},
        {pixelOf(data.x[6]) + 0.4 * (pixelOf(data.x[7]) - pixelOf(data.x[6])), 6},
        {pixelOf(data.x[6]) + 0.6 * (pixelOf(data.x[7]) - pixelOf(data.x[6])), 7},
        {pixelOf(data.x.front()) - 50, 0}, // left of the first reading
        {pixelOf(data.x.back()) + 50, 9},  // right of the last
    };
    // The pick goes by the nearest x. At 0.4 of the gap between readings 6 and 7 it gives 6, and
    // at 0.6 it gives 7. Points beyond either end give the first or the last reading.
    for (const auto& c : cases) {
        ASSERT_TRUE(chart.readingAt(c.pixel, x, y));
        EXPECT_DOUBLE_EQ(x, data.x[c.reading]) << c.pixel;
        EXPECT_DOUBLE_EQ(y, data.y[c.reading]) << c.pixel;
    }
}

TEST(GraphFiles, EachFormatIsWrittenAndAnUnknownOneIsRefusedWithNothingLeft) {
    qtApp();
    TempDir dir;
    LogChart chart;
    chart.setGraph(tenMinutes(), 2, 8, 2, 8);
    struct Case {
        const char* name;
        std::string magic;
    } cases[] = {
        {"g.png", "\x89PNG"},
        {"g.PNG", "\x89PNG"},
        {"g.svg", "<?xml"},
        {"g.pdf", "%PDF"},
    };
    // The format comes from the extension, in any letter case, and is checked by the file's
    // leading bytes. Each file is removed so that the emptiness check below covers only the
    // refused names.
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(chart.saveGraph(dir.path / c.name, 640, 480, error)) << c.name << error;
        EXPECT_EQ(head(dir.path / c.name, c.magic.size()), c.magic) << c.name;
        fs::remove(dir.path / c.name);
    }
    std::string error;
    QImage png;
    // The written image has exactly the pixel size asked for.
    ASSERT_TRUE(chart.saveGraph(dir.path / "size.png", 640, 480, error));
    ASSERT_TRUE(png.load(QString::fromStdString((dir.path / "size.png").string())));
    EXPECT_EQ(png.size(), QSize(640, 480));
    fs::remove(dir.path / "size.png");

    // An unsupported extension, no extension and a missing parent folder must each fail with a
    // message.
    for (const char* name : {"g.jpg", "g", "missing/g.png"}) {
        error.clear();
        EXPECT_FALSE(chart.saveGraph(dir.path / name, 640, 480, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    // The folder must be empty, so a refusal may leave no file behind.
    EXPECT_TRUE(fs::is_empty(dir.path)) << "no file, whole or partial, after a refusal";
}

// Draws through renderGraphFile with no LogChart. The request points at data, so data must outlive
// the call.
TEST(GraphFiles, TheOffscreenGraphFileHasTheSizeAskedFor) {
    qtApp();
    TempDir dir;
    const GraphData data = tenMinutes();
    GraphRequest request;
    request.data = &data;
    request.colours = data.colours;
    request.lowLimit = request.lowC = 2;
    request.highLimit = request.highC = 8;
    request.out = dir.path / "offscreen.png";
    request.width = 500;
    request.height = 300;
    std::string error;
    ASSERT_TRUE(renderGraphFile(request, error)) << error;
    QImage png;
    ASSERT_TRUE(png.load(QString::fromStdString(request.out.string())));
    EXPECT_EQ(png.size(), QSize(500, 300));
}

TEST(MultigraphAxes, FitEverySeriesAndPutHumidityOnTheRight) {
    qtApp();
    MultigraphChart chart;
    chart.setTimeAxis("Time", TimeFormat::Relative);
    EXPECT_FALSE(chart.rightAxisInUse());
    MultigraphSeries cold, warm, humidity;
    cold.title = "cold";
    cold.x = {0, 10, 20};
    cold.y = {-18, -20, -19};
    warm.title = "warm";
    warm.x = {5, 15, 40};
    warm.y = {3, 7, 5};
    humidity.title = "humidity";
    humidity.x = {0, 40};
    humidity.y = {40, 80};
    // Only a series flagged rightAxis brings the right axis into use.
    humidity.rightAxis = true;
    chart.setSeries(0, cold);
    chart.setSeries(1, warm);
    EXPECT_FALSE(chart.rightAxisInUse());
    chart.setSeries(2, humidity);
    EXPECT_TRUE(chart.rightAxisInUse());

    // The axes cover every series together: x runs from 0 (cold) to 40 (warm and humidity), and
    // the left axis runs from -20 to 7.
    const QCPRange x = chart.xAxis->range(), left = chart.yAxis->range();
    EXPECT_LE(x.lower, 0);
    EXPECT_GE(x.upper, 40);
    EXPECT_LE(left.lower, -20);
    EXPECT_GE(left.upper, 7);
    EXPECT_LT(left.upper, 40) << "humidity does not stretch the temperature axis";
    EXPECT_LE(chart.yAxis2->range().lower, 40);
    EXPECT_GE(chart.yAxis2->range().upper, 80);

    // An emptied series leaves the axes and the right axis goes when no humidity is left.
    chart.setSeries(2, MultigraphSeries{});
    // Emptying the only right-axis series takes the right axis out of use.
    EXPECT_FALSE(chart.rightAxisInUse());
    chart.setSeries(0, MultigraphSeries{});
    // With cold gone, the lowest left value is warm's 3, so the axis no longer reaches -18.
    EXPECT_GT(chart.yAxis->range().lower, -18);

    // Out-of-range indexes are ignored; the thirteen colours are all different.
    chart.setSeries(MultigraphChart::SeriesCount, cold);
    chart.setSeries(-1, cold);
    // Compares every pair of series indexes once.
    for (int i = 0; i < MultigraphChart::SeriesCount; ++i)
        for (int j = i + 1; j < MultigraphChart::SeriesCount; ++j)
            EXPECT_NE(MultigraphChart::seriesColour(i), MultigraphChart::seriesColour(j)) << i << j;
}

} // namespace
} // namespace fw::chart
