#include "serial_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace fw::desk {

SerialWorker::SerialWorker(const QString& threadName)
    : context_(new QObject), pending_(std::make_shared<std::atomic<int>>(0)) {
    thread_.setObjectName(threadName);
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

SerialWorker::~SerialWorker() {
    thread_.quit();
    thread_.wait();
}

void SerialWorker::post(std::function<void()> job) {
    ++*pending_;
    QMetaObject::invokeMethod(
        context_,
        [job = std::move(job), pending = pending_] {
            job();
            --*pending;
        },
        Qt::QueuedConnection);
}

int SerialWorker::pending() const {
    return pending_->load();
}

void SerialWorker::deliver(std::function<void()> onMainThread) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(onMainThread),
                              Qt::QueuedConnection);
}

} // namespace fw::desk
