// The Log tab's graph, the Histogram and Alarms charts and the statistics panel on the real
// main window, with results files reloaded into it; screenshots in light and dark palettes.

#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "core/date_time.h"
#include "log_graph_panel_peer.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"
#include "qt_test_app.h"
#include "screenshots.h"
#include "support/results_file_builder.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

using chart::LogChart;
using test::DarkPalette;
using test::graphUi;
using test::ResultsFileBuilder;
using test::screenshotFolder;
using test::ui;

// Encoded date-time for a whole minute. The optional result is read without a check, so the date
// given must be a valid one.
double at(int y, int mo, int d, int h, int mi) {
    return *encodeDateTime(CivilDateTime{y, mo, d, h, mi, 0, 0});
}

// A DS1921G fridge mission (count c is c / 2 - 40 °C): 10-minute samples between 0 and 12 °C,
// limits 2 and 8 °C, a histogram and one low and two high alarm periods.
ResultsFileBuilder ds1921WithAlarms(int samples = 288) {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    auto& s = b.state();
    // Mission and device sample counts both equal the number of samples written.
    s.missionCount = s.lastMissionCount = samples;
    s.deviceCount = samples;
    s.sampleRate = 10;
    s.missionStartDate = at(2024, 3, 12, 10, 0);
    s.currentDate = at(2024, 3, 14, 10, 0);
    s.lowThreshold = 84;  // 2 °C
    s.highThreshold = 96; // 8 °C
    // One byte per sample.
    std::vector<uint8_t> log(static_cast<std::size_t>(samples));
    // 64 histogram bins, each 4 counts wide, so count c falls in bin c / 4.
    std::vector<uint16_t> bins(64, 0);
    for (int i = 0; i < samples; ++i) {
        // A 72-sample cycle, 12 hours at 10 minutes per sample: counts climb from 80 to 104 and
        // fall back, i.e. 0 to 12 °C. At phase 36, (72 - 36) * 2 / 3 = 24 gives the top count 104.
        const int phase = i % 72;
        const int c = 80 + (phase < 36 ? phase * 2 / 3 : (72 - phase) * 2 / 3);
        log[std::size_t(i)] = static_cast<uint8_t>(c);
        ++bins[std::size_t(c / 4)];
    }
    b.log(log);
    b.histogram(bins);
    // Alarm stamps: 3 bytes first sample, 1 byte length; low entries first, high from 12.
    b.device(0x0220, {1, 0, 0, 6});
    b.device(0x0250, {20, 0, 0, 14});
    b.device(0x0254, {92, 0, 0, 14});
    // Text on the first user page.
    b.userPage(0, "Dairy fridge");
    return b;
}

ResultsFileBuilder ds1923(int samples = 400) {
    auto b = ResultsFileBuilder::forModel(model::DS1923);
    b.device(0x0213, {0x03}); // temperature and humidity, one byte each
    auto& s = b.big();
    s.lowThreshold = 86;  // 2 °C
    s.highThreshold = 98; // 8 °C
    s.missionCount = samples;
    s.sampleRate = 15;
    s.missionStartDate = at(2024, 3, 12, 10, 0);
    // Temperature bytes fill the first half of the log and humidity bytes start at 4096.
    std::vector<uint8_t> log(8192, 0);
    for (int i = 0; i < samples; ++i) {
        // Temperature counts step through 90..103, one step every 8 samples; humidity counts cycle
        // through 110..167 in steps of 3.
        log[std::size_t(i)] = static_cast<uint8_t>(90 + (i / 8) % 14);
        log[std::size_t(4096 + i)] = static_cast<uint8_t>(110 + (i * 3) % 60);
    }
    b.log(log);
    return b;
}

class LogGraphTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        settings_->setValue("FormControl", "ThePort", "-1");
        // Both options are set so the Histogram and Alarms charts are built.
        settings_->setValue("FormControl", "ShowHistogram", "1");
        settings_->setValue("FormControl", "ShowAlarms", "1");
    }
    std::unique_ptr<MainWindow> window() {
        MainWindowEnvironment env = environment();
        // The save-file dialog returns saveAnswer_, which stays empty until a test sets it.
        env.dialogs.saveFile = [this](const QString&, const QString&) { return saveAnswer_; };
        auto w = std::make_unique<MainWindow>("Frostwick", env);
        // A fixed size, so screenshots and pixel positions on the chart do not depend on the
        // screen.
        w->resize(1366, 768);
        return w;
    }
    std::unique_ptr<MainWindow> reloaded(const ResultsFileBuilder& b, const char* name) {
        auto w = window();
        w->show();
        // Writes the mission into the temporary folder, then loads it as a results file.
        w->files().reloadFile(QString::fromStdString(b.writeIn(tmp_, name).string()));
        ui(*w).tabControl->setCurrentWidget(ui(*w).logTab); // the Summary comes first
        // Lets layout finish, so axis rectangles and visibility are real when the test reads them.
        QApplication::processEvents();
        return w;
    }
    static LogGraphPanel& panel(MainWindow& w) { return *ui(w).logGraph; }
    // Shows the tab, lets it paint, and saves a grab of the whole window under the screenshot
    // folder.
    static void shoot(MainWindow& w, QWidget* tab, const QString& name) {
        ui(w).tabControl->setCurrentWidget(tab);
        QApplication::processEvents();
        const QString file = screenshotFolder() + "/" + name;
        EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
    }
    QString saveAnswer_;
};

TEST_F(LogGraphTest, EveryMissionShowsItsGraphHistogramAndAlarms) {
    auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
    auto g = graphUi(panel(*w));
    ASSERT_TRUE(g.chart->hasGraph());
    EXPECT_EQ(g.chart->graphData().y.size(), 288u);
    // The slider works in raw counts: 84 and 96 are the 2 and 8 °C limits.
    EXPECT_EQ(g.graphSlider->low(), 84);
    EXPECT_EQ(g.graphSlider->high(), 96);
    EXPECT_EQ(g.limitLow->text(), QString::fromUtf8("Low limit: 2 \xC2\xB0"
                                                    "C"));
    EXPECT_EQ(g.limitHigh->text(), QString::fromUtf8("High limit: 8 \xC2\xB0"
                                                     "C"));
    // Readings 0..12 °C: the axis holds them and both limits.
    EXPECT_LE(g.chart->yAxis->range().lower, 0);
    EXPECT_GE(g.chart->yAxis->range().upper, 12);
    EXPECT_FALSE(g.humidityButtons->isVisible());
    EXPECT_FALSE(g.chart->yAxis2->visible());
    // Histogram bars and the three alarm bars.
    int bars = 0;
    for (int i = 0; i < g.histogramChart->plottableCount(); ++i)
        if (auto* b = qobject_cast<QCPBars*>(g.histogramChart->plottable(i)))
            bars += b->dataCount();
    EXPECT_EQ(bars, 7); // counts 80..104: bins 20 to 26
    // One alarm item for each of the three alarm entries.
    EXPECT_EQ(g.alarmChart->itemCount(), 3);
}

TEST_F(LogGraphTest, HumidityOnTheRightAxis) {
    auto w = reloaded(ds1923(), "humid.sav");
    auto g = graphUi(panel(*w));
    EXPECT_TRUE(g.chart->yAxis2->visible());
    EXPECT_TRUE(g.humidityButtons->isVisible());
    const QCPRange before = g.chart->yAxis2->range();
    g.button("BtnRightExpand")->click();
    // Expand raises the lower end by a tenth of the span; e.g. a range of 0..100 becomes 10..100.
    EXPECT_NEAR(g.chart->yAxis2->range().lower, before.lower + before.size() * 0.1, 1e-9);
    g.button("BtnRightUp")->click();
    EXPECT_LT(g.chart->yAxis2->range().upper, before.upper);
}

