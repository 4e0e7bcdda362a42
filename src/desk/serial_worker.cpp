#include "serial_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace fw::desk {

SerialWorker::SerialWorker(const QString& threadName)
    : context_(new QObject), pending_(std::make_shared<std::atomic<int>>(0)),
      pendingToFinish_(std::make_shared<std::atomic<int>>(0)),
      closing_(std::make_shared<std::atomic<bool>>(false)),
      stopping_(std::make_shared<std::atomic<bool>>(false)) {
    thread_.setObjectName(threadName);
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

SerialWorker::~SerialWorker() {
    finish();
}

void SerialWorker::post(std::function<void()> job, AtClose atClose) {
    enqueue(std::move(job), atClose, true);
}

void SerialWorker::enqueue(std::function<void()> job, AtClose atClose, bool counted) {
    if (*stopping_) return; // finished: the thread and its context are gone
    const bool toFinish = atClose == AtClose::Finish;
    ++*pending_;
    if (toFinish && counted) ++*pendingToFinish_;
    QMetaObject::invokeMethod(
        context_,
        [job = std::move(job), toFinish, counted, pending = pending_,
         pendingToFinish = pendingToFinish_, closing = closing_] {
            if (toFinish || !*closing) job();
            if (toFinish && counted) --*pendingToFinish;
            --*pending;
        },
        Qt::QueuedConnection);
}

void SerialWorker::beginClosing() {
    *closing_ = true;
}

void SerialWorker::afterJobsToFinish(QObject* receiver, std::function<void()> done) {
    // A step of its own at the end of the queue, not counted among the jobs to finish: when it
    // runs, every job to finish posted before it has run and handed its answer over (the
    // answers go to the main thread in the order they were sent).
    QPointer<QObject> guard(receiver);
    enqueue(
        [guard, done = std::move(done), stopping = stopping_] {
            deliver([guard, done, stopping] {
                if (guard && !*stopping && done) done();
            });
        },
        AtClose::Finish, false);
}

void SerialWorker::finish(std::function<void()> last) {
    if (!thread_.isRunning()) return;
    *closing_ = true;
    *stopping_ = true;
    QThread* thread = &thread_;
    QMetaObject::invokeMethod(
        context_,
        [last = std::move(last), thread] {
            if (last) last();
            thread->quit();
        },
        Qt::QueuedConnection);
    thread_.wait();
}

int SerialWorker::pending() const {
    return pending_->load();
}

int SerialWorker::pendingToFinish() const {
    return pendingToFinish_->load();
}

void SerialWorker::deliver(std::function<void()> onMainThread) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(onMainThread),
                              Qt::QueuedConnection);
}

} // namespace fw::desk
