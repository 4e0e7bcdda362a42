#include "app/closing_writes.h"

#include "app/qt_strings.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace fw::app {

namespace {

// How long the status line alone says it before the progress window shows.
constexpr int ProgressAfterMs = 500;
// How often the window looks whether a box it waits for is closed.
constexpr int BoxCheckMs = 100;

} // namespace

ClosingWrites::ClosingWrites(QWidget* window, std::vector<desk::FinishedAtClose*> services,
                             std::function<void(const QString&)> status)
    : QObject(window), window_(window), wait_(std::move(services)), status_(std::move(status)) {}

bool ClosingWrites::holdClose() {
    if (wait_.waiting()) return true;
    if (started_) return false; // written: the window goes
    started_ = true;
    const bool waiting = wait_.start([this] {
        if (progressTimer_) progressTimer_->stop();
        if (progress_) progress_->hide();
        closeAfterBoxes();
    });
    if (!waiting) return false;
    status_(tx("Writing the files and database records asked for before closing...",
               "RSWritingBeforeClose"));
    progressTimer_ = new QTimer(this);
    progressTimer_->setSingleShot(true);
    connect(progressTimer_, &QTimer::timeout, this, &ClosingWrites::showProgress);
    progressTimer_->start(ProgressAfterMs);
    return true;
}

void ClosingWrites::closeAfterBoxes() {
    // A box an answer put up (a record that could not be written) is read before the window
    // goes; it may be in a loop of its own, so it is looked at again a little later.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(BoxCheckMs, this, &ClosingWrites::closeAfterBoxes);
        return;
    }
    window_->close();
}

void ClosingWrites::showProgress() {
    if (!wait_.waiting()) return;
    progress_ = new QProgressDialog(window_);
    progress_->setObjectName("ClosingProgress");
    progress_->setWindowTitle(window_->windowTitle());
    progress_->setLabelText(tx("Writing the files and database records asked for before closing...",
                               "RSWritingBeforeClose"));
    progress_->setCancelButton(nullptr); // what was asked is written; it takes what it takes
    progress_->setRange(0, 0);           // no end known: a busy bar
    progress_->setMinimumDuration(0);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->show();
}

} // namespace fw::app