TEST_F(LogGraphTest, LimitsMoveTheBandsAtOnceAndRecolourOnceAfterFiveSeconds) {
    auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
    auto g = graphUi(panel(*w));
    const std::vector<PointColour> before = g.chart->pointColours();
    // Five moves in a row; each restarts the one single-shot timer, so recolouring happens once.
    for (int k = 1; k <= 5; ++k)
        g.graphSlider->setLimits(84 + k, 96 - k);
    // Counts 89 and 91 after five steps: 89 / 2 - 40 = 4.5 and 91 / 2 - 40 = 5.5.
    EXPECT_EQ(g.limitLow->text(), QString::fromUtf8("Low limit: 4.5 \xC2\xB0"
                                                    "C"));
    EXPECT_EQ(g.limitHigh->text(), QString::fromUtf8("High limit: 5.5 \xC2\xB0"
                                                     "C"));
    EXPECT_TRUE(g.recolourTimer->isActive());
    EXPECT_EQ(g.recolourTimer->interval(), 5000);
    EXPECT_TRUE(g.recolourTimer->isSingleShot());
    EXPECT_EQ(g.chart->pointColours(), before); // not yet
    // Called directly instead of waiting five seconds.
    g.panel.recolourByLimits();                 // what the timer's timeout runs
    EXPECT_FALSE(g.recolourTimer->isActive());
    const auto& data = g.chart->graphData();
    const auto& after = g.chart->pointColours();
    // Above 5.5 is High, below 4.5 is Low, and each limit itself counts as Normal.
    for (std::size_t i = 0; i < data.y.size(); ++i) {
        const PointColour expected = data.y[i] > 5.5   ? PointColour::High
                                     : data.y[i] < 4.5 ? PointColour::Low
                                                       : PointColour::Normal;
        ASSERT_EQ(after[i], expected) << i;
    }
}

TEST_F(LogGraphTest, SliderTrackClick) {
    auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
    auto g = graphUi(panel(*w));
    LimitSlider& s = *g.graphSlider;
    // yOf gives the pixel row of a count on the track.
    s.clickTrack(s.yOf(250)); // above the high thumb: it moves there
    // The new high is the count for that row within the track's usable height, i.e. the height
    // less an EndOffset at each end.
    EXPECT_EQ(s.high(), sliderClickCode(s.yOf(250), s.height() - 2 * LimitSlider::EndOffset));
    EXPECT_EQ(s.low(), 84);
    const int high = s.high();
    s.clickTrack(s.yOf(86)); // within 5 codes of the low thumb: nothing
    EXPECT_EQ(s.low(), 84);
    EXPECT_EQ(s.high(), high);
    s.clickTrack(s.yOf(20)); // below the low thumb
    // Within 2 counts, since a pixel row covers more than one count.
    EXPECT_NEAR(s.low(), 20, 2);
}

