// Mission programming from the main window: the Settings tab and its Start, the Reprogram
// view, bulk programming, "Change description" on the results in memory, the "Adjust offset"
// panel of the Details view and the "Memory Usage" window.
#include "app/evidence_status.h"
#include "app/form_state.h"
#include "app/main_window.h"
#include "app/memory_usage_dialog.h"
#include "app/mission_settings_panel.h"
#include "app/offset_panel.h"
#include "app/qt_strings.h"
#include "app/settings_tab.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "desk/mission_programmer.h"
#include "reader/mission_writer.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace fw::app {

namespace {

// How many readings the logger's mission holds (a rolled-over log holds its capacity).
int readingsHeld(const ThermochronImages& images) {
    // summarizeStatus decodes the logger's status from the images, and its family, model code and
    // resolution pick which capacity table applies.
    const DecodedStatus s = summarizeStatus(images);
    // DS1922-family loggers take their capacity from largeLogCapacity, which depends on the
    // high-resolution flag; every other model takes the log size for that model from
    // missionRanges.
    const int capacity = s.family == FamilyDS1922
                             ? largeLogCapacity(s.modelCode, s.highResolution)
                             : missionRanges(s.modelCode).logSize(false, false);
    // The mission count can pass the capacity once the log has rolled over, so the smaller value
    // is returned. For example, a count of 10000 with a capacity of 8192 gives 8192, and a count
    // of 300 gives 300.
    return std::min<int>(s.missionCount, capacity);
}

// The count of readings fills %1, so the question names exactly what Start would clear.
QString clearingQuestion(int readings) {
    return tx("Starting a new mission clears the %1 readings on the logger, and no saved results "
              "file holds them. Start the new mission?",
              "RSStartClearsReadings")
        .arg(readings);
}

// The value is printed with one decimal, and only a trailing ".0" is then removed. So 2.0 becomes
// "2", 10.0 becomes "10", and 8.5 stays "8.5"; the "$" anchor keeps a ".0" in the middle
// untouched.
QString limitText(double value) {
    return QString::number(value, 'f', 1).remove(QRegularExpression("\\.0$"));
}

// "Mission started: first reading at ..., every 10 min, limits 2–8 °C".
QString startedText(const MissionRequest& r, double now, const MissionSettingsPanel& panel,
                    const ThermochronOptions& options) {
    // The first-reading text depends on the delay type. Three cases give a formatted time and the
    // alarm case gives a phrase.
    QString first;
    switch (r.delayType) {
    case DelayType::None:
        first = qs(formatDateTime(panel.dateTimeFormat, now));
        break;
    case DelayType::Duration:
        // Times are counted in days, so the delay in minutes is divided by the 1440 minutes in a
        // day. A 90-minute delay adds 0.0625 to now.
        first = qs(formatDateTime(panel.dateTimeFormat, now + double(r.delayMinutes) / 1440.0));
        break;
    case DelayType::FixedStart:
        // A fixed start time that has already passed shows now instead, since the first reading
        // can't come earlier.
        first = qs(formatDateTime(panel.dateTimeFormat, std::max(r.startAt, now)));
        break;
    case DelayType::OnAlarm:
        first = tx("at the first temperature alarm", "RSMissionStartsOnAlarm");
        break;
    }
    // The seconds flag picks the unit for the same sampleRate number: 10 gives "10 s" with the
    // flag set and "10 min" without it.
    const QString every = r.seconds ? tx("%1 s", "RSEverySeconds").arg(r.sampleRate)
                                    : tx("%1 min", "RSEveryMinutes").arg(r.sampleRate);
    // The limits come from the panel as shown, already in the display unit.
    const auto [low, high] = panel.limitsShown();
    // The Raw temperature format has no unit, so nothing follows the limits. Any other format
    // appends a space and the unit text.
    const QString unit =
        options.tempFormat == TempFormat::Raw ? QString() : " " + qs(options.unitText);
    // The two limits are joined by an en dash, so 2 and 8 in °C read "2–8 °C".
    return tx("Mission started: first reading at %1, every %2, limits %3", "RSMissionStarted")
        .arg(first, every, limitText(low) + "\u2013" + limitText(high) + unit);
}

} // namespace

