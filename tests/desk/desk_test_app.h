#pragma once
// The application object the desk classes answer on, and a way to serve its events until a
// condition holds.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace fw::desk::test {

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "desk_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Serves the main thread's events until `done` or a generous bound (a hung job fails the
// test instead of hanging the suite).
template <class Done> void serveUntil(Done done) {
    QElapsedTimer bound;
    bound.start();
    while (!done() && bound.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace fw::desk::test
