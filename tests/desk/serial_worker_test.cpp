// The worker that keeps waits off the window thread: order, thread and a vanished receiver.
#include "desk/serial_worker.h"
#include "desk_test_app.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace fw::desk {
namespace {

using test::application;
using test::serveUntil;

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

// Finishing skips what has not started, lets the running job end, runs the last step on the
// worker's thread and runs nothing posted afterwards.
TEST(SerialWorker, FinishSkipsWhatHasNotStartedAndRunsTheLastStepOnTheWorker) {
    application();
    SerialWorker worker("test worker");
    std::atomic<bool> release = false;
    std::atomic<bool> started = false;
    std::atomic<int> ran = 0;
    worker.post([&] {
        started = true;
        while (!release)
            QThread::yieldCurrentThread();
        ++ran;
    });
    for (int i = 0; i < 3; ++i)
        worker.post([&] { ++ran; });
    serveUntil([&] { return started.load(); });
    bool lastOnWorker = false;
    std::thread releaser([&] {
        while (!worker.finishing())
            std::this_thread::yield();
        release = true;
    });
    worker.finish(
        [&] { lastOnWorker = QThread::currentThread() != QCoreApplication::instance()->thread(); });
    releaser.join();
    EXPECT_EQ(ran, 1); // the running job only
    EXPECT_TRUE(lastOnWorker);
    worker.post([&] { ++ran; });
    worker.finish();
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace fw::desk
