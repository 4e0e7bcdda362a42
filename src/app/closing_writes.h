#pragma once
// The window's close while files and database records the user asked for are still being
// written: what only the screen would show is dropped, and the window waits for the rest with
// its event loop running (each answer said as always), the status line saying so at once and a
// small progress window once it takes more than a moment; then the window is closed again, once
// any box an answer put up has been read.

#include "desk/close_wait.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QProgressDialog;
class QTimer;
class QWidget;

namespace fw::app {

class ClosingWrites : public QObject {
    Q_OBJECT
public:
    // `status` puts a text on the window's status line.
    ClosingWrites(QWidget* window, std::vector<desk::FinishedAtClose*> services,
                  std::function<void(const QString&)> status);

    // The window is closing: true while it must wait (it is closed again once all is written),
    // false when it may go now.
    bool holdClose();
    // True from the first close on (the window no longer starts anything).
    bool closing() const { return started_; }
    // The progress window, once shown.
    QProgressDialog* progress() const { return progress_; }

private:
    void showProgress();
    // Closes the window once no box is open.
    void closeAfterBoxes();

    QWidget* window_;
    desk::CloseWait wait_;
    std::function<void(const QString&)> status_;
    bool started_ = false;
    QTimer* progressTimer_ = nullptr;
    QProgressDialog* progress_ = nullptr;
};

} // namespace fw::app
