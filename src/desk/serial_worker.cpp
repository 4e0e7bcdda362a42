#include "serial_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace fw::desk {

SerialWorker::SerialWorker(const QString& threadName)
    : context_(new QObject), pending_(std::make_shared<std::atomic<int>>(0)),
      stopping_(std::make_shared<std::atomic<bool>>(false)) {
    thread_.setObjectName(threadName);
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

SerialWorker::~SerialWorker() {
    *stopping_ = true; // no answer arrives from a worker that is gone
    thread_.quit();
    thread_.wait();
}

void SerialWorker::post(std::function<void()> job) {
    if (*stopping_) return; // finished: the thread and its context are gone
    ++*pending_;
    QMetaObject::invokeMethod(
        context_,
        [job = std::move(job), pending = pending_, stopping = stopping_] {
            if (!*stopping) job();
            --*pending;
        },
        Qt::QueuedConnection);
}

void SerialWorker::finish(std::function<void()> last) {
    if (!thread_.isRunning()) return;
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

void SerialWorker::deliver(std::function<void()> onMainThread) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(onMainThread),
                              Qt::QueuedConnection);
}

} // namespace fw::desk