TEST_F(LogGraphTest, TagsCursorAndZoom) {
    auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
    auto g = graphUi(panel(*w));
    LogChart& chart = *g.chart;
    const QPoint middle = chart.axisRect()->rect().center();
    // Moving over the plot fills in the two read-out labels.
    QTest::mouseMove(&chart, middle);
    EXPECT_TRUE(g.xValueText->text().startsWith("Y: ")) << g.xValueText->text().toStdString();
    EXPECT_TRUE(g.yValueText->text().startsWith("X: 1")) << g.yValueText->text().toStdString();

    g.button("AddTagBtn")->click();
    // A click in the plot places a tag and ends Add mode.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(g.addTag);
    ASSERT_EQ(g.tags.count(), 1);
    EXPECT_NE(g.tags.tags()[0].caption.find("TagCaption"), std::string::npos);
    // A click outside the plot places nothing and ends "Add".
    g.button("AddTagBtn")->click();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(g.addTag);
    EXPECT_EQ(g.tags.count(), 1);
    // Each tag needs Add pressed again, since each click ends the mode.
    for (int k = 0; k < 40; ++k) {
        g.button("AddTagBtn")->click();
        QTest::mouseClick(&chart, Qt::LeftButton, {}, middle + QPoint(k, 0));
    }
    EXPECT_EQ(g.tags.count(), 40);
    g.button("Button5")->click(); // Clear All
    EXPECT_EQ(g.tags.count(), 0);

    const QCPRange full = chart.xAxis->range();
    g.button("BtnZoomIn")->click();
    // One zoom-in divides the time span by 1.2.
    EXPECT_NEAR(chart.xAxis->range().size(), full.size() / 1.2, full.size() * 1e-9);
    g.button("SpeedButton1")->click();
    // SpeedButton1 moves the view to later times.
    EXPECT_GT(chart.xAxis->range().center(), full.center());
    // Button3 restores the whole time range.
    g.button("Button3")->click();
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, full.lower);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, full.upper);
}

