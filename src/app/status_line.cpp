/*
 * Puts the main window's status-bar widgets in place and switches their visibility. Every widget
 * is parented to the window, and the `StatusLine` itself is a `QObject` child of it, so all of
 * them are deleted with the window. `showProgress` and `endProgress` show and hide the download's
 * bar and Cancel together. `showReportCancel` switches the report's Cancel on its own. The two
 * buttons' clicks are passed on as separate signals.
 */
#include "app/status_line.h"

#include "app/qt_strings.h"
#include "core/log.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace fw::app {

StatusLine::StatusLine(QMainWindow* window) : QObject(window) {
    statusText_ = named(new QLabel(window), "StatusBar1");
    // With stretch factor 1 the text takes the free width. The download widgets below are
    // permanent widgets, placed at the right end where temporary status messages do not cover
    // them.
    window->statusBar()->addWidget(statusText_, 1);
    // A download's Cancel of its own: stopping a report never stops a download, nor the other
    // way round.
    reportCancel_ = named(new QPushButton("Cancel", window), "ReportCancel");
    reportCancel_->setVisible(false);
    window->statusBar()->addWidget(reportCancel_);
    connect(reportCancel_, &QPushButton::clicked, this, &StatusLine::reportCancelRequested);
    downloadProgress_ = named(new QProgressBar(window), "DownloadProgress");
    downloadProgress_->setMaximumWidth(220);
    downloadProgress_->setVisible(false);
    window->statusBar()->addPermanentWidget(downloadProgress_);
    downloadCancel_ = named(new QPushButton("Cancel", window), "DownloadCancel");
    downloadCancel_->setShortcut(QKeySequence(Qt::Key_Escape)); // only while it shows
    downloadCancel_->setVisible(false);
    window->statusBar()->addPermanentWidget(downloadCancel_);
    connect(downloadCancel_, &QPushButton::clicked, this, &StatusLine::cancelRequested);
}

void StatusLine::setText(const QString& text) {
    FW_LOG(log::Tag::App, log::Level::Info, "Status: " + text.toStdString());
    statusText_->setText(tx("Status: ", "RSStatus") + text);
}

void StatusLine::showProgress(int done, int total) {
    // The translated text is set only when the button first appears, not on every progress update.
    if (!downloadCancel_->isVisible()) {
        downloadCancel_->setText(tx("Cancel", "RSCancelDownload"));
        downloadCancel_->setVisible(true);
    }
    downloadProgress_->setVisible(true);
    // The maximum is kept at least 1, because a range of 0 to 0 would turn the bar into a busy
    // indicator. The value is capped at the maximum: `total` 0 gives a range of 0 to 1, and `done`
    // 5 with `total` 3 shows 3 of 3.
    downloadProgress_->setMaximum(std::max(total, 1));
    downloadProgress_->setValue(std::min(done, std::max(total, 1)));
}

void StatusLine::showReportCancel(bool preparing) {
    // The text is retranslated only when the button is about to show. Hiding it leaves the text as
    // it was.
    if (preparing) reportCancel_->setText(tx("Cancel", "RSCancelReport"));
    reportCancel_->setVisible(preparing);
}

void StatusLine::endProgress() {
    downloadProgress_->setVisible(false);
    downloadCancel_->setVisible(false);
}

} // namespace fw::app
