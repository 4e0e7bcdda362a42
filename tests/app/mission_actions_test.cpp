// Mission programming without a window: the Settings tab and the offset panel built by the
// mission actions, a host that answers and records what it is asked, a reader engine and the
// insert flow on the simulated network in virtual time. A start is refused, and why, before
// anything is written; a start writes and says what it started; bulk programming numbers each
// logger put on; the settings and "Adjust offset" follow the reader and the options.
#include "app/evidence_status.h"
#include "app/form_state.h"
#include "app/mission_actions.h"
#include "app/mission_settings_panel.h"
#include "app/offset_panel.h"
#include "app/settings_tab.h"
#include "core/ini_file.h"
#include "desk/insert_flow.h"
#include "desk/mission_programmer.h"
#include "desk/results_session.h"
#include "emulators/reader_test_rig.h"
#include "evidence/audit_trail.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"
#include "sim/sim_network.h"
#include "thermochron/status_decoding.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace fw;
using namespace fw::app;

namespace {

// Stands in for the window. It answers each MissionHost and InsertQuestions call from its public
// fields and records what it was asked. A test sets the answers before it acts and checks
// messages, status and calls afterwards.
struct Host : MissionHost, desk::InsertQuestions {
    struct Message {
        QMessageBox::Icon icon;
        QString text;
    };
    // The IniFile the mission actions read. Setting "Evidence"/"AskReason" to "1" here makes a
    // start or an offset ask for a reason, which is answered from answers.
    IniFile settings;
    WindowOptions options; // the window's options, as Options saved them
    bool busy = false;
    // Holds the callbacks that missionLaterIfBusy queued while busy was true. Nothing runs them
    // unless a test calls them, as the start test does with deferred[0]().
    std::vector<std::function<void()>> deferred;
    std::vector<Message> messages;
    // Returned by every askMission whatever its icon or text. The default Ok neither confirms a
    // Yes/No question nor matters for plain reports.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::vector<std::optional<QString>> answers; // the input boxes', in turn (none: cancelled)
    std::vector<QString> status;
    std::vector<std::string> calls; // the window's steps asked for, in order
    // Both pointers are set by MissionRig after the host is built. They must be set before any
    // call that reaches missionEvidence or bulkProgramming, since both dereference them unchecked.
    EvidenceStatus* evidence = nullptr;
    MissionActions* mission = nullptr;

    // The override is const but hands out a mutable pointer, so the const_cast lets the actions
    // write settings back into this same IniFile.
    IniFile* missionSettings() const override { return const_cast<IniFile*>(&settings); }
    WindowOptions missionOptions() const override { return options; }
    // Each question is recorded with its icon before the fixed answer is returned. A test can then
    // tell a refusal (Warning) from a report (Information) and match the exact text.
    QMessageBox::StandardButton askMission(QMessageBox::Icon icon, const QString& text,
                                           QMessageBox::StandardButtons) override {
        messages.push_back({icon, text});
        return answer;
    }
    std::optional<QString> askMissionText(const QString&, const QString&, const QString&) override {
        return nextAnswer();
    }
    // Used both by askMissionText and by the evidence prompts. Answers are taken front first, and
    // an empty list reads as cancelled, so a test that queues nothing cancels every input box.
    std::optional<QString> nextAnswer() {
        if (answers.empty()) return std::nullopt;
        std::optional<QString> a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void missionStatus(const QString& text) override { status.push_back(text); }
    // Returning true tells the caller that the action was queued and must not run now. The queued
    // callback is the same action, to be run again once the device call is over.
    bool missionLaterIfBusy(std::function<void()> again) override {
        if (!busy) return false;
        deferred.push_back(std::move(again));
        return true;
    }
    EvidenceStatus& missionEvidence() override { return *evidence; }
    void showTabs() override { calls.push_back("show tabs"); }
    void showSettingsTab() override { calls.push_back("show settings tab"); }
    void checkSave() override { calls.push_back("check save"); }
    void resultsEdited() override { calls.push_back("results edited"); }
    void saveControl(QWidget*) override {}

    // The insert flow's questions, as the window answers them.
    bool detailsTabVisible() const override { return true; }
    bool stopEnabled() const override { return false; }
    // Forwards to the mission actions, so the insert flow programs a logger on arrival only while
    // they report bulk programming. The bulk test's last check shows that this turns false once
    // Start is disabled.
    bool bulkProgramming() const override { return mission->bulkProgramming(); }
    bool confirmStop() override { return false; }

    // Joins every message text for failure output, so a failed count shows what was actually
    // asked.
    QStringList texts() const {
        QStringList all;
        for (const Message& m : messages)
            all << m.text;
        return all;
    }
};

// Drives the mission actions against a reader rig with no main window. Members are declared in
// dependency order: session reads engine.images, and insert uses engine, session and time. They
// are destroyed in reverse, which the destructor relies on.
struct MissionRig : test::ReaderRig {
    QApplication& app_ = test::qtApp();
    test::TempDir dataHome_; // the audit trail
    desk::ResultsSession session{engine.images};
    desk::InsertFlow insert{engine, session, *time};
    QWidget window;
    Host host;
    QAction start{"Start"}, reprogram{"Reprogram"}, bulkProgram{"Bulk program"},
        memoryUsage{"Memory usage"}, changeDescription{"Change description"};
    std::unique_ptr<SettingsTab> tab;
    QWidget details;
    std::unique_ptr<MissionActions> mission;

