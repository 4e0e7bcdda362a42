#pragma once
// What the window tests that take screenshots share: the folder they go to, a dark palette
// and what a picture of a window must show.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QSet>
#include <QString>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace fw::test {

// build/screenshots, made when missing.
inline QString screenshotFolder() {
    const QString folder = QString(FW_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

// How many colours a picture has, sampling every third pixel of every third row: a window
// that painted its controls and texts has dozens, a blank or unpainted one a handful.
inline int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The controls of `page` that are shown but reach beyond the visible part of `window`: each
// would be cut off in the picture. Their object names (or class names), for the message.
inline QStringList controlsCutOff(const QWidget& window, const QWidget& page) {
    QStringList cut;
    const QRect visible = window.rect();
    for (const QWidget* child : page.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&window) || child->width() == 0 || child->height() == 0) continue;
        // Controls inside a scroll area may lie beyond the window: they can be scrolled to.
        bool scrolled = false;
        for (const QWidget* p = child->parentWidget(); p && p != &page; p = p->parentWidget())
            if (p->inherits("QAbstractScrollArea")) scrolled = true;
        if (scrolled) continue;
        const QRect r(child->mapTo(&window, QPoint(0, 0)), child->size());
        if (!visible.contains(r))
            cut << (child->objectName().isEmpty() ? child->metaObject()->className()
                                                  : child->objectName());
    }
    return cut;
}

// A dark palette as desktops give it, on the Fusion style (which follows the palette fully);
// the style and palette before are put back afterwards.
class DarkPalette {
public:
    DarkPalette() : styleName_(QApplication::style()->name()), palette_(QApplication::palette()) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QPalette p;
        const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, QColor(60, 60, 60));
        p.setColor(QPalette::ToolTipBase, window);
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, window);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::BrightText, Qt::red);
        p.setColor(QPalette::Link, QColor(110, 170, 255));
        p.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
        p.setColor(QPalette::Highlight, QColor(42, 130, 218));
        p.setColor(QPalette::HighlightedText, Qt::black);
        p.setColor(QPalette::Light, QColor(80, 80, 80));
        p.setColor(QPalette::Midlight, QColor(66, 66, 66));
        p.setColor(QPalette::Mid, QColor(40, 40, 40));
        p.setColor(QPalette::Dark, QColor(25, 25, 25));
        p.setColor(QPalette::Shadow, QColor(10, 10, 10));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
        QApplication::setPalette(p);
    }
    ~DarkPalette() {
        QApplication::setStyle(QStyleFactory::create(styleName_));
        QApplication::setPalette(palette_);
    }
    DarkPalette(const DarkPalette&) = delete;
    DarkPalette& operator=(const DarkPalette&) = delete;

private:
    QString styleName_;
    QPalette palette_;
};

} // namespace fw::test