TEST_F(LogGraphTest, ReadingsStayClearOfThePlotsEdgesAndHumidityHasALegend) {
    const struct {
        const char* name;
        ResultsFileBuilder file;
        bool humidity;
    } cases[] = {{"ds1921", ds1921WithAlarms(), false}, {"ds1923", ds1923(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = reloaded(c.file, "mission.sav");
        LogChart& chart = *graphUi(panel(*w)).chart;
        // Each end of the axis must lie at least 4% of its span beyond the extreme value; e.g. an
        // axis 0..100 needs the lowest value at 4 or more. The ASSERT inside the lambda leaves
        // only the lambda.
        auto clear = [](const QCPRange& axis, const std::vector<double>& values) {
            ASSERT_FALSE(values.empty());
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            EXPECT_LE(axis.lower, *lo - axis.size() * 0.04) << *lo << " " << axis.lower;
            EXPECT_GE(axis.upper, *hi + axis.size() * 0.04) << *hi << " " << axis.upper;
        };
        clear(chart.yAxis->range(), chart.graphData().y);
        // Only a chart with humidity has a legend.
        EXPECT_EQ(chart.legend->visible(), c.humidity);
        if (!c.humidity) continue;
        clear(chart.yAxis2->range(), chart.graphData().humidity);
        ASSERT_EQ(chart.legend->itemCount(), 2);
        QStringList names;
        for (int i = 0; i < chart.legend->itemCount(); ++i)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(chart.legend->item(i)))
                names << item->plottable()->name();
        EXPECT_EQ(names.size(), 2);
        EXPECT_TRUE(names.value(0).startsWith("Temperature")) << names.join('|').toStdString();
        EXPECT_TRUE(names.value(1).startsWith("Humidity")) << names.join('|').toStdString();
    }
}

TEST_F(LogGraphTest, TheMouseWheelZoomsTheTimeAxisAboutTheCursor) {
    auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
    LogChart& chart = *graphUi(panel(*w)).chart;
    const QRect plot = chart.axisRect()->rect();
    const QCPRange full = chart.xAxis->range(), fullY = chart.yAxis->range();
    // Sends a vertical wheel event at a point in chart coordinates; 120 is one notch.
    auto wheel = [&](QPoint at, int delta) {
        QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
    };
    const QPoint cursor(plot.left() + plot.width() / 4, plot.center().y());
    const double under = chart.xAxis->pixelToCoord(cursor.x());
    wheel(cursor, 120);
    // One notch in keeps 0.8 of the span, centred so the time under the cursor stays put.
    EXPECT_NEAR(chart.xAxis->range().size(), full.size() * 0.8, full.size() * 1e-9);
    EXPECT_NEAR(chart.xAxis->pixelToCoord(cursor.x()), under, full.size() * 1e-6)
        << "the time under the cursor stays under it";
    EXPECT_EQ(chart.yAxis->range(), fullY) << "the values keep their axis";
    wheel(cursor, 240);
    // Two notches in keep 0.8 * 0.8 = 0.64 of the span, on top of the earlier 0.8.
    EXPECT_NEAR(chart.xAxis->range().size(), full.size() * 0.64 * 0.8, full.size() * 1e-9);
    // Outside the plot the wheel does nothing; out again stops at the whole graph.
    const QCPRange zoomed = chart.xAxis->range();
    wheel(QPoint(2, 2), 120);
    EXPECT_EQ(chart.xAxis->range(), zoomed);
    // Six notches out would pass the whole graph; the range stops at the full span.
    wheel(cursor, -120 * 6);
    EXPECT_EQ(chart.xAxis->range(), full);
    // The buttons' zoom and "undo zoom" work over a wheel zoom.
    wheel(cursor, 120);
    graphUi(panel(*w)).button("Button3")->click();
    EXPECT_EQ(chart.xAxis->range(), full);
}

// A chart is drawn when it can be seen: one given new readings while hidden shows them,
// not its old picture, once shown again at the same size.
TEST(LogChartDrawing, ReadingsGivenWhileHiddenAreDrawnWhenShown) {
    test::qtApp();
    // 200 readings in a straight line with the given slope, all coloured Normal, on an offset time
    // axis.
    auto graph = [](double slope) {
        GraphData d;
        d.timeFormat = TimeFormat::Offset;
        for (int i = 0; i < 200; ++i) {
            d.x.push_back(i);
            d.y.push_back(2.0 + slope * i);
        }
        d.colours.assign(d.x.size(), PointColour::Normal);
        return d;
    };
    LogChart drawnVisible, drawnHidden;
    for (LogChart* c : {&drawnVisible, &drawnHidden}) {
        c->resize(400, 300);
        c->setGraph(graph(0.01), 2, 8, 2, 8);
        c->show();
    }
    // One chart is hidden while both get the steeper line; once shown again its picture must match
    // the chart that stayed visible.
    drawnHidden.hide();
    for (LogChart* c : {&drawnHidden, &drawnVisible})
        c->setGraph(graph(0.03), 2, 8, 2, 8);
    drawnHidden.show();
    EXPECT_EQ(drawnHidden.grab().toImage(), drawnVisible.grab().toImage());
}

// Replots first so each tag's visibility reflects the current range, then counts visible text
// items.
int visibleTagTexts(LogChart& chart) {
    chart.replot();
    int n = 0;
    for (int i = 0; i < chart.itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(chart.item(i)); text && text->visible()) ++n;
    return n;
}

TEST_F(LogGraphTest, ATagOutsideTheZoomedRangeIsHiddenUntilZoomedBack) {
    auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
    auto g = graphUi(panel(*w));
    LogChart& chart = *g.chart;
    const QRect plot = chart.axisRect()->rect();
    g.button("AddTagBtn")->click();
    // The tag goes 20 pixels from the left edge of the plot.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(plot.left() + 20, plot.center().y()));
    ASSERT_EQ(g.tags.count(), 1);
    EXPECT_EQ(visibleTagTexts(chart), 1);
    for (int k = 0; k < 4; ++k)
        g.button("BtnZoomIn")->click(); // the middle only
    EXPECT_EQ(visibleTagTexts(chart), 0);
    g.button("Button3")->click();
    EXPECT_EQ(visibleTagTexts(chart), 1);
}

TEST_F(LogGraphTest, NoTagsOrRowSelectionOnATimeAxisInMinutes) {
    // Time format 1 gives a time axis in minutes.
    settings_->setValue("FormControl", "optTimeFormat", "1");
    auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
    auto g = graphUi(panel(*w));
    g.button("AddTagBtn")->click();
    QTest::mouseClick(g.chart, Qt::LeftButton, {}, g.chart->axisRect()->rect().center());
    EXPECT_EQ(g.tags.count(), 0);
    // No tag is placed and Add stays on.
    EXPECT_TRUE(g.addTag); // still waiting for a click on a date axis
    EXPECT_EQ(g.chart->xAxis->label(), "Sample (minutes)");
}

TEST_F(LogGraphTest, StatisticsAllSelectedAndDrag) {
    // Only 24 samples, so the whole mission fits in the counts checked below.
    auto w = reloaded(ds1921WithAlarms(24), "fridge.sav");
    auto g = graphUi(panel(*w));
    g.button("AnalyseBtn")->click();
    ASSERT_TRUE(g.analysePanel->isVisible());
    g.button("AnalyseAllBtn")->click();
    EXPECT_EQ(g.countText->text(), "Count: 24");
    EXPECT_EQ(g.minValue->text(), "Min: 0.0 \xC2\xB0"
                                  "C");
    EXPECT_TRUE(g.icedaysTxt->text().startsWith("Icedays: ")) << g.icedaysTxt->text().toStdString();

    ui(*w).readingsTable->selectRow(2);
    // Row 2 and two Shift+Down steps select rows 2 to 4, which gives three readings.
    QTest::keyClick(ui(*w).readingsTable, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(ui(*w).readingsTable, Qt::Key_Down, Qt::ShiftModifier);
    g.button("AnalyseSelectedBtn")->click();
    EXPECT_EQ(g.countText->text(), "Count: 3");

    // A drag right to left analyses the same rows as left to right.
    LogChart& chart = *g.chart;
    const QRect plot = chart.axisRect()->rect();
    const QPoint a(plot.left() + plot.width() / 4, plot.center().y());
    const QPoint b(plot.left() + plot.width() * 3 / 4, plot.center().y());
    // A drag from a quarter to three quarters across the plot selects the readings under it.
    QTest::mousePress(&chart, Qt::LeftButton, {}, a);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, b);
    const int forward = panel(*w).statistics().count;
    QTest::mousePress(&chart, Qt::LeftButton, {}, b);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, a);
    EXPECT_EQ(panel(*w).statistics().count, forward);
    // The drag covers part of the mission, neither a few samples nor all 24.
    EXPECT_GT(forward, 5);
    EXPECT_LT(forward, 24);

    // The next mission read: the strip shows its figures, not the last one's.
    w->files().reloadFile(
        QString::fromStdString(ds1921WithAlarms(10).writeIn(tmp_, "next.sav").string()));
    QApplication::processEvents();
    EXPECT_EQ(g.countText->text(), "Count: 10");
}