    MissionRig() {
        // Pointing XDG_DATA_HOME at this rig's temp dir puts the audit log under it, so trail()
        // sees only the entries this rig's actions wrote.
        setenv("XDG_DATA_HOME", dataHome_.path().c_str(), 1);
        host.evidence = new EvidenceStatus(
            &session, [] { return std::string("sim"); }, &window);
        // The evidence prompts share the host's answer queue. One answers list therefore serves
        // both the reason box and the other text boxes, in the order they are asked.
        host.evidence->askText = [this](const QString&, const QString&) {
            return host.nextAnswer();
        };
        mission = std::make_unique<MissionActions>(&window, host, engine, session, insert,
                                                   MemoryUsageDialog::TextAsk{});
        // Set before the tab is built and the actions bound, so Host::bulkProgramming never
        // follows a null pointer once the insert flow starts asking.
        host.mission = mission.get();
        tab.reset(mission->buildSettingsTab());
        tab->finishBottomRow();
        mission->buildOffsetPanel(&details, new QVBoxLayout(&details));
        // These five QActions are what the tests trigger; the mission actions connect to them here
        // and change their text and enabled state, e.g. Start's caption during bulk programming.
        mission->bind({&start, &reprogram, &bulkProgram, &memoryUsage, &changeDescription});
        // As the window does: Start follows the insert flow, and the details of a logger read
        // set up the Settings tab and the offset button.
        QObject::connect(&insert, &desk::InsertFlow::startEnabledChanged, &start,
                         &QAction::setEnabled);
        QObject::connect(&insert, &desk::InsertFlow::detailsRequested, [this] {
            // The tab is set up for the model decoded from the engine's images, then enabled by
            // the current conditions, then the offset button shown or hidden, in that order, after
            // every read.
            mission->setUpSettingsFor(summarizeStatus(engine.images).modelCode);
            mission->updateSettingsEnabled();
            mission->showOffsetButton();
        });
        insert.setQuestions(&host);
        // Offset writes are allowed by default so the offset button can show once a logger is
        // read. The offset test turns this off to see the button hide.
        session.options().offsetAllowed = true;
        // The reader must connect before any logger is put on. The short advance of virtual time
        // lets the flow settle first.
        EXPECT_TRUE(insert.connectReader());
        time->advance(100);
    }
    ~MissionRig() {
        // The host is destroyed before the insert flow (reverse declaration order), so the flow's
        // question pointer is cleared first. The mission actions are reset while the host still
        // exists, and the environment variable is cleared last.
        insert.setQuestions(nullptr);
        mission.reset();
        unsetenv("XDG_DATA_HOME");
    }

