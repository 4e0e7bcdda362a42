#pragma once
// A thread of its own that runs posted jobs one after another, in the order posted, and hands
// each job's outcome back on the application's main thread. Work that may wait (a database,
// a mail server, a large export) goes here so that the window never waits.
//
// Each job says what becomes of it when the program closes: a file or a database record the
// user asked for is finished (AtClose::Finish); work whose only result is on the screen (a
// report laid out for its preview, a lookup) is dropped (AtClose::Drop).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>

#include <functional>
#include <memory>
#include <utility>

namespace fw::desk {

// A service whose worker finishes some jobs when the program closes: how the window waits for
// them with its event loop running (see CloseWait).
class FinishedAtClose {
public:
    virtual ~FinishedAtClose() = default;
    // The program is closing: the jobs to drop are dropped, the jobs to finish still run and
    // answer.
    virtual void beginClosing() = 0;
    // Jobs to finish posted and not yet done.
    virtual int pendingToFinish() const = 0;
    // `done` on the main thread once the jobs to finish posted so far are done and answered.
    virtual void afterJobsToFinish(std::function<void()> done) = 0;
};

class SerialWorker {
public:
    enum class AtClose { Drop, Finish };

    explicit SerialWorker(const QString& threadName);
    // The same as finish().
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Runs `job` on the worker thread.
    void post(std::function<void()> job, AtClose atClose = AtClose::Drop);

    // Runs `job` on the worker thread, then `done(result)` on the main thread, unless
    // `receiver` (a main-thread object) is gone by then or the worker has been finished.
    template <class Result>
    void post(std::function<Result()> job, QObject* receiver, std::function<void(Result)> done,
              AtClose atClose = AtClose::Drop) {
        QPointer<QObject> guard(receiver);
        post(
            [job = std::move(job), guard, done = std::move(done), stopping = stopping_]() mutable {
                auto result = std::make_shared<Result>(job());
                deliver([guard, done = std::move(done), result, stopping] {
                    if (guard && !*stopping) done(std::move(*result));
                });
            },
            atClose);
    }

    // Jobs posted and not yet finished.
    int pending() const;
    // Jobs to finish at close posted and not yet finished.
    int pendingToFinish() const;
    // The worker thread (objects made by a job may be handed to it or from it).
    QThread* thread() { return &thread_; }

    // The program is closing: from now on the jobs to drop are skipped (a running one may watch
    // closingFlag() to end early); the jobs to finish still run and still answer.
    void beginClosing();
    // Calls `done` on the main thread once every job to finish posted before has run and its
    // answer has been handed over (`receiver` as for post), also after beginClosing().
    void afterJobsToFinish(QObject* receiver, std::function<void()> done);

    // Skips the jobs to drop, runs the jobs to finish not yet run (without their answers), lets
    // the running job end, runs `last` on the worker thread (to let go of what lives there) and
    // joins the thread. Nothing posted afterwards runs.
    void finish(std::function<void()> last = {});
    // True from the moment finish() (or the destructor) began.
    bool finishing() const { return *stopping_; }
    // True from the moment beginClosing() or finish() began: a flag a running job may watch to
    // end early (it lives while the job runs).
    const std::atomic<bool>* closingFlag() const { return closing_.get(); }

private:
    static void deliver(std::function<void()> onMainThread);
    void enqueue(std::function<void()> job, AtClose atClose, bool counted);

    QThread thread_;
    QObject* context_ = nullptr; // lives on thread_
    std::shared_ptr<std::atomic<int>> pending_;
    std::shared_ptr<std::atomic<int>> pendingToFinish_;
    std::shared_ptr<std::atomic<bool>> closing_;  // the jobs to drop are skipped
    std::shared_ptr<std::atomic<bool>> stopping_; // no answer is handed over
};

} // namespace fw::desk