// The tab owns the mission panel, and missionPanel_ and settingsPanel_ are set to the same panel.
QWidget* MainWindow::buildSettingsTab() {
    auto* tab = new SettingsTab;
    missionPanel_ = tab->missionPanel();
    settingsPanel_ = missionPanel_;
    restartLabel_ = tab->restartHint();
    // The customer find is added to the tab's bottom row before the tab finishes that row.
    database_->buildCustomerFind(tab->bottomRow());
    tab->finishBottomRow();
    btnDontReprogram_ = tab->dontReprogramButton();
    // "Don't reprogram" clears displayConfig, which the Reprogram action sets, and redraws the
    // tabs.
    connect(tab, &SettingsTab::dontReprogramRequested, this, [this] {
        session_->displayConfig = false;
        showTabs();
    });

    // The panel has no clock or storage of its own, so the local time (as a double) and the ini
    // save are handed to it here.
    missionPanel_->now = [] { return double(nowLocal()); };
    missionPanel_->saveControl = [this](QWidget* control) { saveToIni(control); };
    // A memory-usage request from the panel triggers the same action as the menu, so both reach
    // showMemoryUsage.
    connect(missionPanel_, &MissionSettingsPanel::memoryUsageRequested, this,
            [this] { doThermochronMemoryUsage_->trigger(); });
    return tab;
}

// The offset button shows only when the options allow offsets, the device mode is 2 and no results
// file is being read. The panel's cancel signal also calls this to restore the button.
void MainWindow::showOffsetButton() {
    offset_->showButton(session_->options().offsetAllowed && insert_->deviceMode == 2 &&
                        !session_->readingFile);
}

void MainWindow::bindMission() {
    // Saved control states are loaded from the ini first, so that setting the temperature format,
    // the descriptions and recalculate all work from the loaded values.
    for (QWidget* control : missionPanel_->persistedControls())
        loadControlState(control, ini());
    missionPanel_->setTempFormat(session_->options().tempFormat);
    missionPanel_->updateMemoryStructure(session_->descriptions());
    missionPanel_->recalculate();

    // Start is reached both from the action and from the insert flow's startRequested signal, and
    // both go through doStartExecute's guards.
    connect(doStart_, &QAction::triggered, this, [this] { doStartExecute(); });
    connect(doReprogram_, &QAction::triggered, this, [this] {
        session_->displayConfig = true;
        showTabs();
        tabControl_->setCurrentWidget(tcSettingsTab_);
    });
    connect(doBulkProgram_, &QAction::triggered, this, &MainWindow::doBulkProgramExecute);
    connect(doThermochronMemoryUsage_, &QAction::triggered, this, &MainWindow::showMemoryUsage);
    connect(changeDescription_, &QAction::triggered, this, &MainWindow::changeDescription);
    connect(insert_.get(), &desk::InsertFlow::startRequested, this, [this] { doStartExecute(); });
    connect(missions_, &desk::MissionProgrammer::statusChanged, this, &MainWindow::setStatusPanel);
    connect(offset_, &OffsetPanel::setRequested, this, &MainWindow::setOffset);
    connect(offset_, &OffsetPanel::cancelled, this, &MainWindow::showOffsetButton);
}

// Every logger put on is programmed at once while bulk programming is on and Start is enabled;
// a logger whose write failed waits until it is put on again.
bool MainWindow::bulkProgramming() const {
    // Bulk mode alone is not enough. Start must also be enabled and the logger on the reader must
    // not be one that was just programmed.
    return missions_->bulk() && doStart_->isEnabled() && !insert_->justProgrammed;
}