    MissionSettingsPanel& panel() { return *mission->panel(); }
    // `samples`: a stopped mission of that many readings on the logger.
    sim::SimLogger* putOn(sim::Model model, int samples = 0) {
        sim::SimLogger* logger = bench.net->addLogger(model);
        if (samples > 0) recordStopped(*logger, samples);
        time->advance(3000);
        EXPECT_EQ(insert.deviceMode, 2);
        return logger;
    }
    void takeOff(const sim::SimLogger& logger) {
        bench.net->setOnBus(logger.registrationText(), false);
        time->advance(3000);
        EXPECT_EQ(insert.deviceMode, 0);
    }
    // Sets the first description edit, whose text Start writes to the logger and which Start
    // refuses when it reads "Unknown".
    void describe(const char* text) { panel().descriptionEdit(1)->setText(text); }
    std::vector<evidence::AuditEntry> trail() const {
        return evidence::AuditLog(dataHome_.file("frostwick/audit.log")).entries();
    }
    // Keeps only printable ASCII from the first 48 bytes, so padding and unwritten bytes drop out.
    // A logger with no description written gives an empty string, which the refusal test relies
    // on.
    static std::string description(const sim::SimLogger& logger) {
        std::string text;
        for (uint8_t b : logger.memory().first(48))
            if (b >= 32 && b < 127) text += char(b);
        return text;
    }
};

// Each case stops the start before anything is written: the logger keeps its state and the
// window is asked nothing but what the case names.
TEST(MissionActions, AStartIsRefusedBeforeAnythingIsWrittenAndSaysWhy) {
    // Each entry is one refusing state, applied after a 30-reading DS1921G is put on and described
    // "Dairy". said is the only message allowed; nullptr means the window must be asked nothing at
    // all.
    const struct {
        const char* name;
        std::function<void(MissionRig&)> setUp;
        const char* said; // the warning shown, or nullptr for none
    } cases[] = {
        {"Start disabled by the options", [](MissionRig& r) { r.host.options.disableStart = true; },
         nullptr},
        {"a serial reader chosen", [](MissionRig& r) { r.host.options.loggerType = 1; }, nullptr},
        {"a results file being read", [](MissionRig& r) { r.session.readingFile = true; }, nullptr},
        {"the description left Unknown", [](MissionRig& r) { r.describe("Unknown"); },
         "Please enter a description of where the logger is located"},
        {"a start on alarm the model lacks",
         [](MissionRig& r) { r.panel().findChild<RadioGroup*>("DelayType")->setItemIndex(3); },
         "Delay feature not supported by this model."},
        {"the reason asked for not given",
         [](MissionRig& r) {
             // The reason box is answered with blanks. The start counts that as no reason and
             // stops without showing any message box.
             r.host.settings.setValue("Evidence", "AskReason", "1");
             r.host.answers = {QString("  ")};
         },
         nullptr},
        {"readings no saved file holds, kept",
         [](MissionRig& r) { r.host.answer = QMessageBox::No; },
         "Starting a new mission clears the 30 readings on the logger, and no saved results "
         "file holds them. Start the new mission?"},
    };
    // Each case gets a fresh rig so no answer, option or logger state carries into the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MissionRig r;
        sim::SimLogger* logger = r.putOn(sim::Model::DS1921G, 30);
        r.describe("Dairy");
        c.setUp(r);
        r.start.trigger();
        // A failed or absent write leaves lastWrite().ok false. The description bytes and the
        // trail then confirm that nothing reached the logger or the audit log.
        EXPECT_FALSE(r.mission->programmer().lastWrite().ok);
        EXPECT_EQ(r.description(*logger), "") << "nothing written";
        // The trail may hold entries from reading the logger, so only a last "program" entry
        // counts as a failure.
        EXPECT_TRUE(r.trail().empty() || r.trail().back().action != "program");
        if (c.said) {
            ASSERT_EQ(r.host.messages.size(), 1u) << r.host.texts().join("|").toStdString();
            EXPECT_EQ(r.host.messages[0].icon, QMessageBox::Warning);
            EXPECT_EQ(r.host.messages[0].text, c.said);
        } else {
            EXPECT_TRUE(r.host.messages.empty()) << r.host.texts().join("|").toStdString();
        }
    }

