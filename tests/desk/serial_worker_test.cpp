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

// At close the jobs to finish (files, database records) run and answer, in their order, and
// the jobs to drop (what only the screen would show) are skipped; a running job sees the flag.
// finish() runs the jobs to finish still queued, without their answers.
TEST(SerialWorker, AtCloseTheJobsToFinishRunAndTheOthersAreDropped) {
    application();
    using AtClose = SerialWorker::AtClose;
    QObject receiver;
    for (const bool finishAtOnce : {false, true}) {
        SerialWorker worker("test worker");
        std::atomic<bool> release = false;
        std::atomic<bool> started = false;
        std::atomic<bool> sawClosing = false;
        std::vector<int> ran; // written on the worker, read once it is idle or joined
        std::vector<int> answered;
        worker.post([&] {
            started = true;
            while (!release)
                QThread::yieldCurrentThread();
            sawClosing = worker.closingFlag()->load();
        });
        const AtClose kinds[] = {AtClose::Finish, AtClose::Drop, AtClose::Finish, AtClose::Drop};
        for (int i = 0; i < 4; ++i)
            worker.post<int>(
                [&ran, i] {
                    ran.push_back(i);
                    return i;
                },
                &receiver, [&answered](int n) { answered.push_back(n); }, kinds[i]);
        EXPECT_EQ(worker.pendingToFinish(), 2);
        serveUntil([&] { return started.load(); });
        bool afterAll = false;
        if (finishAtOnce) {
            std::thread releaser([&] {
                while (!worker.finishing())
                    std::this_thread::yield();
                release = true;
            });
            worker.finish();
            releaser.join();
            QCoreApplication::processEvents();
            EXPECT_TRUE(answered.empty()); // no answer once finished
        } else {
            worker.beginClosing();
            worker.afterJobsToFinish(&receiver, [&] { afterAll = true; });
            release = true;
            serveUntil([&] { return afterAll; });
            EXPECT_TRUE(afterAll);
            EXPECT_EQ(answered, (std::vector<int>{0, 2}));
            EXPECT_EQ(worker.pendingToFinish(), 0);
        }
        EXPECT_TRUE(sawClosing);
        EXPECT_EQ(ran, (std::vector<int>{0, 2}));
    }
}

} // namespace
} // namespace fw::desk