void MainWindow::updateSettingsEnabled() {
    // Mode 2 with no file being read is the same reader condition that showOffsetButton and
    // doStartExecute check.
    const bool onReader = insert_->deviceMode == 2 && !session_->readingFile;
    // The panel can be locked by the DisableSettingChanges flag even when a logger is on the
    // reader; the flag defaults to false.
    missionPanel_->setEnabled(onReader && !optFlag(settings::reader::DisableSettingChanges, false));
}

void MainWindow::setUpSettingsFor(int modelCode) {
    // An unknown model code leaves the panel exactly as it was.
    if (!isKnownModel(modelCode)) return;
    missionPanel_->setTempFormat(session_->options().tempFormat);
    missionPanel_->setUpModel(modelCode);
    // Descriptions are prefilled only for a logger on the reader, not while a results file is
    // being read.
    if (!session_->readingFile) missionPanel_->prefillDescriptions(session_->descriptions());
}

// --- Start -----------------------------------------------------------------------------------

void MainWindow::doStartExecute() {
    // When the device is busy, laterIfDeviceBusy schedules this same method and returns true, so
    // the current call ends at once.
    if (laterIfDeviceBusy([this] { doStartExecute(); })) return;
    if (optFlag(settings::reader::DisableStart, false)) return;
    if (optLoggerType() != 0) return; // the serial reader types have their own windows
    if (insert_->deviceMode != 2 || session_->readingFile) return;
    // The texts and the request are both read from the panel before the refusal check, and the
    // same values are later passed to start.
    const std::vector<std::string> texts = missionPanel_->descriptionTexts();
    const MissionRequest request = missionPanel_->request();
    // An empty refusal string means the request is accepted; any other text is shown as the reason
    // and nothing is written.
    if (const std::string why = missions_->refusal(request, texts); !why.empty()) {
        tell(QMessageBox::Warning, QString::fromStdString(why));
        return;
    }
    // Asked for when the settings want a reason with every change: cancelled, nothing written.
    const std::optional<std::string> reason = evidence_->askReason(ini());
    if (!reason) return;
    // The configuration view is left and automatic reprogramming is switched off before checkSave
    // and the clearing question, so a refusal at the question still leaves them switched off.
    session_->displayConfig = false;
    insert_->autoReprogramming = false;
    checkSave();
    // Start clears the logger: readings no saved results file holds are named first.
    if (const int held = readingsHeld(images());
        held > 0 && session_->missionKey() != session_->savedMission &&
        ask(QMessageBox::Warning, clearingQuestion(held), QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
        return;
    // The status is captured before the write, so the audit record keeps the old thresholds next
    // to the new counts.
    const DecodedStatus before = summarizeStatus(images());
    // One timestamp serves both the start call and the started text, so the first-reading time
    // shown matches what was written.
    const double now = nowLocal();
    // A returned message means start refused. Any failure of the write itself is reported
    // separately through lastWrite.
    if (const auto why = missions_->start(request, texts, now, ini())) {
        tell(QMessageBox::Warning, QString::fromStdString(*why));
        return;
    }
    // Only a successful write goes into the evidence trail, and it is recorded with the reason
    // asked for earlier.
    if (missions_->lastWrite().ok) {
        evidence_->recordProgram(engine_->thermochronId(), engine_->getType(), before.lowThreshold,
                                 before.highThreshold, request.lowCount, request.highCount,
                                 *reason);
        const QString started = startedText(request, now, *missionPanel_, session_->options());
        setStatusPanel(started);
        // In bulk mode the result goes only to the status panel, so a dialog does not stop each
        // logger that is put on.
        if (!missions_->bulk()) tell(QMessageBox::Information, started);
    } else {
        tell(QMessageBox::Critical, QString::fromStdString(missions_->lastWrite().message));
    }
    // The tabs are redrawn and the mission is checked whether the write succeeded or failed.
    showTabs();
    engine_->checkMission(); // the new mission is read back and shown
}

// --- Bulk programming ------------------------------------------------------------------------

void MainWindow::doBulkProgramExecute() {
    // The action toggles bulk mode. Switching it off only restores the caption and asks for
    // nothing.
    if (missions_->bulk()) {
        missions_->setBulk(false);
        refreshStartCaption();
        return;
    }
    missions_->setBulk(true);
    refreshStartCaption();
    // The current counter is proposed as the starting number.
    const QString proposal = QString::number(missions_->bulkCount());
    const std::optional<QString> answer =
        askText(tx("Bulk program start", "RSBulkProgramStart"),
                tx("Starting number", "RSStartingNumber"), proposal);
    // Only a number made of digits replaces the counter (an empty answer keeps it).
    if (answer) missions_->setBulkCount(*answer);
}

void MainWindow::refreshStartCaption() {
    // Outside bulk mode the caption goes back to Start only if it still reads "Bulk Off"; any
    // other caption is left as it is.
    if (missions_->bulk())
        doStart_->setText(tx("Bulk Off", "RSBulkOff"));
    else if (doStart_->text() == tx("Bulk Off", "RSBulkOff"))
        doStart_->setText(tx("Start", "RSStartCaption"));
}

// --- Change description ----------------------------------------------------------------------

void MainWindow::changeDescription() {
    // With no results in memory there is no first description, and the method does nothing.
    const std::optional<std::string> old = session_->firstDescription();
    if (!old) return; // no results in memory
    const std::optional<QString> answer =
        askText(tx("Change description", "RSChangeDescriptionTitle"),
                tx("Please enter the new description", "RSNewDescription"), qs(*old));
    // A cancelled dialog, or a change the session refuses, leaves nothing recorded and the save
    // actions unchanged.
    if (!answer || !session_->changeFirstDescription(answer->toStdString())) return;
    std::string edited = "*"; // as the session marks a description changed after the download
    edited += answer->toStdString();
    // The trail keeps the old text next to the new text carrying its asterisk.
    evidence_->recordDescription(engine_->thermochronId(), *old, edited);
    // Shown and saved as for a reloaded file.
    showDetails();
    // The edit exists only in memory, so both save actions are enabled to let it be written.
    doSave_->setEnabled(true);
    saveAs_->setEnabled(true);
}

// --- Offset ----------------------------------------------------------------------------------

void MainWindow::setOffset() {
    // Like Start, the write waits for a busy device by scheduling this method again.
    if (laterIfDeviceBusy([this] { setOffset(); })) return;
    const std::optional<std::string> reason = evidence_->askReason(ini());
    if (!reason) return; // cancelled: nothing written
    // The images are copied before the write, so the audit record holds the logger's state before
    // the offset changed.
    const ThermochronImages before = images();
    missions_->writeOffset(offset_->value()); // said on the status line
    // Only a successful write is recorded, with the value the panel still shows.
    if (missions_->lastWrite().ok)
        evidence_->recordOffset(engine_->thermochronId(), before, offset_->value(), *reason);
    // The panel closes whether or not the write succeeded.
    offset_->closePanel();
    // The page is read back and the details show what the logger holds now.
    session_->justConnected2 = true;
    session_->thermochronReaderCheckMissionComplete();
    showOffsetButton();
}

// --- Memory usage ----------------------------------------------------------------------------

void MainWindow::showMemoryUsage() {
    // The dialog gets the descriptions, the ini, the text-input hook and a callback that shows
    // errors as critical messages.
    MemoryUsageDialog dialog(
        session_->descriptions(), ini(), env_.dialogs.text,
        [this](const QString& text) { tell(QMessageBox::Critical, text); }, this);
    // When a hook is set, it receives the dialog instead of exec. In both cases the dialog is
    // destroyed when this method returns.
    if (memoryUsageHook_) {
        memoryUsageHook_(dialog);
        return;
    }
    dialog.exec();
}

} // namespace fw::app
