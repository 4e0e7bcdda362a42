#pragma once
// A thread of its own that runs posted jobs one after another, in the order posted, and hands
// each job's outcome back on the application's main thread. Work that may wait (a database,
// a mail server, a large export) goes here so that the window never waits.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>

#include <functional>
#include <memory>
#include <utility>

namespace fw::desk {

class SerialWorker {
public:
    explicit SerialWorker(const QString& threadName);
    // Drops the jobs not yet started, lets the running one finish and joins the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Runs `job` on the worker thread.
    void post(std::function<void()> job);

    // Runs `job` on the worker thread, then `done(result)` on the main thread, unless
    // `receiver` (a main-thread object) is gone by then or the worker has been finished.
    template <class Result>
    void post(std::function<Result()> job, QObject* receiver, std::function<void(Result)> done) {
        QPointer<QObject> guard(receiver);
        post([job = std::move(job), guard, done = std::move(done), stopping = stopping_]() mutable {
            auto result = std::make_shared<Result>(job());
            deliver([guard, done = std::move(done), result, stopping] {
                if (guard && !*stopping) done(std::move(*result));
            });
        });
    }

    // Jobs posted and not yet finished.
    int pending() const;
    // The worker thread (objects made by a job may be handed to it or from it).
    QThread* thread() { return &thread_; }

    // Skips the jobs not yet started, lets the running one finish, runs `last` on the worker
    // thread (to let go of what lives there) and joins the thread. Nothing posted afterwards
    // runs.
    void finish(std::function<void()> last = {});
    // True from the moment finish() (or the destructor) began.
    bool finishing() const { return *stopping_; }
    // The same as a flag a running job may watch to end early (it lives while the job runs).
    const std::atomic<bool>* finishingFlag() const { return stopping_.get(); }

private:
    static void deliver(std::function<void()> onMainThread);

    QThread thread_;
    QObject* context_ = nullptr; // lives on thread_
    std::shared_ptr<std::atomic<int>> pending_;
    std::shared_ptr<std::atomic<bool>> stopping_;
};

} // namespace fw::desk
