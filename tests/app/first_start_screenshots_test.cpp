// Pictures of the first start, written to FW_BINARY_DIR/screenshots for people to look at: the
// "Save file location" window the program opens first, and the main window with no logger on
// the reader, each action button and the reader light shown with its tooltip.
#include "app/main_window_peer.h"

#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/save_location_dialog.h"
#include "main_window_fixture.h"
#include "screenshots.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

using test::screenshotFolder;

class FirstStartScreenshots : public test::MainWindowFixture {
protected:
    void SetUp() override { settings_->setValue("FormControl", "ThePort", "-1"); }

    // The window's picture with `widget`'s tooltip drawn below it, as the pointer resting on
    // it shows it; the plain picture when it has none.
    static QImage withTooltip(QWidget& window, QWidget& widget) {
        QImage image = window.grab().toImage();
        if (widget.toolTip().isEmpty()) return image;
        const QPoint at = widget.mapTo(&window, QPoint(widget.width() / 2, widget.height() + 4));
        QToolTip::showText(widget.mapToGlobal(QPoint(widget.width() / 2, widget.height() + 4)),
                           widget.toolTip(), &widget);
        QApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->inherits("QTipLabel") || !top->isVisible()) continue;
            QPainter painter(&image);
            const int x = std::min(at.x(), image.width() - top->width());
            painter.drawPixmap(std::max(0, x), at.y(), top->grab());
        }
        QToolTip::hideText();
        return image;
    }
};

TEST_F(FirstStartScreenshots, SaveLocationAndTheMainWindowsButtons) {
    OptionsEnvironment env;
    env.documentsFolder = QString::fromStdString(tmp_.file("home/Documents").string()) + "/";
    env.appDataFolder = QString::fromStdString(tmp_.file("home/.local/share").string()) + "/";
    env.programFolder = "/opt/frostwick/bin/"; // an installed program's folder, not writable
    env.message = [](QMessageBox::Icon, const QString&) {};
    SaveLocationDialog location(env);
    location.show();
    location.resize(location.sizeHint());
    QApplication::processEvents();
    const QString first = screenshotFolder() + "/first_start_save_location.png";
    ASSERT_TRUE(location.grab().save(first)) << first.toStdString();
    EXPECT_GT(test::colourCount(location.grab().toImage()), 8);

    MainWindow w("Frostwick", environment());
    w.resize(1100, 700);
    w.show();
    QApplication::processEvents();
    for (const char* name : {"DoStartBtn", "DoReadBtn", "DoEndBtn", "DoLoadBtn", "Led"}) {
        auto* widget = w.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        const QString file = screenshotFolder() + "/first_start_main_" + name + ".png";
        EXPECT_TRUE(withTooltip(w, *widget).save(file)) << file.toStdString();
    }
}

} // namespace
} // namespace fw::app
