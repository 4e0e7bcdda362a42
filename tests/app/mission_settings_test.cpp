// The Settings tab and mission programming from the main window: the tab's controls on
// their own (unit switch, presets across models, model change, slider clicks, delay buttons,
// the description panel), then Start, bulk programming, "Change description", the offset
// panel and the "Memory Usage" window on the simulated network in virtual time, with
// screenshots of the tab for both families, the offset panel and the Memory Usage window.
#include "app/main_window_peer.h"
#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "app/form_state.h"
#include "app/memory_usage_dialog.h"
#include "app/mission_settings_panel.h"
#include "app/range_slider.h"
#include "core/ini_file.h"
#include "evidence/audit_trail.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"
#include "store/results_database.h"
#include "thermochron/status_decoding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

// Finds a named child and records a failure naming it when it is missing. It still returns
// nullptr, so the missing name is already in the output when the caller uses the pointer.
template <class W> W* child(QWidget& parent, const char* name) {
    W* w = parent.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Writes a PNG of the widget to the screenshots folder under the build directory, creating the
// folder when absent. A failed save is a test failure naming the shot.
void saveShot(QWidget& w, const QString& name) {
    const QString folder = QString(FW_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(w.grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

TEST(MissionSettingsPanel, UnitSwitchPresetsAndModels) {
    test::qtApp();
    MissionSettingsPanel p;
    // A fixed clock, so any text built from the current time is the same on every run.
    p.now = [] { return 46357.0; };
    auto* rate = child<QSpinBox>(p, "SampleRate");
    auto* units = child<QComboBox>(p, "TCTimeUnits");
    auto* limits = child<RangeSlider>(p, "TCLimits");
    auto* low = child<QDoubleSpinBox>(p, "LowLimitSpin");

    // The first state: DS1922L, 5 minutes, the Vaccine Fridge limits.
    EXPECT_EQ(p.modelCode(), model::DS1922L);
    // The thumbs' counts for the starting limits on a DS1922L; the low spin box shows 2.0 °C for
    // count 86.
    EXPECT_EQ(limits->left(), 86);
    EXPECT_EQ(limits->right(), 98);
    EXPECT_DOUBLE_EQ(low->value(), 2.0);

    // Index 1 switches the rate to seconds: 5 min becomes 300 s. Switching back, 59 s becomes 1
    // min rather than 0.
    units->setCurrentIndex(1);
    EXPECT_EQ(rate->value(), 300) << "minutes to seconds";
    rate->setValue(59);
    units->setCurrentIndex(0);
    EXPECT_EQ(rate->value(), 1) << "59 seconds make one minute";

    // To a DS1921G: the limits keep 2 and 8 °C, the rate counts minutes only.
    units->setCurrentIndex(1);
    // 120 s. A DS1921G has only the minutes unit, so the rate is converted to 2, and its maximum
    // becomes 255.
    rate->setValue(120);
    p.setUpModel(model::DS1921G);
    // The same 2 and 8 °C land on counts 84 and 96 on this model: the panel keeps the
    // temperatures, not the counts.
    EXPECT_EQ(limits->left(), 84);
    EXPECT_EQ(limits->right(), 96);
    EXPECT_EQ(units->count(), 1);
    EXPECT_EQ(rate->value(), 2) << "120 seconds are 2 minutes, not 120";
    EXPECT_FALSE(p.request().seconds);
    EXPECT_EQ(rate->maximum(), 255);
    // The log size text follows the model that is set up.
    EXPECT_EQ(child<QLabel>(p, "ContainTxt")->text(), "The 2048 log readings will contain ");

    // Freezer on a model whose range starts at -5 °C: the low thumb goes to count 0.
    p.setUpModel(model::DS1921Z);
    // Freezer's low limit lies below this model's range, so the low thumb stops at the lowest
    // count.
    child<QPushButton>(p, "BtnFreezer")->click();
    EXPECT_EQ(limits->left(), 0);
    child<QPushButton>(p, "BtnFoodFridge")->click();
    // Food Fridge gives 0 and 5 °C, checked through the request against tempCToCount for this
    // model.
    EXPECT_EQ(p.request().lowCount, tempCToCount(model::DS1921Z, 0));
    EXPECT_EQ(p.request().highCount, tempCToCount(model::DS1921Z, 5));

    // A limit typed in the spin box moves its thumb and shows the count it became.
    p.setUpModel(model::DS1922L);
    // 3.3 °C maps to a count whose own temperature is 3.5 °C, so the spin box snaps to the value
    // the logger can store.
    low->setValue(3.3);
    EXPECT_EQ(limits->left(), tempCToCount(model::DS1922L, 3.3));
    EXPECT_DOUBLE_EQ(low->value(), 3.5);
}

TEST(MissionSettingsPanel, DelayButtonsTrackClicksAndTexts) {
    test::qtApp();
    MissionSettingsPanel p;
    p.now = [] { return 46357.5; }; // 1 December 2026 12:00
    p.resize(700, 500);
    auto* delay = child<QSlider>(p, "StartDelay");
    // Subtracting a day from a zero delay leaves 0; the delay does not go negative.
    child<QPushButton>(p, "DelaySubtractDay")->click();
    EXPECT_EQ(delay->value(), 0);
    child<QPushButton>(p, "DelayAddDay")->click();
    child<QPushButton>(p, "DelayAddHour")->click();
    child<QPushButton>(p, "DelayAddMinute")->click();
    // The slider counts minutes: one day, one hour and one minute give 1440 + 60 + 1 = 1501.
    EXPECT_EQ(delay->value(), 1501);
    EXPECT_EQ(child<QLabel>(p, "DaysTxt")->text(), "1 :Day");
    EXPECT_EQ(child<QLabel>(p, "HoursTxt")->text(), "1 :Hour");
    EXPECT_EQ(child<QLabel>(p, "MinutesTxt")->text(), "1 :Minute");
    // The date shown is p.now plus the delay, a day and 61 minutes later.
    EXPECT_EQ(child<QLabel>(p, "DelayDate")->text(), "at 02/12/2026 13:01:00");
    // At the DS1921 maximum, 65535, adding a minute leaves the value there instead of wrapping.
    delay->setValue(65535);
    child<QPushButton>(p, "DelayAddMinute")->click();
    EXPECT_EQ(delay->value(), 65535);
    // Switching to the DS1922 family raises the slider's maximum.
    p.setUpFamily(model::DS1922L);
    delay->setValue(16777215);
    EXPECT_EQ(delay->value(), 16777215) << "a DS1922 slider reaches 24 bits";

    // Clicks on the track (thumbs 86 and 98 on a track of width - 20 pixels).
    auto* limits = child<RangeSlider>(p, "TCLimits");
    // The track is the width less 20 pixels, 10 on each side, so 275 gives 255 pixels, one count
    // each. A click at x = 10 + n means count n.
    limits->resize(275, limits->height()); // one count per pixel
    // A click below the left thumb (86) moves the left thumb there, to 40.
    p.limitsTrackClicked(10 + 40);
    EXPECT_EQ(limits->left(), 40);
    // A click beyond the right thumb (98) moves the right thumb to 200.
    p.limitsTrackClicked(10 + 200);
    EXPECT_EQ(limits->right(), 200);
    // With thumbs at 40 and 200 the middle third runs from about 93 to 147, so a click at 120
    // moves neither.
    p.limitsTrackClicked(10 + 120); // middle third of 40..200: nothing
    EXPECT_EQ(limits->left(), 40);
    EXPECT_EQ(limits->right(), 200);
}

TEST(MissionSettingsPanel, FahrenheitAndRawLimitsAndTheFixedStart) {
    test::qtApp();
    MissionSettingsPanel p;
    p.now = [] { return 46357.5; }; // 1 December 2026 12:00
    auto* limits = child<RangeSlider>(p, "TCLimits");
    auto* low = child<QDoubleSpinBox>(p, "LowLimitSpin");
    auto* high = child<QDoubleSpinBox>(p, "HighLimitSpin");
    // In Fahrenheit the 2.0 °C low limit shows as 2 × 1.8 + 32 = 35.6, and the high limit's
    // maximum of 185 °F is 85 °C.
    p.setTempFormat(TempFormat::Fahrenheit);
    EXPECT_DOUBLE_EQ(low->value(), 35.6);
    EXPECT_DOUBLE_EQ(high->maximum(), 185.0);
    // A Fahrenheit value typed in moves the thumb to the count for its Celsius value: 50 °F is 10
    // °C.
    high->setValue(50.0); // 10 °C
    EXPECT_EQ(limits->right(), tempCToCount(model::DS1922L, 10.0));
    // Raw format shows the thumb's count itself, 86.
    p.setTempFormat(TempFormat::Raw);
    EXPECT_DOUBLE_EQ(low->value(), 86);
    // In raw format a typed value is put back to the thumb's count, which stays 86.
    low->setValue(90); // raw counts are shown, not typed: the thumb stays
    EXPECT_EQ(limits->left(), 86);
    EXPECT_DOUBLE_EQ(low->value(), 86);

    // A fixed start a day, two hours and three minutes ahead.
    child<QDateEdit>(p, "DelayDatePicker")->setDate(QDate(2026, 12, 2));
    child<QTimeEdit>(p, "DelayTimePicker")->setTime(QTime(14, 3, 30));
    EXPECT_EQ(child<QLabel>(p, "FixedDays")->text(), "1 :Day");
    EXPECT_EQ(child<QLabel>(p, "FixedHours")->text(), "2 :Hour");
    EXPECT_EQ(child<QLabel>(p, "FixedMinutes")->text(), "3 :Minute");
    // Choosing FixedStart makes the request take its delay from the pickers.
    child<RadioGroup>(p, "DelayType")->setItemIndex(int(DelayType::FixedStart));
    const MissionRequest r = p.request();
    EXPECT_EQ(r.delayType, DelayType::FixedStart);
    // Computed from the same now, the delay in minutes is 1440 + 2 × 60 + 3 = 1563; the 30 seconds
    // are dropped.
    EXPECT_EQ(missionSettings(r, 46357.5).missionStartDelay, 1440 + 123);
}

TEST(MissionSettingsPanel, DescriptionPanelFollowsTheMemoryStructure) {
    test::qtApp();
    MissionSettingsPanel p;
    DescriptionSlots structure; // default: one slot of 48
    // With one slot only the first edit shows, and there is nothing to expand.
    p.updateMemoryStructure(structure);
    p.show();
    EXPECT_TRUE(p.descriptionEdit(1)->isVisible());
    EXPECT_FALSE(p.descriptionEdit(2)->isVisible());
    EXPECT_FALSE(child<QPushButton>(p, "ExpandBtn")->isVisible());
    // loadDefault2 gives nine slots: edits 1 to 9 show, slot 9 is titled "ID", and the expand
    // button appears.
    structure.loadDefault2();
    p.updateMemoryStructure(structure);
    for (int n = 1; n <= 9; ++n)
        EXPECT_TRUE(p.descriptionEdit(n)->isVisible()) << n;
    EXPECT_FALSE(p.descriptionEdit(10)->isVisible());
    EXPECT_EQ(child<QLabel>(p, "DescTxt9")->text(), "ID");
    auto* expand = child<QPushButton>(p, "ExpandBtn");
    EXPECT_TRUE(expand->isVisible());
    // Expanding changes the caption and makes expanded() true.
    expand->click();
    EXPECT_EQ(expand->text(), "^^ Shrink ^^");
    EXPECT_TRUE(p.expanded());
    // A text longer than its slot is cut when the edit is left.
    QLineEdit* postcode = p.descriptionEdit(5); // 4 characters
    // editingFinished is emitted by hand, as leaving the edit would, to trigger the cut to the
    // slot's 4 characters.
    postcode->setText("123456");
    emit postcode->editingFinished();
    EXPECT_EQ(postcode->text(), "1234");
    // Here descriptionTexts holds 15 entries while only nine slots are in use.
    EXPECT_EQ(p.descriptionTexts().size(), 15u);
}

// Runs the full main window on the simulated reader. Auto download is off, so a logger put on is
// only read, not downloaded, and offset storage is allowed so the Adjust offset button can show.
class MissionWindowTest : public test::SimulatedReaderFixture {
protected:
    MissionWindowTest() {
        settings_->setValue("Global", "AutoDownload", "0");
        settings_->setValue("FormControl", "ChkOffsetAllowed", "1");
    }
    // The window, its input boxes answered from `answers_` in turn (cancelled when none left).
    std::unique_ptr<MainWindow> window() {
        auto env = simulatedEnvironment();
        // Each input box takes the front of answers_, so a test queues answers in the order the
        // window will ask them.
        env.dialogs.text = [this](const QString&, const QString&, const QString&) {
            std::optional<QString> a;
            if (!answers_.empty()) {
                a = answers_.front();
                answers_.erase(answers_.begin());
            }
            return a;
        };
        auto w = std::make_unique<MainWindow>("Frostwick", env);
        // Connecting the reader and letting 200 ms of virtual time pass readies it before a test
        // puts a logger on.
        w->readerBinding().connectReader();
        time_->advance(200);
        return w;
    }
    std::vector<std::optional<QString>> answers_;

    bool runUntil(const std::function<bool()>& done, uint64_t ms = 60000) {
        // Runs virtual time until done returns true or ms have passed; the result says which
        // happened.
        return time_->runUntil(done, ms);
    }
    // `samples`: a stopped mission of that many readings, ten minutes apart, on the logger.
    sim::SimLogger* putOn(MainWindow& w, sim::Model model, int samples = 0) {
        sim::SimLogger* logger = net_->addLogger(model);
        if (samples > 0) {
            // A stopped mission that started a day before the bench start, a reading every 600 s,
            // each at 4.0 °C, so Start has readings to warn about.
            sim::MissionSetup m;
            m.start = int64_t(test::benchStart()) - 86400;
            m.rateSeconds = 600;
            m.running = false;
            m.samples = samples;
            m.temperaturesC.assign(size_t(samples), 4.0);
            logger->recordMission(m, int64_t(test::benchStart()));
        }
        // Waits for all three conditions: a logger read, this logger the current one, and the
        // reader back in Verify. Only then has the Settings tab been set up for it.
        EXPECT_TRUE(runUntil([&] {
            return w.insertFlow().deviceMode == 2 &&
                   w.insertFlow().deviceCurrent == logger->registrationText() &&
                   w.reader().engineMode == EngineMode::Verify;
        }));
        return logger;
    }
    void takeOff(MainWindow& w, const sim::SimLogger& logger) {
        net_->setOnBus(logger.registrationText(), false);
        ASSERT_TRUE(runUntil([&] { return w.insertFlow().deviceMode == 0; }, 10000));
    }
    static std::string description(const sim::SimLogger& logger, int bytes) {
        // Keeps printable ASCII from the first bytes, dropping padding such as the 0x01 seen after
        // a changed description.
        std::string text;
        for (uint8_t b : logger.memory().first(size_t(bytes)))
            if (b >= 32 && b < 127) text += char(b);
        return text;
    }
};

TEST_F(MissionWindowTest, StartProgramsTheLoggerAsTheTabShows) {
    auto w = window();
    auto u = test::ui(*w);
    sim::SimLogger* logger = putOn(*w, sim::Model::DS1922L);
    // Enabled because a logger was read and setting changes are not disabled.
    EXPECT_TRUE(u.missionPanel->isEnabled()) << "a logger on the reader";

    // The Reprogram view shows the tab.
    u.doReprogram->trigger();
    // Reprogram makes the Settings tab visible and current before the shot is taken.
    EXPECT_TRUE(u.tabControl->isTabVisible(u.tabControl->indexOf(u.tcSettingsTab)));
    EXPECT_EQ(u.tabControl->currentWidget(), u.tcSettingsTab);
    u.missionPanel->resize(900, 600);
    saveShot(*u.tcSettingsTab, "settings_tab_ds1922");

    // "Unknown" is refused, and nothing is written.
    u.doStart->trigger();
    ASSERT_FALSE(texts().isEmpty());
    // The description edit still holds "Unknown" from the blank logger, so Start refuses with this
    // message.
    EXPECT_EQ(texts().back(), "Please enter a description of where the logger is located");
    EXPECT_FALSE(logger->missionInProgress());

    // Rate 10 and the Food Fridge limits, checked below as thresholds equal to tempCToCount for 0
    // and 5 °C on this model.
    child<QSpinBox>(*u.missionPanel, "SampleRate")->setValue(10);
    child<QPushButton>(*u.missionPanel, "BtnFoodFridge")->click();
    u.missionPanel->descriptionEdit(1)->setText("Walk-in cooler");
    u.doStart->trigger();
    EXPECT_TRUE(u.lastWrite.ok) << u.lastWrite.message;
    EXPECT_TRUE(logger->missionInProgress());
    EXPECT_EQ(description(*logger, 48), "Walk-in cooler");
    // The start marks the insert flow as just programmed; the reader then reads the logger back to
    // Verify before the status is decoded.
    EXPECT_TRUE(w->insertFlow().justProgrammed);
    ASSERT_TRUE(runUntil([&] { return w->reader().engineMode == EngineMode::Verify; }));
    const DecodedStatus st = summarizeStatus(w->images());
    EXPECT_TRUE(st.missionRunning);
    EXPECT_EQ(st.sampleRate, 10);
    EXPECT_EQ(st.lowThreshold, tempCToCount(model::DS1922L, 0));
    EXPECT_EQ(st.highThreshold, tempCToCount(model::DS1922L, 5));
    // A successful start saves the sample rate in the settings under Global/SampleRate.
    EXPECT_EQ(readIniInteger("Global", "SampleRate", settings_.get(), 0), 10);
    // Start stays disabled while the logger runs a mission.
    EXPECT_FALSE(u.doStart->isEnabled()) << "Already running";

    // On a DS1921: "On temperature alarm" is refused with the model's message.
    takeOff(*w, *logger);
    // Once the logger is off, the panel is disabled again.
    EXPECT_FALSE(u.missionPanel->isEnabled()) << "no logger on the reader";
    sim::SimLogger* g = putOn(*w, sim::Model::DS1921G);
    u.doReprogram->trigger();
    saveShot(*u.tcSettingsTab, "settings_tab_ds1921");
    // Index 3 is the delay type the DS1921G refuses; the refusal leaves it without a mission.
    child<RadioGroup>(*u.missionPanel, "DelayType")->setItemIndex(3);
    u.doStart->trigger();
    EXPECT_EQ(texts().back(), "Delay feature not supported by this model.");
    EXPECT_FALSE(g->missionInProgress());
}

// Limits chosen on one family keep their temperature on the next logger read, of whatever
// family, in this run and the next: the settings hold the thumbs' counts and the model they
// count for.
TEST_F(MissionWindowTest, LimitsKeepTheirTemperatureAcrossFamiliesAndRestarts) {
    // Reads the two limit spin boxes as a pair of temperatures in the unit shown.
    auto limitsShown = [](test::MainWindowPeer& u) {
        return std::pair(child<QDoubleSpinBox>(*u.missionPanel, "LowLimitSpin")->value(),
                         child<QDoubleSpinBox>(*u.missionPanel, "HighLimitSpin")->value());
    };
    {
        // The inner scope ends the first window; afterwards the settings hold the slider state
        // read below.
        auto w = window();
        auto u = test::ui(*w);
        sim::SimLogger* g = putOn(*w, sim::Model::DS1921G);
        child<QPushButton>(*u.missionPanel, "BtnVaccineFridge")->click();
        EXPECT_EQ(limitsShown(u), std::pair(2.0, 8.0));
        takeOff(*w, *g);
        sim::SimLogger* l = putOn(*w, sim::Model::DS1922L);
        EXPECT_EQ(limitsShown(u), std::pair(2.0, 8.0)) << "another family in the same run";
        takeOff(*w, *l);
        g = putOn(*w, sim::Model::DS1921G);
        EXPECT_EQ(limitsShown(u), std::pair(2.0, 8.0));
        takeOff(*w, *g);
    }
    // 84 and 96 are the DS1921G counts for 2 and 8 °C. They are kept even though a DS1922L was
    // read in between.
    EXPECT_EQ(readIniInteger("FormControl", "TCLimits_Left", settings_.get(), 0), 84)
        << "the slider's counts stay where they were";
    EXPECT_EQ(readIniInteger("FormControl", "TCLimits_Right", settings_.get(), 0), 96);

    // The next start, and a DS1923 on the reader: still 2 and 8 °C, written so.
    auto w = window();
    auto u = test::ui(*w);
    // Before any logger is read, the second window converts the stored counts with the stored
    // model and shows 2.0 and 8.0.
    EXPECT_EQ(limitsShown(u), std::pair(2.0, 8.0)) << "before any logger is read";
    EXPECT_EQ(child<QDoubleSpinBox>(*u.missionPanel, "LowLimitSpin")->text(), "2.0 \xC2\xB0"
                                                                              "C")
        << "the unit beside the limit";
    sim::SimLogger* h = putOn(*w, sim::Model::DS1923);
    EXPECT_EQ(limitsShown(u), std::pair(2.0, 8.0));
    // The sample sizes name what a DS1923's log holds, as the text under them does.
    auto* sizes = child<RadioGroup>(*u.missionPanel, "SampleSize");
    // The two sample sizes name 4000 and 2000 samples for this model.
    EXPECT_TRUE(sizes->itemText(0).contains(", 4000 samples")) << sizes->itemText(0).toStdString();
    EXPECT_TRUE(sizes->itemText(1).contains(", 2000 samples")) << sizes->itemText(1).toStdString();
    EXPECT_EQ(child<QLabel>(*u.missionPanel, "ContainTxt")->text(),
              "The 2048 log readings will contain ");
    u.missionPanel->descriptionEdit(1)->setText("Vaccine fridge");
    // Yes answers any question the start asks.
    answer_ = QMessageBox::Yes;
    u.doStart->trigger();
    ASSERT_TRUE(u.lastWrite.ok) << u.lastWrite.message;
    ASSERT_TRUE(h->missionInProgress());
    ASSERT_TRUE(runUntil([&] { return w->reader().engineMode == EngineMode::Verify; }));
    const DecodedStatus st = summarizeStatus(w->images());
    // The thresholds written are this model's counts for 2 and 8 °C, not the stored DS1921G
    // counts.
    EXPECT_EQ(st.lowThreshold, tempCToCount(model::DS1923, 2));
    EXPECT_EQ(st.highThreshold, tempCToCount(model::DS1923, 8));
}

// Start clears the logger: readings that no saved results file holds are named and the user
// asked first; a start says what it started.
TEST_F(MissionWindowTest, StartAsksBeforeClearingUnsavedReadingsAndSaysWhatItStarted) {
    auto w = window();
    auto u = test::ui(*w);
    sim::SimLogger* logger = putOn(*w, sim::Model::DS1922L, 30);
    child<QSpinBox>(*u.missionPanel, "SampleRate")->setValue(10);
    child<QPushButton>(*u.missionPanel, "BtnVaccineFridge")->click();
    u.missionPanel->descriptionEdit(1)->setText("Vaccine fridge");

    // No to the warning about 30 unsaved readings: nothing is started or cleared.
    answer_ = QMessageBox::No;
    u.doStart->trigger();
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back().icon, QMessageBox::Warning);
    EXPECT_EQ(texts().back(), "Starting a new mission clears the 30 readings on the logger, and "
                              "no saved results file holds them. Start the new mission?");
    EXPECT_FALSE(logger->missionInProgress()) << "not started, nothing cleared";

    // Yes lets the same start go ahead, and it reports the Vaccine Fridge limits 2–8 °C.
    answer_ = QMessageBox::Yes;
    u.doStart->trigger();
    ASSERT_TRUE(u.lastWrite.ok) << u.lastWrite.message;
    EXPECT_TRUE(logger->missionInProgress());
    const QString started = texts().back();
    EXPECT_TRUE(started.startsWith("Mission started: first reading at ")) << started.toStdString();
    EXPECT_TRUE(started.endsWith(", every 10 min, limits 2\u2013"
                                 "8 \xC2\xB0"
                                 "C"))
        << started.toStdString();

    // Downloaded and saved first: Start asks nothing.
    ASSERT_TRUE(runUntil([&] { return w->reader().engineMode == EngineMode::Verify; }));
    takeOff(*w, *logger);
    // Clicking turns auto download on (the fixture set it off), so the next logger is downloaded
    // to a file before Start.
    child<QCheckBox>(*w, "AutoDownload")->click();
    const size_t before = messages_.size();
    logger = putOn(*w, sim::Model::DS1921G, 20);
    ASSERT_TRUE(runUntil([&] { return QFile::exists(downloadFile()); }));
    ASSERT_TRUE(runUntil([&] { return w->reader().engineMode == EngineMode::Verify; }));
    // No is set so that any warning would refuse the start; the mission still starts, showing none
    // was asked.
    answer_ = QMessageBox::No;
    u.doStart->trigger();
    EXPECT_TRUE(logger->missionInProgress());
    // Only messages after the count taken before this logger was put on are checked.
    for (size_t i = before; i < messages_.size(); ++i)
        EXPECT_FALSE(messages_[i].text.startsWith("Starting a new mission clears"));
}

// The description edit starts with the logger's own description, and keeps what the user
// typed when the next logger comes.
TEST_F(MissionWindowTest, DescriptionIsPrefilledFromTheLogger) {
    // Declared outside the first scope so the same simulated logger can return to the bus for the
    // second window.
    sim::SimLogger* logger = nullptr;
    {
        auto w = window();
        auto u = test::ui(*w);
        logger = putOn(*w, sim::Model::DS1922L);
        // A blank logger prefills "Unknown", which Start would refuse, so it is replaced before
        // starting.
        EXPECT_EQ(u.missionPanel->descriptionEdit(1)->text(), "Unknown") << "a blank logger";
        u.missionPanel->descriptionEdit(1)->setText("Walk-in cooler");
        u.doStart->trigger();
        ASSERT_TRUE(u.lastWrite.ok) << u.lastWrite.message;
        ASSERT_TRUE(runUntil([&] { return w->reader().engineMode == EngineMode::Verify; }));
        takeOff(*w, *logger);
    }
    auto w = window();
    auto u = test::ui(*w);
    child<QCheckBox>(*w, "AutoDownload")->click(); // the description comes with the download
    // The same logger goes back on the bus; the downloaded description fills the edit.
    net_->setOnBus(logger->registrationText(), true);
    ASSERT_TRUE(runUntil([&] {
        return w->insertFlow().deviceMode == 2 && w->reader().engineMode == EngineMode::Verify;
    }));
    EXPECT_EQ(u.missionPanel->descriptionEdit(1)->text(), "Walk-in cooler");
    takeOff(*w, *logger);
    // The user's edit, made while no logger is on, survives the logger's return instead of being
    // replaced by its description.
    u.missionPanel->descriptionEdit(1)->setText("Freezer 2");
    net_->setOnBus(logger->registrationText(), true);
    ASSERT_TRUE(runUntil([&] {
        return w->insertFlow().deviceMode == 2 && w->reader().engineMode == EngineMode::Verify;
    }));
    EXPECT_EQ(u.missionPanel->descriptionEdit(1)->text(), "Freezer 2") << "the user's own text";
}

// With the results database on, a Start from the window opens a running usage of the logger
// and a Stop ends it.
TEST_F(MissionWindowTest, StartAndStopAreRecordedInTheDatabase) {
    // A database file in the test's temp dir, named in the settings before the window is built.
    const std::string db = tmp_.file("results.db").string();
    settings_->setValue("FormControl", "UseDatabase", "1");
    settings_->setValue("FormControl", "DatabaseName", db);
    auto w = window();
    QCoreApplication::processEvents(); // the database is opened once the window is up
    auto u = test::ui(*w);
    // recorder is set once the database opened; on failure the window's messages are printed.
    ASSERT_TRUE(w->insertFlow().recorder) << texts().join("\n").toStdString();
    sim::SimLogger* logger = putOn(*w, sim::Model::DS1922L);
    u.missionPanel->descriptionEdit(1)->setText("Vaccine fridge 2");
    u.doStart->trigger();
    ASSERT_TRUE(u.lastWrite.ok) << u.lastWrite.message;
    // Lets the window's pending work finish, then opens a separate connection to read this
    // logger's usages by its registration text.
    auto usages = [&] {
        test::MainWindowPeer::settle(*w); // recorded on the database's thread
        ResultsDatabase check;
        EXPECT_TRUE(check.open("sqlite:" + db)) << check.lastError();
        return check.usages(logger->registrationText());
    };
    auto list = usages();
    ASSERT_EQ(list.size(), 1u);
    // After Start there is one usage, running 1, with a start date and no end date.
    EXPECT_EQ(list[0].running, 1);
    EXPECT_FALSE(list[0].startDate.empty());
    EXPECT_TRUE(list[0].endDate.empty());

    ASSERT_TRUE(runUntil([&] { return w->reader().engineMode == EngineMode::Verify; }));
    answer_ = QMessageBox::Yes; // "Stopping the mission will stop it from recording..."
    // Stop asks first; the Yes set above confirms it.
    u.doEnd->trigger();
    ASSERT_TRUE(runUntil([&] { return !logger->missionInProgress(); }));
    list = usages();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].running, 2); // ended
    // After Stop the same single usage now has an end date.
    EXPECT_FALSE(list[0].endDate.empty());
}

TEST_F(MissionWindowTest, BulkProgrammingNumbersEachLogger) {
    // Two queued answers: the first press takes "12a", turning bulk off asks nothing, and the
    // third press takes "7".
    answers_ = {QString("12a"), QString("7")};
    auto w = window();
    auto u = test::ui(*w);
    u.missionPanel->descriptionEdit(1)->setText("Truck");

    // A non-digit answer still turns bulk on, so Start reads "Bulk Off".
    u.doBulkProgram->trigger(); // "12a": the counter stays 0
    EXPECT_EQ(u.doStart->text(), "Bulk Off");
    EXPECT_EQ(u.bulkProgramCount, 0);
    u.doBulkProgram->trigger(); // off
    EXPECT_EQ(u.doStart->text(), "Start");
    u.doBulkProgram->trigger(); // "7"
    EXPECT_EQ(u.bulkProgramCount, 7);

    // Three loggers get 7, 8 and 9 on arrival, so the counter ends at 10.
    for (const char* want : {"Truck 7", "Truck 8", "Truck 9"}) {
        sim::SimLogger* logger = putOn(*w, sim::Model::DS1921G);
        // Programming happens during the read with no Start pressed, so the test waits for the
        // mission.
        ASSERT_TRUE(runUntil([&] { return logger->missionInProgress(); }, 10000)) << want;
        EXPECT_EQ(description(*logger, 48), want);
        takeOff(*w, *logger);
    }
    EXPECT_EQ(u.bulkProgramCount, 10);
}

TEST_F(MissionWindowTest, OffsetPanelAndChangeDescription) {
    auto w = window();
    auto u = test::ui(*w);
    // Added directly with a description, then the test waits for the read and for Verify.
    sim::SimLogger* logger = net_->addLogger(sim::Model::DS1921G);
    logger->writeDescription("Dairy");
    ASSERT_TRUE(runUntil([&] { return w->insertFlow().deviceMode == 2; }));
    ASSERT_TRUE(runUntil([&] { return w->reader().engineMode == EngineMode::Verify; }));
    EXPECT_FALSE(u.btnAdjustOffset->isHidden()) << "\"Allow offset to be stored in unit\" on";
    u.btnAdjustOffset->click();
    EXPECT_FALSE(u.panelOffset->isHidden());
    EXPECT_TRUE(u.btnAdjustOffset->isHidden());
    // This value is written as the two bytes checked after Button6 is pressed.
    u.spinOffset->setValue(0.3);
    saveShot(*u.detailsTab, "offset_panel");
    // Button6 writes the offset. No reason is asked, since AskReason is not set in this test.
    child<QPushButton>(*u.panelOffset, "Button6")->click();
    EXPECT_TRUE(u.lastWrite.ok) << u.lastWrite.message;
    EXPECT_TRUE(u.panelOffset->isHidden());
    EXPECT_EQ(logger->memory()[0x1C0 + 3], 0x01);
    EXPECT_EQ(logger->memory()[0x1C0 + 4], 0x02);
    // The read-back tcOffset equals the spin box value.
    EXPECT_NEAR(w->session().tcOffset, 0.3, 1e-9);

    // "Change description" changes the results in memory, not the logger.
    w->insertFlow().startDownload();
    ASSERT_TRUE(runUntil([&] { return w->session().displayLog; }));
    answers_ = {QString("Dairy"), QString("Dairy 2")};
    const auto before = w->images().ds1921.ramPages;
    // The same text leaves the RAM images equal.
    u.changedescription1->trigger(); // the same text: nothing changes
    EXPECT_EQ(w->images().ds1921.ramPages, before);
    u.changedescription1->trigger();
    const auto& ram = w->images().ds1921.ramPages;
    EXPECT_EQ(std::string(ram.begin(), ram.begin() + 8), "*Dairy 2");
    EXPECT_EQ(ram[8], 0x01) << "padded to the slot";
    EXPECT_EQ(description(*logger, 48), "Dairy") << "the logger keeps its description";
    // Save is enabled because the results in memory changed.
    EXPECT_TRUE(u.doSave->isEnabled());

    // Without "Allow offset to be stored in unit" the button never shows.
    w->session().options().offsetAllowed = false;
    w->insertFlow().showDetails();
    EXPECT_TRUE(u.btnAdjustOffset->isHidden());
}

// With [Evidence] AskReason=1 an offset or a start asks why: cancelled, nothing is written or
// recorded; answered, the change is in the trail with its reason.
TEST_F(MissionWindowTest, AReasonAskedForGuardsTheOffsetAndTheStart) {
    // AskReason on, so both the offset and the start ask for a reason.
    settings_->setValue("Evidence", "AskReason", "1");
    auto w = window();
    auto u = test::ui(*w);
    sim::SimLogger* logger = putOn(*w, sim::Model::DS1921G);
    // Reads the audit log under the data home afresh on each call.
    const auto trail = [this] {
        return evidence::AuditLog(dataHome_.file("frostwick/audit.log")).entries();
    };
    // Entries written before this point are counted, so only new entries are compared.
    const std::size_t before = trail().size();

    u.btnAdjustOffset->click();
    u.spinOffset->setValue(0.3);
    // A cancelled reason: no write, the panel stays open and the trail is unchanged.
    answers_ = {std::nullopt};
    child<QPushButton>(*u.panelOffset, "Button6")->click();
    EXPECT_NE(logger->memory()[0x1C0 + 3], 0x01) << "nothing written";
    EXPECT_FALSE(u.panelOffset->isHidden());
    EXPECT_EQ(trail().size(), before);
    answers_ = {QString("calibrated against the reference")};
    child<QPushButton>(*u.panelOffset, "Button6")->click();
    EXPECT_TRUE(u.lastWrite.ok) << u.lastWrite.message;
    EXPECT_EQ(logger->memory()[0x1C0 + 3], 0x01);
    ASSERT_EQ(trail().size(), before + 1);
    EXPECT_EQ(trail().back().action, "set_offset");
    EXPECT_EQ(trail().back().reason, "calibrated against the reference");
    // The reader returns to Verify before Reprogram.
    ASSERT_TRUE(runUntil([&] { return w->reader().engineMode == EngineMode::Verify; }));

    u.doReprogram->trigger();
    child<QPushButton>(*u.missionPanel, "BtnFoodFridge")->click();
    u.missionPanel->descriptionEdit(1)->setText("Walk-in cooler");
    answers_ = {QString("  ")}; // no reason is no answer
    // A blank reason stops the start, and the trail keeps its single new entry.
    u.doStart->trigger();
    EXPECT_FALSE(logger->missionInProgress());
    EXPECT_EQ(trail().size(), before + 1);
    answers_ = {QString("new cooler")};
    // Answered, the mission starts and the trail gains "program" with the reason.
    u.doStart->trigger();
    EXPECT_TRUE(logger->missionInProgress());
    ASSERT_EQ(trail().size(), before + 2);
    EXPECT_EQ(trail().back().action, "program");
    EXPECT_EQ(trail().back().reason, "new cooler");
}

TEST_F(MissionWindowTest, MemoryUsageWindowRefusesTooLargeAStructure) {
    auto w = window();
    auto u = test::ui(*w);
    MemoryUsageDialog* shown = nullptr;
    bool saved = false;
    // The hook gets the dialog while it is shown, so the test drives it before trigger returns.
    u.memoryUsageHook = [&](MemoryUsageDialog& d) {
        shown = &d;
        d.resize(900, 560);
        saveShot(d, "memory_usage_window");
        d.loadDefault2();
        // loadDefault2 totals 163 bytes.
        EXPECT_EQ(d.structure().getNumberBytes(), 163);
        // A tenth slot of 300 bytes takes the structure beyond 448 bytes.
        child<QCheckBox>(d, "Use10")->setChecked(true);
        child<QSpinBox>(d, "Length10")->setValue(208);
        child<QCheckBox>(d, "Use11")->setChecked(true);
        child<QSpinBox>(d, "Length11")->setValue(100);
        EXPECT_FALSE(d.save());
        // 163 + 208 + 10 = 381 fits, so save succeeds.
        child<QSpinBox>(d, "Length11")->setValue(10);
        saved = d.save();
    };
    u.doThermochronMemoryUsage->trigger();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(errors().isEmpty());
    EXPECT_TRUE(errors().back().startsWith("Memory structure too large. Shorten or drop fields. "
                                           "The descriptions may take at most 448 bytes; these "
                                           "take 471."))
        << errors().back().toStdString();
    EXPECT_TRUE(saved);
    // The saved structure is the Global/MemoryStructure string; parsing it back gives 381 bytes.
    const std::string stored = readIniString("Global", "MemoryStructure", settings_.get(), "");
    DescriptionSlots check;
    ASSERT_TRUE(check.stringToSlots(stored));
    EXPECT_EQ(check.getNumberBytes(), 163 + 208 + 10);
}

} // namespace
} // namespace fw::app

