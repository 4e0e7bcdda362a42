/*
 * Sizes windows to their screen, wraps pages in scroll areas and keeps text colours readable.
 * Colour work rests on relative luminance and contrast ratio: readableOn moves a colour towards
 * white or black until it reaches 4.5:1 against both the window and base backgrounds.
 * readableColour, warningRed and withReadableLinks all use it. keepLinksReadable installs one
 * LinkKeeper on the application, which applies readable links once and again after each palette
 * change.
 */
#include "app/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace fw::app {

QRect usableScreenArea(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    QRect area = screen->availableGeometry();
    // Clamped at 0 so that a screen shorter than WindowFrameHeight gives an empty area rather than
    // a negative height.
    area.setHeight(std::max(0, area.height() - WindowFrameHeight));
    return area;
}

void resizeWithinScreen(QWidget& window, QSize wanted) {
    const QRect area = usableScreenArea(window);
    // boundedTo takes the smaller value in each dimension: wanted 900x700 on an area of 1280x680
    // gives 900x680. An empty area leaves the wanted size as it is.
    if (!area.isEmpty()) wanted = wanted.boundedTo(area.size());
    window.resize(wanted);
}

namespace {

// A scroll area for rows of controls: as tall as the rows and a horizontal scroll bar, and as
// narrow as it is given.
class RowScroller : public QScrollArea {
public:
    explicit RowScroller(QWidget* parent) : QScrollArea(parent) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // The height is the content's plus the horizontal scroll bar's, so the bar never covers
        // the row. The width is the content's, while minimumSizeHint lets it shrink to 80.
        const QSize inner = widget() ? widget()->sizeHint() : QSize(0, 0);
        return {inner.width(), inner.height() + horizontalScrollBar()->sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }
};

// Moves what `page` holds into `area`, which then fills the page.
void moveInto(QWidget& page, QScrollArea* area) {
    QLayout* layout = page.layout();
    auto* content = new QWidget;
    content->setObjectName(page.objectName() + "Content");
    // Once setLayout moves the layout to `content`, the page has none left, which lets the new
    // QVBoxLayout below be installed on it.
    content->setLayout(layout); // takes the layout from the page, with the controls in it
    area->setObjectName(page.objectName() + "Scroll");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus); // Tab goes from control to control, not to the area
    area->setWidget(content);
    auto* fill = new QVBoxLayout(&page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(area);
}

} // namespace

void scrollWhenSmall(QWidget& page) {
    if (page.layout()) moveInto(page, new QScrollArea(&page));
}

void scrollSideways(QWidget& page) {
    if (page.layout()) moveInto(page, new RowScroller(&page));
}

namespace {

double relativeLuminance(const QColor& c) {
    auto channel = [](double v) {
        // Linearises one channel given from 0 to 1; the luminance then weights green most and blue
        // least.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

constexpr double ReadableContrast = 4.5;

// `link` moved towards white (dark backgrounds) or black (light ones) in small steps until it
// stands out from both backgrounds; its hue stays.
QColor readableOn(QColor link, const QColor& window, const QColor& base) {
    auto worst = [&](const QColor& c) {
        // Takes the lower contrast of the two backgrounds, so the colour must be readable on both.
        return std::min(contrastRatio(c, window), contrastRatio(c, base));
    };
    if (worst(link) >= ReadableContrast) return link;
    // The palette counts as dark when the two luminances sum to under 0.36. Black on black sums to
    // 0, so the colour moves towards white; white on white sums to 2, so it moves towards black.
    const bool dark = relativeLuminance(window) + relativeLuminance(base) < 0.36;
    const QColor target = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor from = link;
    for (int step = 1; step <= 20 && worst(link) < ReadableContrast; ++step) {
        // Each step starts again from the original colour at t = step/20: step 10 is halfway to
        // the target and step 20 is the target itself. The loop stops at the first step that
        // reaches 4.5.
        const double t = step / 20.0;
        link = QColor::fromRgbF(float(from.redF() + (target.redF() - from.redF()) * t),
                                float(from.greenF() + (target.greenF() - from.greenF()) * t),
                                float(from.blueF() + (target.blueF() - from.blueF()) * t));
    }
    return link;
}

class LinkKeeper : public QObject {
public:
    using QObject::QObject;
    static void apply() {
        const QPalette now = QApplication::palette();
        const QPalette readable = withReadableLinks(now);
        // Only a changed palette is set, so applying this to a palette that is already readable
        // changes nothing.
        if (readable != now) QApplication::setPalette(readable);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The desktop's new palette: its links are checked once it is in place.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) apply();
        return false;
    }
};

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The brighter luminance plus 0.05 over the darker plus 0.05: white on black gives 1.05 / 0.05
    // = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableColour(const QColor& wanted, const QPalette& palette) {
    return readableOn(wanted, palette.color(QPalette::Active, QPalette::Window),
                      palette.color(QPalette::Active, QPalette::Base));
}

QColor warningRed(const QPalette& palette) {
    return readableColour(QColor(0xc0, 0x00, 0x00), palette);
}

QPalette withReadableLinks(const QPalette& palette) {
    QPalette p = palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor window = p.color(group, QPalette::Window);
        const QColor base = p.color(group, QPalette::Base);
        for (const QPalette::ColorRole role : {QPalette::Link, QPalette::LinkVisited}) {
            const QColor link = p.color(group, role);
            const QColor readable = readableOn(link, window, base);
            if (readable != link) p.setColor(group, role, readable);
        }
    }
    return p;
}

void keepLinksReadable() {
    // The keeper is parented to qApp, which owns it. A call made before qApp exists does nothing
    // and leaves a later call free to install it.
    static LinkKeeper* keeper = nullptr;
    if (keeper || !qApp) return;
    keeper = new LinkKeeper(qApp);
    qApp->installEventFilter(keeper);
    LinkKeeper::apply();
}

} // namespace fw::app