    // No logger on the reader: nothing is asked, nothing written.
    MissionRig r;
    // With no logger, Start stops before any check, even the description one: messages and calls
    // both stay empty although the description is valid.
    r.describe("Dairy");
    r.start.trigger();
    EXPECT_TRUE(r.host.messages.empty());
    EXPECT_TRUE(r.host.calls.empty());
}

TEST(MissionActions, AStartWritesTheMissionAndSaysWhatItStarted) {
    MissionRig r;
    // With AskReason on, the start also asks for a reason, answered below from host.answers.
    r.host.settings.setValue("Evidence", "AskReason", "1");
    sim::SimLogger* logger = r.putOn(sim::Model::DS1922L, 30);
    // Rate 10 and the Food Fridge limits set here come back in the report as "every 10 min, limits
    // 0–5 °C", showing the tab's values are what got written.
    r.panel().findChild<QSpinBox*>("SampleRate")->setValue(10);
    r.panel().findChild<QPushButton*>("BtnFoodFridge")->click();
    r.describe("Walk-in cooler");
    // Set true beforehand so the test can see a successful start put the Settings tab away.
    r.session.displayConfig = true;

    // While a device call is in flight the start waits for it.
    r.host.busy = true;
    // busy makes missionLaterIfBusy queue the start: exactly one deferred callback and no mission
    // on the logger yet.
    r.start.trigger();
    ASSERT_EQ(r.host.deferred.size(), 1u);
    EXPECT_FALSE(logger->missionInProgress());
    r.host.busy = false;
    r.host.answers = {QString("new cooler")};
    r.host.answer = QMessageBox::Yes; // the 30 readings may go
    // Running the queued callback performs the start with the answers now in place: "new cooler"
    // as the reason and Yes to clearing the 30 readings.
    r.host.deferred[0]();

    ASSERT_TRUE(r.mission->programmer().lastWrite().ok)
        << r.mission->programmer().lastWrite().message;
    EXPECT_TRUE(logger->missionInProgress());
    EXPECT_EQ(r.description(*logger), "Walk-in cooler");
    EXPECT_FALSE(r.session.displayConfig) << "the Settings tab is put away";
    // The window is asked to check save and then to show the tabs, in that order, with nothing
    // else.
    EXPECT_EQ(r.host.calls, (std::vector<std::string>{"check save", "show tabs"}));
    // Asked before the logger is cleared, then told what was started, on the status line too.
    ASSERT_EQ(r.host.messages.size(), 2u);
    EXPECT_TRUE(r.host.messages[0].text.startsWith("Starting a new mission clears the 30"));
    EXPECT_EQ(r.host.messages[1].icon, QMessageBox::Information);
    const QString started = r.host.messages[1].text;
    EXPECT_TRUE(started.startsWith("Mission started: first reading at ")) << started.toStdString();
    EXPECT_TRUE(started.endsWith(", every 10 min, limits 0\u2013"
                                 "5 \xC2\xB0"
                                 "C"))
        << started.toStdString();
    // The status line gets the same text as the Information message.
    EXPECT_EQ(r.host.status.back(), started);
    ASSERT_FALSE(r.trail().empty());
    EXPECT_EQ(r.trail().back().action, "program");
    EXPECT_EQ(r.trail().back().reason, "new cooler");

    // Read back: the logger runs the mission the tab showed.
    r.time->advance(3000);
    const DecodedStatus st = summarizeStatus(r.engine.images);
    EXPECT_TRUE(st.missionRunning);
    EXPECT_EQ(st.sampleRate, 10);
}

TEST(MissionActions, BulkProgrammingTogglesAndNumbersEachLoggerPutOn) {
    MissionRig r;
    r.describe("Truck");
    // Only digits set the counter; each press turns bulk programming on or off.
    const struct {
        std::optional<QString> answer; // to "Starting number" when turned on
        const char* caption;
        int count;
    } presses[] = {
        {QString("12a"), "Bulk Off", 0}, {std::nullopt, "Start", 0},
        {std::nullopt, "Bulk Off", 0}, // cancelled: the counter kept
        {std::nullopt, "Start", 0},      {QString("7"), "Bulk Off", 7},
    };
    // Trace: "12a" turns bulk on but leaves the counter at 0; the next press turns it off; a
    // cancelled box still turns it on and keeps 0; off again; "7" turns it on with 7. Five presses
    // leave it on.
    for (const auto& p : presses) {
        // One answer is queued per press. A press that asks nothing, such as turning bulk off,
        // leaves it unused, and it is replaced next round.
        r.host.answers = {p.answer};
        r.bulkProgram.trigger();
        EXPECT_EQ(r.start.text(), p.caption);
        EXPECT_EQ(r.mission->programmer().bulkCount(), p.count);
    }
    EXPECT_TRUE(r.mission->programmer().bulk());

    // Each logger put on is programmed at once with the next number, without a message.
    for (const char* want : {"Truck 7", "Truck 8"}) {
        // No Start is pressed: the logger is programmed as it is read, with the description and
        // the counter. Two loggers use 7 and 8 and leave the counter at 9.
        sim::SimLogger* logger = r.putOn(sim::Model::DS1921G);
        EXPECT_TRUE(logger->missionInProgress()) << want;
        EXPECT_EQ(r.description(*logger), want);
        r.takeOff(*logger);
    }
    EXPECT_EQ(r.mission->programmer().bulkCount(), 9);
    EXPECT_TRUE(r.host.messages.empty()) << r.host.texts().join("|").toStdString();
    // Start disabled: not even bulk programming takes the logger.
    r.start.setEnabled(false);
    EXPECT_FALSE(r.mission->bulkProgramming());
}

// The mission's controls change only with a logger on the reader and the options allowing it.
TEST(MissionActions, TheSettingsFollowTheReaderAndTheOptions) {
    const struct {
        const char* name;
        bool loggerOn;
        bool disableChanges; // FormControl/DisableSettingChanges
        bool readingFile;
        bool enabled;
    } cases[] = {
        {"a logger on the reader", true, false, false, true},
        {"changes disabled by the options", true, true, false, false},
        {"a results file being read", true, false, true, false},
        {"no logger", false, false, false, false},
    };
    // Worked case: with changes disabled, updateSettingsEnabled leaves the panel off.
    // enableSettings(true) then turns it on anyway, because a logger is there and no file is being
    // read; the option is not checked on demand.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MissionRig r;
        if (c.loggerOn) r.putOn(sim::Model::DS1922L);
        r.host.options.disableSettingChanges = c.disableChanges;
        r.session.readingFile = c.readingFile;
        // updateSettingsEnabled applies every condition: a logger present, changes not disabled,
        // and no results file being read.
        r.mission->updateSettingsEnabled();
        EXPECT_EQ(r.panel().isEnabled(), c.enabled);
        r.mission->enableSettings(true);
        EXPECT_EQ(r.panel().isEnabled(), c.loggerOn && !c.readingFile)
            << "enabled on demand only with the logger there";
        // enableSettings(false) turns the panel off in every case.
        r.mission->enableSettings(false);
        EXPECT_FALSE(r.panel().isEnabled());
    }
}

