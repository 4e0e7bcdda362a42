#pragma once
// The Settings tab: the mission settings of the logger on the reader, and below them the
// restart hint, what the window adds to the bottom row, and "Don't reprogram".

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace fw::app {

class MissionSettingsPanel;

class SettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTab(QWidget* parent = nullptr);

    MissionSettingsPanel* missionPanel() const { return missionPanel_; }
    QLabel* restartHint() const { return restartHint_; }
    QPushButton* dontReprogramButton() const { return btnDontReprogram_; }
    // The bottom row, for the window's own controls; finishBottomRow() ends it with
    // "Don't reprogram" at its right.
    QHBoxLayout* bottomRow() const { return bottom_; }
    void finishBottomRow();

signals:
    void dontReprogramRequested();

private:
    MissionSettingsPanel* missionPanel_ = nullptr;
    QLabel* restartHint_ = nullptr;
    QHBoxLayout* bottom_ = nullptr;
    QPushButton* btnDontReprogram_ = nullptr;
};

} // namespace fw::app
