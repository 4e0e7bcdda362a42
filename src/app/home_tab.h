#pragma once
// The Home tab: what to do with the reader (its page for a reader found, its page for none),
// the automatic actions for a logger put on, the update panel, and the place of the file list.
// Its links are handed on by linkActivated ("plug", "reload", "options", "devices",
// "adapters"); the window does what they ask.

#include <QWidget>

class QCheckBox;
class QPushButton;
class QStackedWidget;

namespace fw::app {

class HomeTab : public QWidget {
    Q_OBJECT
public:
    explicit HomeTab(QWidget* parent = nullptr);

    QWidget* instructions() const { return pnlInstructions_; }
    QStackedWidget* instructionPages() const { return instructionPages_; }
    QWidget* readerPresentPage() const { return readerPresent_; }
    QWidget* readerAbsentPage() const { return readerAbsent_; }
    QCheckBox* autoDownload() const { return autoDownload_; }
    QCheckBox* autoExportToMultigraph() const { return autoExportToMultigraph_; }
    QCheckBox* autoStopLogging() const { return autoStopLogging_; }
    QCheckBox* autoStart() const { return autoStart_; }
    QWidget* updatePanel() const { return pnlUpdate_; }
    QPushButton* upgradeButton() const { return btnUpgrade_; }
    // Where the window puts the file list.
    QWidget* fileListHost() const { return fileListHost_; }

signals:
    void linkActivated(const QString& link);

private:
    QWidget* pnlInstructions_ = nullptr;
    QStackedWidget* instructionPages_ = nullptr;
    QWidget* readerPresent_ = nullptr;
    QWidget* readerAbsent_ = nullptr;
    QCheckBox* autoDownload_ = nullptr;
    QCheckBox* autoExportToMultigraph_ = nullptr;
    QCheckBox* autoStopLogging_ = nullptr;
    QCheckBox* autoStart_ = nullptr;
    QWidget* pnlUpdate_ = nullptr;
    QPushButton* btnUpgrade_ = nullptr;
    QWidget* fileListHost_ = nullptr;
};

} // namespace fw::app