TEST(MissionActions, ReprogramShowsTheSettingsTabAndDontReprogramPutsItAway) {
    MissionRig r;
    // Reprogram needs no logger: it shows the Settings tab and sets displayConfig.
    r.reprogram.trigger();
    EXPECT_TRUE(r.session.displayConfig);
    ASSERT_NE(r.mission->dontReprogramButton(), nullptr);
    r.mission->dontReprogramButton()->click();
    EXPECT_FALSE(r.session.displayConfig);
    // Reprogram asks to show the settings tab, then Don't Reprogram asks to show the tabs.
    EXPECT_EQ(r.host.calls, (std::vector<std::string>{"show settings tab", "show tabs"}));
}

TEST(MissionActions, TheOffsetPanelShowsWhenAllowedAndWritesTheOffset) {
    MissionRig r;
    OffsetPanel& offset = *r.mission->offset();
    // With no logger on the reader the button stays hidden even though offsets are allowed.
    r.mission->showOffsetButton();
    EXPECT_TRUE(offset.button()->isHidden()) << "no logger on the reader";
    // Reading the logger fires detailsRequested, whose handler in the rig calls showOffsetButton,
    // so the button shows without a call here.
    sim::SimLogger* logger = r.putOn(sim::Model::DS1921G);
    EXPECT_FALSE(offset.button()->isHidden());
    r.session.options().offsetAllowed = false;
    r.mission->showOffsetButton();
    EXPECT_TRUE(offset.button()->isHidden()) << "\"Allow offset to be stored in unit\" off";
    r.session.options().offsetAllowed = true;
    r.mission->showOffsetButton();

    // The button opens the panel and hides itself; at each step below only one of the two is
    // visible.
    offset.button()->click();
    EXPECT_FALSE(offset.panel()->isHidden());
    EXPECT_TRUE(offset.button()->isHidden());
    offset.spin()->setValue(0.3);
    // The reason asked for and not given: nothing written, the panel stays open.
    r.host.settings.setValue("Evidence", "AskReason", "1");
    // A cancelled reason box stops the write, and the panel stays open for another try.
    r.host.answers = {std::nullopt};
    offset.panel()->findChild<QPushButton*>("Button6")->click();
    // This is the same byte the successful write below sets to 0x01, so an unchanged byte shows
    // nothing was written.
    EXPECT_NE(logger->memory()[0x1C0 + 3], 0x01);
    EXPECT_FALSE(offset.panel()->isHidden());

    r.host.answers = {QString("calibrated against the reference")};
    offset.panel()->findChild<QPushButton*>("Button6")->click();
    EXPECT_TRUE(r.mission->programmer().lastWrite().ok)
        << r.mission->programmer().lastWrite().message;
    EXPECT_EQ(logger->memory()[0x1C0 + 3], 0x01);
    EXPECT_EQ(logger->memory()[0x1C0 + 4], 0x02);
    // tcOffset comes from reading the logger back after the write, not from the spin box.
    EXPECT_NEAR(r.session.tcOffset, 0.3, 1e-9) << "read back";
    EXPECT_TRUE(offset.panel()->isHidden());
    EXPECT_FALSE(offset.button()->isHidden());
    ASSERT_FALSE(r.trail().empty());
    // The offset write is logged as "set_offset" with the reason typed.
    EXPECT_EQ(r.trail().back().action, "set_offset");
    EXPECT_EQ(r.trail().back().reason, "calibrated against the reference");
}

