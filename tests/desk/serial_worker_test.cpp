// The worker that keeps waits off the window thread: order, thread and a vanished receiver.
#include "desk/serial_worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fw::desk {
namespace {

QCoreApplication& application() {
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
    while (!done() && bound.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST(SerialWorker, RunsJobsInOrderOffTheMainThreadAndAnswersOnIt) {
    application();
    SerialWorker worker("test worker");
    QObject receiver;
    std::vector<int> order;
    std::vector<bool> answeredOnMain;
    for (int i = 0; i < 5; ++i) {
        worker.post<std::pair<int, bool>>(
            [i] {
                return std::pair{i, QThread::currentThread() !=
                                        QCoreApplication::instance()->thread()};
            },
            &receiver,
            [&](std::pair<int, bool> result) {
                EXPECT_TRUE(result.second) << "job " << result.first << " ran on the main thread";
                order.push_back(result.first);
                answeredOnMain.push_back(QThread::currentThread() ==
                                         QCoreApplication::instance()->thread());
            });
    }
    serveUntil([&] { return order.size() == 5; });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(answeredOnMain, std::vector<bool>(5, true));
    EXPECT_EQ(worker.pending(), 0);
}

TEST(SerialWorker, NoAnswerReachesAReceiverThatIsGone) {
    application();
    SerialWorker worker("test worker");
    auto receiver = std::make_unique<QObject>();
    bool answered = false;
    bool finished = false;
    worker.post<int>([] { return 7; }, receiver.get(), [&](int) { answered = true; });
    worker.post<int>([] { return 8; }, nullptr, [&](int) { answered = true; });
    receiver.reset();
    QObject witness;
    worker.post<int>([] { return 9; }, &witness, [&](int) { finished = true; });
    serveUntil([&] { return finished; });
    EXPECT_TRUE(finished);
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace fw::desk
