// The results session: the status handler (stored offset, Settings tab follow-up, connect
// flags) and the completion sequences (stages, error message, verify and save steps).

#include "core/translate.h"
#include "desk/results_session.h"
#include "support/results_file_builder.h"
#include "thermochron/calibration_table.h"
#include "thermochron/description_slots.h"
#include "thermochron/models.h"
#include "thermochron/offset_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fw::desk {
namespace {

using test::ResultsFileBuilder;

// A session over its own images that records what it tells the window, and answers as the
// logger on the reader and the online list would.
struct Harness : UserPageReader, ListQuestions {
    // images is declared before session, so it is built first and outlives the session that holds
    // a reference to it; members are constructed in declaration order and destroyed in reverse.
    std::unique_ptr<ThermochronImages> images = std::make_unique<ThermochronImages>();
    std::unique_ptr<ResultsSession> session = std::make_unique<ResultsSession>(*images);
    // Every signal and callback is appended here by name in the order heard, so a test can compare
    // the whole sequence or search it with happened().
    std::vector<std::string> events;
    std::vector<std::string> messages;
    std::vector<SettingsFollowUp> followUps;
    std::optional<std::array<uint8_t, 32>> page14; // what the logger answers (nullopt: fails)
    ListMode mode = ListMode::Off;