TEST(MissionActions, ChangeDescriptionEditsTheResultsInMemoryOnly) {
    MissionRig r;
    // A queued answer that must stay untaken: with no results in memory, Change description asks
    // nothing.
    r.host.answers = {QString("never asked")};
    r.changeDescription.trigger();
    EXPECT_EQ(r.host.answers.size(), 1u) << "no results in memory: nothing asked";

    // Loaded results that carry a description, marked present, shown and saved. Change description
    // then has something to edit and can mark it unsaved.
    r.engine.images = test::withDescription("Dairy").load();
    r.session.devicePresent = r.session.displayLog = true;
    r.session.hasSaved = true;
    const auto before = r.engine.images.ds1921.ramPages;
    // Two answers for two triggers: the same text first, then a new one.
    r.host.answers = {QString("Dairy"), QString("Dairy 2")};
    r.changeDescription.trigger(); // the same text: nothing changes
    EXPECT_EQ(r.engine.images.ds1921.ramPages, before);
    // An unchanged description leaves the images alone and asks the window for nothing.
    EXPECT_TRUE(r.host.calls.empty());
    r.changeDescription.trigger();
    const auto& ram = r.engine.images.ds1921.ramPages;
    // The first eight RAM bytes hold a leading '*' and then the new text. Only the in-memory
    // images change here.
    EXPECT_EQ(std::string(ram.begin(), ram.begin() + 8), "*Dairy 2");
    EXPECT_FALSE(r.session.hasSaved) << "unsaved now";
    // The window is told exactly once that the results were edited, and the change is in the audit
    // trail.
    EXPECT_EQ(r.host.calls, std::vector<std::string>{"results edited"});
    ASSERT_FALSE(r.trail().empty());
    EXPECT_EQ(r.trail().back().action, "description_changed");
}

} // namespace