TEST_F(LogGraphTest, RiSetupIsReadBackAtStart) {
    // The setting is read when the panel is built, before any file is loaded.
    settings_->setValue("Global", "RIProductType", "3");
    auto w = window();
    EXPECT_EQ(graphUi(panel(*w)).riProductType, 3);
}

TEST_F(LogGraphTest, ColoursStylesAndToolbarStateAreKept) {
    auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
    auto g = graphUi(panel(*w));
    // The colour dialog answers magenta, then is cancelled.
    std::optional<QColor> answer = QColor(0xFF, 0x00, 0xFF);
    // Replaces the colour dialog: the hook returns the colour to use, or nothing when the dialog
    // is cancelled.
    g.hooks.pickColour = [&answer](const QColor&) { return answer; };
    g.button("LowLine")->click();
    // The colour is saved as a decimal number.
    EXPECT_EQ(settings_->value("Global", "LowLine"), std::to_string(0xFF00FF));
    EXPECT_EQ(g.chart->logColours().lowLine(), 0xFF00FFu);
    // A new colour starts the recolour timer.
    EXPECT_TRUE(g.recolourTimer->isActive());
    answer.reset();
    g.button("NormalLine")->click();
    // A cancelled pick saves nothing and leaves the built-in colour.
    EXPECT_FALSE(settings_->value("Global", "NormalLine").has_value());
    EXPECT_EQ(g.chart->logColours().normalLine(), 0x008000u);

    g.lowShadeStyle->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which Qt only emits on user choice, so the signal
    // is emitted here.
    emit g.lowShadeStyle->activated(3);
    EXPECT_EQ(settings_->value("Global", "LowShadeStyle"), "3");
    g.show3D->setChecked(true);
    // Turning 3D on sets the percentage to 10; turning it off sets it back to 1.
    EXPECT_EQ(g.percent->value(), 10);
    EXPECT_TRUE(g.chart->is3D());
    EXPECT_EQ(settings_->value("FormControl", "Show3D"), "1");
    g.show3D->setChecked(false);
    EXPECT_EQ(g.percent->value(), 1);
    g.showGrid->setChecked(false);
    EXPECT_FALSE(g.chart->xAxis->grid()->visible());
}

