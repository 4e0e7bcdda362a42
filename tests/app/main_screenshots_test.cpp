// Screenshots of the main window beyond the plain offscreen ones, written to
// FW_BINARY_DIR/screenshots for people to look at:
//   - in a dark palette (Fusion style), where every text must stay readable (*_dark.png);
//   - at twice the scale on a 4K screen (*_hidpi.png): run by its own ctest entry with
//     QT_SCALE_FACTOR=2, skipped otherwise;
//   - under a real X server, grabbed from the screen (x11_main_window.png): run by its own
//     ctest entry under xvfb-run with QT_QPA_PLATFORM=xcb, skipped otherwise;
// and the window's smallest size, which must fit a 1366x768 screen.
#include "app/main_window_peer.h"
#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "app/main_window.h"
#include "chart/log_chart.h"
#include "main_window_fixture.h"
#include "screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QThread>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>

namespace fw::app {
namespace {
using test::DarkPalette;
using test::screenshotFolder;

// The main window on a simulated network in virtual time, with automatic download and save,
// as the download tests build it.
class MainWindowScreenshots : public test::SimulatedReaderFixture {
protected:
    // Puts a DS1923 with a finished mission on the reader and waits until it is downloaded;
    // the window then shows its Details tab.
    void downloadDs1923(MainWindow& w) {
        sim::SimLogger* logger = net_->addLogger(sim::Model::DS1923);
        sim::MissionSetup m;
        m.start = int64_t(test::benchStart()) - 86400 * 30;
        m.rateSeconds = 600;
        m.running = false;
        m.samples = 120;
        for (int i = 0; i < m.samples; ++i)
            m.temperaturesC.push_back(2.0 + (i % 13) * 0.5);
        logger->recordMission(m, int64_t(test::benchStart()));
        ASSERT_TRUE(time_->runUntil([&] { return QFileInfo::exists(downloadFile()); }, 120000));
        fw::test::ui(w).tabControl->setCurrentWidget(fw::test::ui(w).detailsTab);
        QApplication::processEvents();
    }
    static void save(QWidget& w, const QString& name) {
        QApplication::processEvents();
        const QString file = screenshotFolder() + "/" + name;
        EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
    }
};

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double relativeLuminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest contrast between any text of a pane and the background it stands on (its table
// cell's or the pane's), with the text it belongs to.
std::pair<double, QString> worstContrast(const QTextEdit& pane) {
    const QColor base = pane.palette().color(QPalette::Base);
    const QColor plain = pane.palette().color(QPalette::Text);
    std::pair<double, QString> worst{1000.0, QString()};
    const QTextDocument* doc = pane.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QColor background = base;
        QTextCursor cursor(block);
        if (QTextTable* table = cursor.currentTable()) {
            const QBrush cell = table->cellAt(cursor).format().background();
            if (cell.style() != Qt::NoBrush) background = cell.color();
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.text().trimmed().isEmpty()) continue;
            const QBrush fg = f.charFormat().foreground();
            const QColor text = fg.style() == Qt::NoBrush ? plain : fg.color();
            if (const double c = contrast(text, background); c < worst.first) worst = {c, f.text()};
        }
    }
    return worst;
}

void expectReadable(const QTextEdit& pane) {
    ASSERT_FALSE(pane.toPlainText().isEmpty()) << pane.objectName().toStdString();
    const auto [ratio, text] = worstContrast(pane);
    EXPECT_GE(ratio, 4.5) << pane.objectName().toStdString() << ": \"" << text.toStdString()
                          << "\"";
}

TEST_F(MainWindowScreenshots, DarkPaletteKeepsEveryTextReadable) {
    const DarkPalette dark;
    auto w = window();
    w->resize(1100, 720);
    w->show();
    save(*w, "main_no_device_dark.png");

    downloadDs1923(*w);
    save(*w, "main_details_ds1923_dark.png");
    // Both details panes: every line in a colour that stands out from its background.
    expectReadable(*fw::test::ui(*w).detailsTxt);
    expectReadable(*fw::test::ui(*w).resultsTxt);
    fw::test::ui(*w).tabControl->setCurrentWidget(fw::test::ui(*w).logTab);
    save(*w, "main_log_table_dark.png");
}

// A dark desktop palette whose link colour is the light palette's blue: the links are lifted
// to a readable contrast, and the Log tab's graph takes the palette's colours (background,
// axes, texts, grid), then the light ones again when the palette turns light.
TEST_F(MainWindowScreenshots, LinksAndGraphFollowADarkPalette) {
    auto w = window();
    w->resize(1100, 720);
    w->show();
    downloadDs1923(*w);
    auto* graph = w->findChild<chart::LogChart*>("LogChart");
    ASSERT_NE(graph, nullptr);
    {
        const DarkPalette dark;
        QPalette p = QApplication::palette();
        const QColor poorLink(0, 0, 255);
        ASSERT_LT(contrast(poorLink, p.color(QPalette::Window)), 4.5);
        p.setColor(QPalette::Link, poorLink);
        p.setColor(QPalette::LinkVisited, poorLink);
        QApplication::setPalette(p);
        QApplication::processEvents();
        const QPalette now = QApplication::palette();
        for (auto role : {QPalette::Link, QPalette::LinkVisited})
            for (auto background : {QPalette::Window, QPalette::Base})
                EXPECT_GE(contrast(now.color(role), now.color(background)), 4.5)
                    << role << " on " << background;
        auto* links = w->findChild<QLabel*>("HTMLPresent");
        ASSERT_NE(links, nullptr);
        EXPECT_GE(contrast(links->palette().color(QPalette::Link),
                           links->palette().color(QPalette::Window)),
                  4.5);

        fw::test::ui(*w).tabControl->setCurrentWidget(fw::test::ui(*w).logTab);
        QApplication::processEvents();
        const QColor base = now.color(QPalette::Base);
        EXPECT_EQ(graph->axisRect()->backgroundBrush().color(), base);
        for (QCPAxis* axis : {graph->xAxis, graph->yAxis}) {
            EXPECT_GE(contrast(axis->tickLabelColor(), base), 4.5);
            EXPECT_GE(contrast(axis->labelColor(), base), 4.5);
            EXPECT_GE(contrast(axis->basePen().color(), base), 4.5);
            EXPECT_GT(contrast(axis->grid()->pen().color(), base), 1.5); // seen, not loud
        }
        save(*w, "main_log_graph_dark.png");
    }
    QApplication::processEvents();
    EXPECT_EQ(graph->axisRect()->backgroundBrush().color(), QColor(Qt::white));
    EXPECT_EQ(graph->xAxis->tickLabelColor(), QColor(Qt::black));
}

// The desktop switching between light and dark while a logger is shown: the details are drawn
// again in colours that suit the new palette.
TEST_F(MainWindowScreenshots, DetailsFollowAPaletteSwitch) {
    auto w = window();
    w->show();
    downloadDs1923(*w);
    {
        const DarkPalette dark;
        QApplication::processEvents();
        expectReadable(*fw::test::ui(*w).detailsTxt);
        expectReadable(*fw::test::ui(*w).resultsTxt);
    }
    QApplication::processEvents();
    expectReadable(*fw::test::ui(*w).detailsTxt);
    expectReadable(*fw::test::ui(*w).resultsTxt);

    // Once the logger is gone, a switch leaves the panes' own text alone.
    w->noDeviceState();
    const QString none = fw::test::ui(*w).detailsTxt->toPlainText();
    const DarkPalette dark;
    QApplication::processEvents();
    EXPECT_EQ(fw::test::ui(*w).detailsTxt->toPlainText(), none);
}

// Laptop screens: the whole window fits 1366x768 less a task bar, and a window of that size
// shows its Home tab and details without anything cut off (see the screenshots); in the
// default light palette the details panes are readable too.
TEST_F(MainWindowScreenshots, FitsA1366x768Screen) {
    auto w = window();
    const QSize smallest = w->minimumSizeHint().expandedTo(w->minimumSize());
    EXPECT_LE(smallest.width(), 1366);
    EXPECT_LE(smallest.height(), 768 - 40);
    w->resize(1366, 768 - 40);
    w->show();
    save(*w, "main_no_device_1366x768.png");
    downloadDs1923(*w);
    save(*w, "main_details_ds1923_1366x768.png");
    expectReadable(*fw::test::ui(*w).detailsTxt);
    expectReadable(*fw::test::ui(*w).resultsTxt);
}

// QT_SCALE_FACTOR=2 on a 3840x2160 screen: the window is drawn at twice its logical size.
TEST_F(MainWindowScreenshots, HighDpi) {
    if (qApp->devicePixelRatio() < 2.0)
        GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2 (ctest entry app_screenshots_hidpi)";
    auto w = window();
    w->resize(1100, 720);
    w->show();
    QApplication::processEvents();
    const QPixmap shot = w->grab();
    EXPECT_EQ(shot.width(), 2 * w->width());
    save(*w, "main_no_device_hidpi.png");
    downloadDs1923(*w);
    save(*w, "main_details_ds1923_hidpi.png");
}

// Under a real X server: the window mapped on the screen and grabbed from it.
TEST_F(MainWindowScreenshots, X11Screen) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "runs under xvfb-run with QT_QPA_PLATFORM=xcb (ctest entry "
                        "app_x11_screenshot)";
    auto w = window();
    w->resize(1000, 700);
    w->show();
    downloadDs1923(*w);
    w->raise();
    w->activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (!(w->windowHandle() && w->windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(w->windowHandle()->isExposed());
    // Let the X server take what was painted.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    QScreen* screen = w->screen();
    ASSERT_NE(screen, nullptr);
    const QImage shot = screen->grabWindow(w->winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), w->width());
    // Not blank: a painted window has many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    const QString file = screenshotFolder() + "/x11_main_window.png";
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

} // namespace
} // namespace fw::app
