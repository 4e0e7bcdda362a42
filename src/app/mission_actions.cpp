/*
 * Connects the window's mission actions, the Settings tab's panel and the Details tab's offset
 * panel to a desk::MissionProgrammer that it creates and owns through Qt parenting.
 * buildSettingsTab and buildOffsetPanel must run before bind, because bind dereferences panel_ and
 * offset_ to load their controls and connect their signals. A start runs these steps in order: the
 * busy queue, the option locks, the programmer's refusal check, the evidence reason, the save
 * check, a question about unsaved readings, the write, then recording and reading back. The
 * session's display flags and the insert flow's autoReprogramming are changed here, and the host's
 * showTabs follows them.
 */
#include "app/mission_actions.h"

#include "app/evidence_status.h"
#include "app/form_state.h"
#include "app/mission_settings_panel.h"
#include "app/offset_panel.h"
#include "app/qt_strings.h"
#include "app/settings_tab.h"
#include "core/date_time.h"
#include "desk/insert_flow.h"
#include "desk/mission_programmer.h"
#include "desk/results_session.h"
#include "reader/mission_writer.h"
#include "reader/reader_engine.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>

namespace fw::app {

namespace {

// The warning shown when a start would erase readings, with the count in %1.
QString clearingQuestion(int readings) {
    return tx("Starting a new mission clears the %1 readings on the logger, and no saved results "
              "file holds them. Start the new mission?",
              "RSStartClearsReadings")
        .arg(readings);
}

// One decimal with a trailing ".0" dropped, so 2.0 gives "2", 2.5 gives "2.5" and -18.0 gives
// "-18".
QString limitText(double value) {
    return QString::number(value, 'f', 1).remove(QRegularExpression("\\.0$"));
}

// "Mission started: first reading at ..., every 10 min, limits 2–8 °C".
QString startedText(const MissionRequest& r, double now, const MissionSettingsPanel& panel,
                    const ThermochronOptions& options) {
    // The first reading's time depends on the delay type, and each case formats a device date-time
    // or gives a fixed phrase.
    QString first;
    switch (r.delayType) {
    case DelayType::None:
        first = qs(formatDateTime(panel.dateTimeFormat, now));
        break;
    case DelayType::Duration:
        // Device date-times count in days, so the minutes are divided by 1440: a 90 minute delay
        // gives now + 0.0625.
        first = qs(formatDateTime(panel.dateTimeFormat, now + double(r.delayMinutes) / 1440.0));
        break;
    case DelayType::FixedStart:
        // A fixed start that is already past is shown as now.
        first = qs(formatDateTime(panel.dateTimeFormat, std::max(r.startAt, now)));
        break;
    case DelayType::OnAlarm:
        first = tx("at the first temperature alarm", "RSMissionStartsOnAlarm");
        break;
    }
    // The unit follows the request's seconds flag, so a rate of 10 reads "10 s" or "10 min".
    const QString every = r.seconds ? tx("%1 s", "RSEverySeconds").arg(r.sampleRate)
                                    : tx("%1 min", "RSEveryMinutes").arg(r.sampleRate);
    const auto [low, high] = panel.limitsShown();
    // Raw format shows counts, which carry no unit, so nothing is appended.
    const QString unit =
        options.tempFormat == TempFormat::Raw ? QString() : " " + qs(options.unitText);
    // The two limits are joined by an en dash and followed by the unit, for example "2–8 °C".
    return tx("Mission started: first reading at %1, every %2, limits %3", "RSMissionStarted")
        .arg(first, every, limitText(low) + "\u2013" + limitText(high) + unit);
}

} // namespace

// The programmer is parented to this object, so Qt deletes it along with MissionActions, which is
// itself a child of the window.
MissionActions::MissionActions(QWidget* window, MissionHost& host, ReaderEngine& engine,
                               desk::ResultsSession& session, desk::InsertFlow& insert,
                               MemoryUsageDialog::TextAsk askText)
    : QObject(window), window_(window), host_(host), engine_(engine), session_(session),
      insert_(insert), askText_(std::move(askText)),
      missions_(new desk::MissionProgrammer(engine, session, insert, this)) {}

// This must run before bind, because bind uses panel_ and the connections made here.
SettingsTab* MissionActions::buildSettingsTab() {
    auto* tab = new SettingsTab;
    panel_ = tab->missionPanel();
    restartLabel_ = tab->restartHint();
    settingsTab_ = tab;
    // "Don't reprogram" clears displayConfig first, so that showTabs hides the Settings tab.
    connect(tab, &SettingsTab::dontReprogramRequested, this, [this] {
        session_.displayConfig = false;
        host_.showTabs();
    });
    panel_->now = [] { return double(nowLocal()); };
    panel_->saveControl = [this](QWidget* control) { host_.saveControl(control); };
    // The panel's button goes through the bound action; before bind sets actions_, memoryUsage is
    // null and a click does nothing.
    connect(panel_, &MissionSettingsPanel::memoryUsageRequested, this, [this] {
        if (actions_.memoryUsage) actions_.memoryUsage->trigger();
    });
    return tab;
}

void MissionActions::buildOffsetPanel(QWidget* tab, QBoxLayout* column) {
    offset_ = new OffsetPanel(tab, column);
}

// The persisted controls are loaded from the settings first, and recalculate runs last, so that
// the computed labels and any limit counts saved for another model are brought in line with what
// was loaded.
void MissionActions::bind(const Actions& actions) {
    actions_ = actions;
    for (QWidget* control : panel_->persistedControls())
        loadControlState(control, host_.missionSettings());
    panel_->setTempFormat(session_.options().tempFormat);
    panel_->updateMemoryStructure(session_.descriptions());
    panel_->recalculate();

    connect(actions_.start, &QAction::triggered, this, [this] { start(); });
    connect(actions_.reprogram, &QAction::triggered, this, [this] {
        session_.displayConfig = true;
        host_.showSettingsTab();
    });
    connect(actions_.bulkProgram, &QAction::triggered, this,
            &MissionActions::toggleBulkProgramming);
    connect(actions_.memoryUsage, &QAction::triggered, this, &MissionActions::showMemoryUsage);
    connect(actions_.changeDescription, &QAction::triggered, this,
            &MissionActions::changeDescription);
    // A start asked for by the insert flow takes the same path as the Start action, with every
    // check applied.
    connect(&insert_, &desk::InsertFlow::startRequested, this, [this] { start(); });
    connect(missions_, &desk::MissionProgrammer::statusChanged, this,
            [this](const QString& text) { host_.missionStatus(text); });
    connect(offset_, &OffsetPanel::setRequested, this, &MissionActions::setOffset);
    // Cancelling the offset panel brings its button back, shown or hidden by offsetMayBeSet.
    connect(offset_, &OffsetPanel::cancelled, this, &MissionActions::showOffsetButton);
}

bool MissionActions::bulkProgramming() const {
    // The programmer decides this, given whether Start is currently enabled.
    return missions_->programsEachInsert(actions_.start->isEnabled());
}

void MissionActions::showOffsetButton() {
    offset_->showButton(missions_->offsetMayBeSet());
}

void MissionActions::closeOffsetPanel() {
    offset_->closePanel();
}

void MissionActions::updateSettingsEnabled() {
    // Requires both a logger on the reader and the options not locking changes, whereas
    // enableSettings ignores the lock option.
    panel_->setEnabled(missions_->loggerOnReader() &&
                       !host_.missionOptions().disableSettingChanges);
}

void MissionActions::enableSettings(bool enabled) {
    panel_->setEnabled(enabled && missions_->loggerOnReader());
}

void MissionActions::setUpSettingsFor(int modelCode) {
    // Unknown model codes leave the panel exactly as it was.
    if (!isKnownModel(modelCode)) return;
    panel_->setTempFormat(session_.options().tempFormat);
    panel_->setUpModel(modelCode);
    // Descriptions are prefilled only when the results did not come from a file.
    if (!session_.readingFile) panel_->prefillDescriptions(session_.descriptions());
}

QPushButton* MissionActions::dontReprogramButton() const {
    return settingsTab_->dontReprogramButton();
}

QLineEdit* MissionActions::descriptionEdit(int n) const {
    return panel_->descriptionEdit(n);
}

// --- Start -----------------------------------------------------------------------------------

void MissionActions::start() {
    // While a device call is in flight, start is queued to run again later and this call stops.
    if (host_.missionLaterIfBusy([this] { start(); })) return;
    const WindowOptions options = host_.missionOptions();
    if (options.disableStart || !options.thermochronReader()) return;
    if (!missions_->loggerOnReader()) return;
    const std::vector<std::string> texts = panel_->descriptionTexts();
    const MissionRequest request = panel_->request();
    // A non-empty refusal text means the request is refused; it is shown and nothing is written.
    if (const std::string why = missions_->refusal(request, texts); !why.empty()) {
        host_.askMission(QMessageBox::Warning, QString::fromStdString(why), QMessageBox::Ok);
        return;
    }
    EvidenceStatus& evidence = host_.missionEvidence();
    // Asked for when the settings want a reason with every change: cancelled, nothing written.
    const std::optional<std::string> reason = evidence.askReason(host_.missionSettings());
    if (!reason) return;
    // The display flags and auto-reprogramming are cleared before checkSave saves the results in
    // memory.
    session_.displayConfig = false;
    insert_.autoReprogramming = false;
    host_.checkSave();
    // Start clears the logger: readings no saved results file holds are named first.
    if (const int held = missions_->unsavedReadings();
        held > 0 && host_.askMission(QMessageBox::Warning, clearingQuestion(held),
                                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The status is captured before the write so that the evidence records the thresholds the
    // logger held previously.
    const DecodedStatus before = summarizeStatus(engine_.images);
    // The same moment is passed to the write and to startedText, so the first reading time shown
    // matches the time that was written.
    const double now = nowLocal();
    // A returned message means the programmer stopped before writing, so the function returns
    // without showTabs or a read-back.
    if (const auto why = missions_->start(request, texts, now, host_.missionSettings())) {
        host_.askMission(QMessageBox::Warning, QString::fromStdString(*why), QMessageBox::Ok);
        return;
    }
    // Success and failure both continue to showTabs and checkMission; only a successful write is
    // recorded as evidence.
    if (missions_->lastWrite().ok) {
        evidence.recordProgram(engine_.thermochronId(), engine_.getType(), before.lowThreshold,
                               before.highThreshold, request.lowCount, request.highCount, *reason);
        const QString started = startedText(request, now, *panel_, session_.options());
        host_.missionStatus(started);
        // While bulk programming, the message goes only to the status line, with no box to
        // dismiss.
        if (!missions_->bulk())
            host_.askMission(QMessageBox::Information, started, QMessageBox::Ok);
    } else {
        host_.askMission(QMessageBox::Critical,
                         QString::fromStdString(missions_->lastWrite().message), QMessageBox::Ok);
    }
    host_.showTabs();
    engine_.checkMission(); // the new mission is read back and shown
}

// --- Bulk programming ------------------------------------------------------------------------

void MissionActions::toggleBulkProgramming() {
    // Switching bulk mode off asks nothing and keeps the counter.
    if (missions_->bulk()) {
        missions_->setBulk(false);
        refreshStartCaption();
        return;
    }
    missions_->setBulk(true);
    refreshStartCaption();
    // The current counter is offered as the default answer.
    const QString proposal = QString::number(missions_->bulkCount());
    const std::optional<QString> answer =
        host_.askMissionText(tx("Bulk program start", "RSBulkProgramStart"),
                             tx("Starting number", "RSStartingNumber"), proposal);
    // Only a number made of digits replaces the counter (an empty answer keeps it).
    if (answer) missions_->setBulkCount(*answer);
}

void MissionActions::refreshStartCaption() {
    // The caption returns to "Start" only if it currently reads "Bulk Off", so any other caption
    // is left as it is.
    if (missions_->bulk())
        actions_.start->setText(tx("Bulk Off", "RSBulkOff"));
    else if (actions_.start->text() == tx("Bulk Off", "RSBulkOff"))
        actions_.start->setText(tx("Start", "RSStartCaption"));
}

// --- Change description ----------------------------------------------------------------------

void MissionActions::changeDescription() {
    const std::optional<std::string> old = session_.firstDescription();
    if (!old) return; // no results in memory
    const std::optional<QString> answer =
        host_.askMissionText(tx("Change description", "RSChangeDescriptionTitle"),
                             tx("Please enter the new description", "RSNewDescription"), qs(*old));
    // A cancelled prompt, or a change the session refuses, records no evidence and redraws
    // nothing.
    if (!answer || !session_.changeFirstDescription(answer->toStdString())) return;
    std::string edited = "*"; // as the session marks a description changed after the download
    edited += answer->toStdString();
    // The evidence holds the old text and the new text with its "*" mark.
    host_.missionEvidence().recordDescription(engine_.thermochronId(), *old, edited);
    // Shown and saved as for a reloaded file.
    host_.resultsEdited();
}

// --- Offset ----------------------------------------------------------------------------------

void MissionActions::setOffset() {
    // Queued like start while a device call is busy.
    if (host_.missionLaterIfBusy([this] { setOffset(); })) return;
    EvidenceStatus& evidence = host_.missionEvidence();
    const std::optional<std::string> reason = evidence.askReason(host_.missionSettings());
    if (!reason) return; // cancelled: nothing written
    // The images are copied before the write so the evidence can compare them with the new value.
    const ThermochronImages before = engine_.images;
    missions_->writeOffset(offset_->value()); // said on the status line
    // Only a successful write is recorded, but the panel closes and the page is read back either
    // way.
    if (missions_->lastWrite().ok)
        evidence.recordOffset(engine_.thermochronId(), before, offset_->value(), *reason);
    offset_->closePanel();
    // The page is read back and the details show what the logger holds now.
    session_.justConnected2 = true;
    session_.thermochronReaderCheckMissionComplete();
    // The button is shown or hidden afresh from what the programmer now allows.
    showOffsetButton();
}

// --- Memory usage ----------------------------------------------------------------------------

void MissionActions::showMemoryUsage() {
    // The dialog lives on the stack; its Tell callback shows errors as critical message boxes
    // through the host.
    MemoryUsageDialog dialog(
        session_.descriptions(), host_.missionSettings(), askText_,
        [this](const QString& text) {
            host_.askMission(QMessageBox::Critical, text, QMessageBox::Ok);
        },
        window_);
    // With a hook set, the dialog is handed over instead of being run, and it is destroyed when
    // this function returns.
    if (memoryUsageHook_) {
        memoryUsageHook_(dialog);
        return;
    }
    dialog.exec();
}

} // namespace fw::app