TEST_F(LogGraphTest, HaccpButtonsAndGraphToFile) {
    auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
    auto g = graphUi(panel(*w));
    g.button("Store")->click();
    const auto& data = g.chart->graphData();
    // After Store, readings from 5 to 60 inclusive are coloured Fail and all others Normal.
    for (std::size_t i = 0; i < data.y.size(); ++i)
        ASSERT_EQ(g.chart->pointColours()[i],
                  data.y[i] >= 5 && data.y[i] <= 60 ? PointColour::Fail : PointColour::Normal);
    g.button("HACCPCool")->click();
    EXPECT_EQ(g.chart->pointColours()[0], PointColour::Blue);

    // The save dialog answers with an SVG file in the temporary folder.
    saveAnswer_ = QString::fromStdString(tmp_.file("graph.svg").string());
    g.button("BtnGraphToFile")->click();
    EXPECT_TRUE(std::filesystem::exists(tmp_.file("graph.svg")));
    g.button("BtnGraphToClip")->click();
    // The clipboard receives a picture of the graph.
    EXPECT_FALSE(QApplication::clipboard()->pixmap().isNull());
}

TEST_F(LogGraphTest, Screenshots) {
    for (const bool dark : {false, true}) {
        std::unique_ptr<DarkPalette> palette;
        // The dark palette is held for the whole pass; in the light pass the pointer stays null.
        if (dark) palette = std::make_unique<DarkPalette>();
        const QString suffix = dark ? "_dark.png" : ".png";
        auto w = reloaded(ds1921WithAlarms(), "fridge.sav");
        graphUi(panel(*w)).button("AnalyseBtn")->click();
        graphUi(panel(*w)).button("AnalyseAllBtn")->click();
        shoot(*w, ui(*w).logTab, "graph_log_ds1921" + suffix);
        shoot(*w, ui(*w).histogramTab, "graph_histogram_ds1921" + suffix);
        shoot(*w, ui(*w).alarmTab, "graph_alarms_ds1921" + suffix);
        // Tags, the 3D look and a limit moved, on the Tags page.
        auto g = graphUi(panel(*w));
        g.show3D->setChecked(true);
        // Counts 88 and 94, i.e. 4 and 7 °C.
        g.graphSlider->setLimits(88, 94);
        g.panel.recolourByLimits();
        g.button("AddTagBtn")->click();
        QTest::mouseClick(g.chart, Qt::LeftButton, {}, g.chart->axisRect()->rect().center());
        // Page 1 of the graph toolbar holds the tag controls.
        g.panel.findChild<QTabWidget*>("GraphToolbar")->setCurrentIndex(1);
        shoot(*w, ui(*w).logTab, "graph_log_ds1921_tags_3d" + suffix);
        g.show3D->setChecked(false); // kept in the settings: the next window starts in 2D
        // The first window is destroyed before the humidity mission gets a window of its own.
        w.reset();
        w = reloaded(ds1923(), "humid.sav");
        shoot(*w, ui(*w).logTab, "graph_log_ds1923" + suffix);
    }
}

} // namespace
} // namespace fw::app
