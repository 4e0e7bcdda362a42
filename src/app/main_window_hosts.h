#pragma once
// The main window's answers to the classes it binds through host interfaces: one adapter, so
// the window itself implements none of them.

#include "app/main_window.h"

#include <QAction>
#include <QTabWidget>

namespace fw::app {

class MainWindow::Hosts : public MissionHost {
public:
    explicit Hosts(MainWindow& window) : w_(window) {}

    // --- MissionHost ------------------------------------------------------------------------
    IniFile* missionSettings() const override { return w_.ini(); }
    bool missionFlag(const char* key, bool fallback) const override {
        return w_.optFlag(key, fallback);
    }
    bool thermochronReaderChosen() const override { return w_.optLoggerType() == 0; }
    QMessageBox::StandardButton askMission(QMessageBox::Icon icon, const QString& text,
                                           QMessageBox::StandardButtons buttons) override {
        return w_.ask(icon, text, buttons);
    }
    std::optional<QString> askMissionText(const QString& title, const QString& prompt,
                                          const QString& proposal) override {
        return w_.askText(title, prompt, proposal);
    }
    void missionStatus(const QString& text) override { w_.setStatusPanel(text); }
    bool missionLaterIfBusy(std::function<void()> again) override {
        return w_.laterIfDeviceBusy(std::move(again));
    }
    EvidenceStatus& missionEvidence() override { return *w_.evidence_; }
    void showTabs() override { w_.showTabs(); }
    void showSettingsTab() override {
        w_.showTabs();
        w_.tabControl_->setCurrentWidget(w_.tcSettingsTab_);
    }
    void checkSave() override { w_.checkSave(); }
    void resultsEdited() override {
        w_.showDetails();
        w_.doSave_->setEnabled(true);
        w_.saveAs_->setEnabled(true);
    }
    void saveControl(QWidget* control) override { w_.saveToIni(control); }

private:
    MainWindow& w_;
};

} // namespace fw::app
