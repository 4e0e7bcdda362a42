/*
 * Builds the Settings tab: the mission settings panel above a bottom row that starts with the
 * hidden restart hint. The window adds its own controls to that row, then calls finishBottomRow.
 */
#include "app/settings_tab.h"

#include "app/mission_settings_panel.h"
#include "app/qt_strings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw::app {

SettingsTab::SettingsTab(QWidget* parent) : QWidget(parent) {
    setObjectName("TCSettingsTab");
    auto* l = new QVBoxLayout(this);
    missionPanel_ = new MissionSettingsPanel(this);
    l->addWidget(missionPanel_);
    bottom_ = new QHBoxLayout;
    restartHint_ = named(new QLabel(tx("To restart, press End first.", "RSRestartStopFirst")),
                         "RestartLabel1");
    restartHint_->setVisible(false);
    bottom_->addWidget(restartHint_);
    l->addLayout(bottom_);
}

void SettingsTab::finishBottomRow() {
    // The stretch comes after any controls the window added, so it pushes the button to the row's
    // right end.
    bottom_->addStretch(1);
    btnDontReprogram_ =
        named(new QPushButton(tx("Don't reprogram", "RSDontReprogram"), this), "btnDontReprogram");
    connect(btnDontReprogram_, &QPushButton::clicked, this, &SettingsTab::dontReprogramRequested);
    bottom_->addWidget(btnDontReprogram_);
}

} // namespace fw::app
