#pragma once
// The main window's status bar: the status text ("Status: ..."), a Cancel beside it while a
// report is prepared for the screen, and while a download runs its progress bar and the Cancel
// beside it.

#include <QObject>
#include <QString>

class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;

namespace fw::app {

class StatusLine : public QObject {
    Q_OBJECT
public:
    // Puts the text, the (hidden) progress bar and the (hidden) Cancel in `window`'s status bar.
    explicit StatusLine(QMainWindow* window);

    // "Status: " and `text`; also logged.
    void setText(const QString& text);
    // A download's progress: the bar and Cancel show.
    void showProgress(int done, int total);
    // The download is over: both hide.
    void endProgress();
    // Whether a report is being prepared: the report's Cancel shows meanwhile.
    void showReportCancel(bool preparing);

    QLabel* label() const { return statusText_; }
    QProgressBar* progressBar() const { return downloadProgress_; }
    QPushButton* cancelButton() const { return downloadCancel_; }
    QPushButton* reportCancelButton() const { return reportCancel_; }

signals:
    // Cancel pressed: the download should stop at its next page.
    void cancelRequested();
    // The report's Cancel pressed: the reports being prepared are not shown.
    void reportCancelRequested();

private:
    QLabel* statusText_ = nullptr;
    QProgressBar* downloadProgress_ = nullptr;
    QPushButton* downloadCancel_ = nullptr; // beside the progress bar while a download runs
    QPushButton* reportCancel_ = nullptr;   // beside the text while a report is prepared
};

} // namespace fw::app
