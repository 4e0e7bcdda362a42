#pragma once
// What the window tests that take screenshots share: the folder they go to and a dark
// palette.

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

namespace fw::test {

// build/screenshots, made when missing.
inline QString screenshotFolder() {
    const QString folder = QString(FW_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder;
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
