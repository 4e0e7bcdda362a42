#pragma once
// Mission programming in the main window: the Settings tab and its Start, "Reprogram" and
// "Don't reprogram", bulk programming, "Change description" on the results in memory, the
// Details tab's "Adjust offset" and the "Memory Usage" window. The writes and what decides
// them are desk::MissionProgrammer's; the questions, the tabs and the save check are the
// window's, asked through MissionHost.

#include "app/memory_usage_dialog.h"
#include "core/settings_areas.h"
#include "core/settings_keys.h"

#include <QMessageBox>
#include <QObject>

#include <functional>
#include <optional>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace fw {
class IniFile;
class ReaderEngine;
struct WriteOutcome;
} // namespace fw
namespace fw::desk {
class InsertFlow;
class MissionProgrammer;
class ResultsSession;
} // namespace fw::desk

namespace fw::app {

class EvidenceStatus;
class MissionSettingsPanel;
class OffsetPanel;
class SettingsTab;

// What mission programming asks of the window.
class MissionHost {
public:
    virtual ~MissionHost() = default;
    virtual IniFile* missionSettings() const = 0;
    // The options as saved (the locks, and the logger type: the serial reader types have
    // windows of their own).
    virtual WindowOptions missionOptions() const = 0;
    virtual QMessageBox::StandardButton askMission(QMessageBox::Icon icon, const QString& text,
                                                   QMessageBox::StandardButtons buttons) = 0;
    // Input box (title, prompt, proposal): the text entered, nullopt when cancelled.
    virtual std::optional<QString> askMissionText(const QString& title, const QString& prompt,
                                                  const QString& proposal) = 0;
    virtual void missionStatus(const QString& text) = 0;
    // While a device call is in flight: queues `again` for when it is over and returns true.
    virtual bool missionLaterIfBusy(std::function<void()> again) = 0;
    // Seals and the audit trail: the reason asked for, the writes recorded.
    virtual EvidenceStatus& missionEvidence() = 0;
    // The tabs follow the session's display flags.
    virtual void showTabs() = 0;
    // "Reprogram": the Settings tab on show and in front.
    virtual void showSettingsTab() = 0;
    // The results in memory are saved as the options say before a new mission clears them.
    virtual void checkSave() = 0;
    // The results in memory changed: shown again, and Save and "Save as..." enabled.
    virtual void resultsEdited() = 0;
    // A settings control changed by the user: saved in the settings file.
    virtual void saveControl(QWidget* control) = 0;
};

class MissionActions : public QObject {
    Q_OBJECT
public:
    // The window's actions that start and change a mission.
    struct Actions {
        QAction* start = nullptr;
        QAction* reprogram = nullptr;
        QAction* bulkProgram = nullptr;
        QAction* memoryUsage = nullptr;
        QAction* changeDescription = nullptr;
    };

    // `window`: the parent of the "Memory Usage" window; `askText`: its input box (empty: the
    // real one).
    MissionActions(QWidget* window, MissionHost& host, ReaderEngine& engine,
                   desk::ResultsSession& session, desk::InsertFlow& insert,
                   MemoryUsageDialog::TextAsk askText);

    // The Settings tab; the window adds its own controls to the bottom row and finishes it.
    SettingsTab* buildSettingsTab();
    // "Adjust offset" as a row of the Details tab's `column`.
    void buildOffsetPanel(QWidget* tab, QBoxLayout* column);
    // The actions bound and the Settings tab's controls loaded from the settings.
    void bind(const Actions& actions);

    // "Start": the mission of the Settings tab written to the logger on the reader.
    void start();
    // "Bulk program": on (asking the starting number) or off.
    void toggleBulkProgramming();
    // Start says "Bulk Off" while bulk programming is on.
    void refreshStartCaption();
    // "Change description" of the results in memory.
    void changeDescription();
    // "Set" on the offset panel: the offset written and read back.
    void setOffset();
    void showOffsetButton();
    void closeOffsetPanel();
    void showMemoryUsage();
    // The mission's controls may change only with a logger on the reader and the options
    // allowing it; enableSettings(false) disables them whatever else holds.
    void updateSettingsEnabled();
    void enableSettings(bool enabled);
    // The Settings tab set up for the logger model `modelCode`.
    void setUpSettingsFor(int modelCode);
    // The insert flow's question: every logger put on is programmed at once.
    bool bulkProgramming() const;

    desk::MissionProgrammer& programmer() { return *missions_; }
    MissionSettingsPanel* panel() const { return panel_; }
    QLabel* restartHint() const { return restartLabel_; }
    // "Don't reprogram" (made when the window finishes the tab's bottom row).
    QPushButton* dontReprogramButton() const;
    OffsetPanel* offset() const { return offset_; }
    QLineEdit* descriptionEdit(int n) const;
    // Tests: handed the "Memory Usage" window instead of showing it.
    std::function<void(MemoryUsageDialog&)>& memoryUsageHook() { return memoryUsageHook_; }

private:
    QWidget* window_;
    MissionHost& host_;
    ReaderEngine& engine_;
    desk::ResultsSession& session_;
    desk::InsertFlow& insert_;
    MemoryUsageDialog::TextAsk askText_;
    desk::MissionProgrammer* missions_ = nullptr;
    Actions actions_;
    MissionSettingsPanel* panel_ = nullptr; // sample rate, rollover, limits, descriptions
    QLabel* restartLabel_ = nullptr;        // "To restart, press End first."
    SettingsTab* settingsTab_ = nullptr;
    OffsetPanel* offset_ = nullptr; // "Adjust offset" on the Details tab
    std::function<void(MemoryUsageDialog&)> memoryUsageHook_;
};

} // namespace fw::app
