// Pictures of every options page (and the save-location window) in
// <build>/screenshots, so that anyone can look at them; each page must be painted and show
// every one of its controls whole.
#include "app/options_dialog.h"
#include "app/save_location_dialog.h"
#include "qt_test_app.h"
#include "screenshots.h"

#include <QDir>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using namespace fw::app;

TEST(OptionsScreenshots, EveryPage) {
    fw::test::qtApp();
    const QString folder = QString(FW_BINARY_DIR) + "/screenshots";
    ASSERT_TRUE(QDir().mkpath(folder));
    OptionsEnvironment env;
    env.documentsFolder = "/home/user/Documents/";
    env.appDataFolder = "/home/user/.local/share/";
    env.programFolder = "/opt/frostwick/";
    env.message = [](QMessageBox::Icon, const QString&) {};
    OptionsDialog w(nullptr, env);
    w.toggleAdvanced(); // the advanced panels too
    w.showAdapters();   // and this machine's adapter list
    w.resize(900, 620);
    w.show();
    for (int page = 0; page < w.options->count(); ++page) {
        w.options->setCurrentIndex(page);
        QApplication::processEvents();
        const QString title = w.options->tabText(page);
        const QImage shot = w.grab().toImage();
        EXPECT_GT(fw::test::colourCount(shot), 20) << title.toStdString() << ": blank";
        EXPECT_EQ(fw::test::controlsCutOff(w, *w.options->widget(page)), QStringList())
            << title.toStdString();
        const QString file = folder + QString("/options_%1.png").arg(page);
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
    }
    w.displayLocationForm();
    const QImage location = w.saveLocationForm->grab().toImage();
    EXPECT_GT(fw::test::colourCount(location), 20);
    EXPECT_TRUE(location.save(folder + "/options_save_location.png"));
}

} // namespace