    // The harness registers itself as the page-14 reader and the list answerer, then connects each
    // session signal to a recorder.
    Harness() {
        ResultsSession* s = session.get();
        s->setUserPageReader(this);
        s->setListQuestions(this);
        // note builds a slot that appends one fixed event name, so a single line connects each
        // signal with no arguments.
        auto note = [this](const char* event) {
            return [this, event] { events.push_back(event); };
        };
        QObject::connect(s, &ResultsSession::settingsFollowUp,
                         [this](const SettingsFollowUp& f) { followUps.push_back(f); });
        QObject::connect(s, &ResultsSession::verifyRequested, note("verify"));
        QObject::connect(s, &ResultsSession::detailsRequested, note("details"));
        // The event records whether deviceInserted was still set when the signal came, so the
        // offset test can tell a first read from a later one.
        QObject::connect(s, &ResultsSession::insertRuleRequested, [this] {
            events.push_back(session->deviceInserted ? "insert rule (inserted)" : "insert rule");
        });
        QObject::connect(s, &ResultsSession::statusLineChanged,
                         [this](const std::string& text) { events.push_back("status: " + text); });
        QObject::connect(
            s, &ResultsSession::messageRaised,
            [this](SessionMessage, const std::string& text) { messages.push_back(text); });
        QObject::connect(s, &ResultsSession::readingsDecoded, note("readings"));
        QObject::connect(s, &ResultsSession::betweenStages, note("between stages"));
        QObject::connect(s, &ResultsSession::histogramDecoded, note("histogram"));
        QObject::connect(s, &ResultsSession::alarmsDecoded, note("alarms"));
        QObject::connect(s, &ResultsSession::resultsReady, note("show results"));
        QObject::connect(s, &ResultsSession::displayFailed, note("enable save"));
        QObject::connect(s, &ResultsSession::saveCheckRequested, note("check save"));
    }
    // The read is recorded so that reloaded-file tests can prove the logger was never asked. With
    // page14 unset it returns false and leaves the page untouched.
    bool readUserPage14(std::array<uint8_t, 32>& page) override {
        events.push_back("read page 14");
        if (!page14) return false;
        page = *page14;
        return true;
    }
    ListMode listMode() const override { return mode; }
    // Always answers true and notes the call; CompletionSequence uses this to see the list take
    // over from verify.
    bool listAfterRead() override {
        events.push_back("list after read");
        return true;
    }
    // The images are replaced in place, so the session, which refers to them, sees a new logger
    // without being rebuilt.
    void put(const ResultsFileBuilder& b) { *images = b.load(); }
    bool happened(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

// The default mission is a DS1921G with three readings (80, 90, 100) and thresholds 130 and 70,
// which the status and completion tests check against.
ResultsFileBuilder ds1921Mission() {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    b.state().lastMissionCount = 3;
    b.state().sampleRate = 5;
    b.state().highThreshold = 130;
    b.state().lowThreshold = 70;
    b.log({80, 90, 100});
    return b;
}

// Each case starts in a fresh harness with tcOffset preset to 9. A page that is not an offset
// block, or a failed read, must therefore show as 0 rather than the stale 9.
TEST(StatusHandler, StoredOffsetOncePerNewLogger) {
    struct Case {
        std::optional<std::array<uint8_t, 32>> page;
        double offset;
    } cases[] = {
        {makeOffsetBlock(2.0), 2.0},
        {makeOffsetBlock(-1.5), -1.5},
        {std::array<uint8_t, 32>{0x22}, 0}, // a calibration table, not an offset
        {std::nullopt, 0},                  // the page read failed
    };
    for (const auto& c : cases) {
        Harness h;
        h.put(ds1921Mission());
        h.page14 = c.page;
        auto& s = *h.session;
        s.tcOffset = 9;
        // With all three connect flags set, the first status read must clear them, take the
        // offset, and report both the details and the insert rule.
        s.justConnected = s.justConnected2 = s.deviceInserted = true;
        s.thermochronReaderCheckMissionComplete();
        EXPECT_DOUBLE_EQ(s.tcOffset, c.offset);
        EXPECT_FALSE(s.justConnected);
        EXPECT_FALSE(s.justConnected2);
        EXPECT_FALSE(s.deviceInserted);
        EXPECT_TRUE(h.happened("details"));
        EXPECT_TRUE(h.happened("insert rule (inserted)"));
        EXPECT_FALSE(h.happened("verify")); // just inserted: the insert rule decides

        // A later status read of the same logger keeps the offset and tells the Settings tab
        // nothing; without a pending insert the engine is asked to verify.
        h.page14 = makeOffsetBlock(0.5);
        s.thermochronReaderCheckMissionComplete();
        EXPECT_DOUBLE_EQ(s.tcOffset, c.offset);
        // There is still one follow-up, because the first read cleared justConnected2; only a read
        // that finds it set sends one.
        EXPECT_EQ(h.followUps.size(), 1u);
        EXPECT_TRUE(h.happened("verify"));
    }
}

// Each status read with justConnected2 set adds one follow-up. modelChanged compares the image's
// model with the one remembered from the previous read, kept in oldTcType.
TEST(StatusHandler, SettingsFollowUpForANewModel) {
    Harness h;
    auto& s = *h.session;
    h.put(ds1921Mission());
    s.justConnected2 = true;
    s.thermochronReaderCheckMissionComplete();
    ASSERT_EQ(h.followUps.size(), 1u);
    EXPECT_EQ(h.followUps[0].modelCode, model::DS1921G);
    EXPECT_TRUE(h.followUps[0].modelChanged);
    EXPECT_FALSE(h.followUps[0].showSampleSize);
    EXPECT_FALSE(h.followUps[0].offerSeconds);
    // A DS1921 always sets the time unit to "Minute", whatever it was before.
    EXPECT_EQ(s.tcTimeUnits, "Minute");

    // A DS1922L after the DS1921: re-expressed for code 128; its time unit is kept.
    h.put(ResultsFileBuilder::forModel(model::DS1922L));
    // Setting "Second" before the DS1922L read shows that this model carries the unit into the
    // follow-up unchanged.
    s.tcTimeUnits = "Second";
    s.justConnected2 = true;
    s.thermochronReaderCheckMissionComplete();
    ASSERT_EQ(h.followUps.size(), 2u);
    EXPECT_EQ(h.followUps[1].modelCode, model::DS1922L);
    EXPECT_TRUE(h.followUps[1].modelChanged);
    EXPECT_TRUE(h.followUps[1].showSampleSize);
    EXPECT_EQ(h.followUps[1].timeUnits, "Second");
    EXPECT_EQ(s.modelCode, model::DS1922L);
    EXPECT_EQ(s.oldTcType, model::DS1922L);

    // The same model again: nothing to re-express.
    s.justConnected2 = true;
    s.thermochronReaderCheckMissionComplete();
    EXPECT_FALSE(h.followUps[2].modelChanged);
    // Back to a DS1921: the time unit falls back to minutes.
    h.put(ds1921Mission());
    s.justConnected2 = true;
    s.thermochronReaderCheckMissionComplete();
    EXPECT_EQ(s.tcTimeUnits, "Minute");
    // status() takes its family and both thresholds from the DS1921 image, 130 and 70 as set in
    // ds1921Mission.
    EXPECT_EQ(s.status().family, FamilyDS1921);
    EXPECT_EQ(s.status().highThreshold, 130);
    EXPECT_EQ(s.status().lowThreshold, 70);
}

TEST(StatusHandler, AReloadedFileReadsPage14FromTheImage) {
    Harness h;
    auto b = ResultsFileBuilder::forModel(model::DS1923);
    b.userPage(14, makeOffsetBlock(-2.0));
    h.put(b);
    auto& s = *h.session;
    // readingFile makes the status read take page 14 from the loaded image (offset -2.0) instead
    // of the reader. It also asks for no verify.
    s.readingFile = true;
    s.justConnected2 = true;
    s.thermochronReaderCheckMissionComplete();
    EXPECT_DOUBLE_EQ(s.tcOffset, -2.0);
    EXPECT_FALSE(h.happened("read page 14"));
    EXPECT_FALSE(h.happened("verify"));
}

// For a live DS1921 download, each stage first posts its status line and then its decoded signal.
// "between stages" falls only after the readings. The results are shown before the save check and
// the verify.
TEST(CompletionSequence, DS1921StagesInOrder) {
    Harness h;
    h.put(ds1921Mission());
    auto& s = *h.session;
    s.thermochronReadComplete();
    const std::vector<std::string> expected = {
        "status: Updating log",
        "readings",
        "status: Updating histogram",
        "between stages",
        "histogram",
        "status: Updating alarms",
        "alarms",
        "status: Done",
        "show results",
        "check save",
        "verify",
    };
    EXPECT_EQ(h.events, expected);
    EXPECT_EQ(s.thermochronMode, 4);
    EXPECT_TRUE(s.displayLog);
    EXPECT_FALSE(s.hasSaved); // a live download still needs saving
    EXPECT_EQ(s.results().readingCount, 3);
    // itemsRead matches the three logged readings.
    EXPECT_EQ(s.itemsRead, 3);
    EXPECT_TRUE(h.messages.empty());

    // List reading mode, display mode 1: the list saves and goes on; no verify.
    h.events.clear();
    h.mode = ListMode::ListPresent;
    s.thermochronReadComplete();
    EXPECT_TRUE(h.happened("list after read"));
    EXPECT_FALSE(h.happened("verify"));
}

TEST(CompletionSequence, AFailingStageIsNamedInTheMessage) {
    struct Case {
        const char* stage;
        const char* lastEvent; // what ran last before the failure
    } cases[] = {{"Update log", "readings"},
                 {"Update histogra", "histogram"},
                 {"Update alarms", "alarms"},
                 {"Update RAM contents", "show results"}};
    for (const auto& c : cases) {
        Harness h;
        h.put(ds1921Mission());
        // A second listener, heard after the harness has noted the event, fails on it.
        auto fail = [&c](const char* event) {
            return [&c, event] {
                if (std::string(event) == c.lastEvent) throw std::runtime_error("boom");
            };
        };
        const ResultsSession* s = h.session.get();
        QObject::connect(s, &ResultsSession::readingsDecoded, fail("readings"));
        QObject::connect(s, &ResultsSession::histogramDecoded, fail("histogram"));
        QObject::connect(s, &ResultsSession::alarmsDecoded, fail("alarms"));
        QObject::connect(s, &ResultsSession::resultsReady, fail("show results"));
        // The test expects the session to catch the exception. There is one message naming the
        // stage and the exception text, failedStage is set, the save option is enabled last, and
        // neither the save check nor the verify runs.
        h.session->thermochronReadComplete();
        ASSERT_EQ(h.messages.size(), 1u) << c.stage;
        EXPECT_EQ(h.messages[0],
                  std::string("Error displaying results. Stage: ") + c.stage + ". Error = boom");
        EXPECT_EQ(h.session->failedStage(), c.stage);
        EXPECT_EQ(h.events.back(), "enable save");
        EXPECT_FALSE(h.happened("check save"));
        EXPECT_FALSE(h.happened("verify"));
    }
}

TEST(CompletionSequence, CorruptCalibrationTableReportedOnce) {
    Harness h;
    auto b = ds1921Mission();
    // A valid one-pair table is built, then one byte is altered, so the table no longer checks
    // out.
    const CalibrationPair pairs[] = {{80, 2}};
    auto page = makeCalibrationTable(pairs);
    page[15] += 1;
    b.userPage(14, page);
    h.put(b);
    h.session->thermochronReadComplete();
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], translate("Calibration data has been corrupted. It will be ignored.",
                                       "RSCalCorrupted"));
    // The first reading stays at its logged 80, so the corrupt table was not applied; only one
    // message is raised for it.
    EXPECT_EQ(h.session->results().readings[0].count, 80);
}

TEST(CompletionSequence, DS1922LeavesVerifyToTheInsertRuleOffline) {
    Harness h;
    auto b = ResultsFileBuilder::forModel(model::DS1922L);
    b.big().missionCount = 2;
    b.big().format = '1';
    b.big().sampleRateUnits = 2;
    b.log({100, 101});
    h.put(b);
    auto& s = *h.session;
    // The format is set without seconds so that the test can see ":ss" appended once the readings
    // are found to be seconds apart.
    s.options().absoluteTimeFormat = "dd/mm/yyyy hh:mm";
    s.thermochronReadBigComplete();
    EXPECT_FALSE(h.happened("verify"));
    EXPECT_TRUE(h.happened("check save"));
    EXPECT_EQ(s.results().readingCount, 2);
    // Readings seconds apart get seconds in their time format.
    EXPECT_EQ(s.options().absoluteTimeFormat, "dd/mm/yyyy hh:mm:ss");

    h.events.clear();
    // With ListAbsent instead of Off, the same DS1922L completion does ask to verify.
    h.mode = ListMode::ListAbsent;
    s.thermochronReadBigComplete();
    EXPECT_TRUE(h.happened("verify"));
}

TEST(ReloadedFile, RunsStatusAndLogStepsAsSaved) {
    Harness h;
    auto b = ResultsFileBuilder::forModel(model::DS1923);
    b.device(0x213, {0x03}).userPage(14, makeOffsetBlock(1.0));
    b.big().missionCount = 10;
    h.put(b);
    auto& s = *h.session;
    // Loading a file runs the status and log steps together and returns true. hasSaved is set
    // because the results came from a file, and readingFile is cleared afterwards.
    ASSERT_TRUE(s.processLoadedFile(true));
    EXPECT_TRUE(s.hasSaved);
    EXPECT_FALSE(s.readingFile);
    EXPECT_DOUBLE_EQ(s.tcOffset, 1.0);
    EXPECT_EQ(s.modelCode, model::DS1923);
    EXPECT_EQ(s.results().readingCount, 10);
    // The results report humidity for this DS1923 image, and the offset comes from its stored page
    // 14.
    EXPECT_TRUE(s.results().hasHumidity);
    EXPECT_TRUE(h.happened("details"));
    EXPECT_FALSE(h.happened("read page 14"));
    // A file's results are shown in one go: nothing else runs in between.
    EXPECT_FALSE(h.happened("between stages"));
}

// "Change description": only the results in memory change (the first slot, marked as edited
// after the download), and only for a new, non-empty text.
TEST(ChangeDescription, EditsTheFirstSlotOfTheResultsInMemory) {
    Harness h;
    h.put(ds1921Mission());
    auto& s = *h.session;
    // The slots are laid out from the options' memoryStructure first, so that storeSlot knows
    // where slot 1 lies.
    s.descriptions().stringToSlots(s.options().memoryStructure);
    std::array<uint8_t, DescriptionSlots::UserMemoryLimit> memory{};
    int position = 0;
    // "Dairy" is stored in slot 1 of a scratch buffer, then copied into the DS1921 RAM pages as if
    // it had been downloaded.
    ASSERT_TRUE(s.descriptions().storeSlot(1, position, "Dairy", memory));
    std::copy(memory.begin(), memory.end(), h.images->ds1921.ramPages.begin());
    // hasSaved is set so that a refused edit can be seen to leave it alone.
    s.hasSaved = true;
    EXPECT_EQ(s.firstDescription(), std::nullopt) << "no results in memory";
    EXPECT_FALSE(s.changeFirstDescription("Dairy 2"));

    // Only with a device present and its log displayed do results count as in memory.
    s.devicePresent = true;
    s.displayLog = true;
    EXPECT_EQ(s.firstDescription(), "Dairy");
    const auto before = h.images->ds1921.ramPages;
    // An empty text and the current text are both refused. The RAM stays byte-for-byte the same,
    // and hasSaved stays true.
    for (const char* unchanged : {"", "Dairy"})
        EXPECT_FALSE(s.changeFirstDescription(unchanged)) << unchanged;
    EXPECT_EQ(h.images->ds1921.ramPages, before);
    EXPECT_TRUE(s.hasSaved);

    EXPECT_TRUE(s.changeFirstDescription("Dairy 2"));
    const auto& ram = h.images->ds1921.ramPages;
    // The accepted edit is written with a leading "*" that marks it as edited, so the stored text
    // grows from five to eight bytes.
    EXPECT_EQ(std::string(ram.begin(), ram.begin() + 8), "*Dairy 2");
    EXPECT_EQ(ram[8], 0x01) << "padded to the slot";
    EXPECT_EQ(s.firstDescription(), "*Dairy 2");
    EXPECT_FALSE(s.hasSaved) << "the edited results are not saved yet";
}

} // namespace
} // namespace fw::desk