namespace fw::app {
namespace {

TEST(MemoryUsageWindow, StringsInAndOut) {
    test::qtApp();
    std::vector<std::pair<QString, QString>> asked; // prompt, text shown
    std::optional<QString> answer;
    DescriptionSlots start;
    start.loadDefault2();
    // The text callback records each prompt with the text shown and returns answer. The error
    // callback fails the test, since nothing here should report an error.
    MemoryUsageDialog d(
        start, nullptr,
        [&](const QString&, const QString& prompt, const QString& text) {
            asked.emplace_back(prompt, text);
            return answer;
        },
        [](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    // makeString shows the export string in the text box; parsing that text back gives the same
    // slots.
    d.makeString();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Export string");
    DescriptionSlots shown;
    ASSERT_TRUE(shown.stringToSlots(asked[0].second.toStdString()));
    EXPECT_EQ(shown.slotsToString(), start.slotsToString());

    // Cancelled: every slot not in use, only the kind changes.
    d.loadFromString();
    EXPECT_EQ(d.structure().getNumberBytes(), 0);
    EXPECT_FALSE(d.findChild<QCheckBox*>("Use1")->isChecked());
    EXPECT_EQ(d.findChild<QLineEdit*>("Title1")->text(), "Company");
    EXPECT_EQ(d.findChild<QComboBox*>("Type1")->currentIndex(), 0);

    // Two fields separated by \x1C with lengths 6 and 10 make 16 bytes. Slot 2 takes length 10,
    // and slot 3 stays unused.
    answer = QString("S:6:1:Site\x1CS:10:0:Room:User_2:0");
    d.loadFromString();
    EXPECT_EQ(d.structure().getNumberBytes(), 16);
    EXPECT_TRUE(d.findChild<QCheckBox*>("Use2")->isChecked());
    EXPECT_EQ(d.findChild<QSpinBox*>("Length2")->value(), 10);
    EXPECT_FALSE(d.findChild<QCheckBox*>("Use3")->isChecked());
}

} // namespace
} // namespace fw::app
