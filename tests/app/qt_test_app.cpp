#include "qt_test_app.h"

#include <QApplication>
#include <cstdlib>

namespace fw::test {

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: a function-static application would be torn down by the exit handlers
    // after Qt's own globals, which crashes in the input-device clean-up at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace fw::test
