// Writing missions without a window, on the simulated network in virtual time: the refusals
// before anything is written, the write with its descriptions and bulk numbering, the
// settings stored, and the temperature offset.
#include "core/date_time.h"
#include "core/ini_file.h"
#include "desk/insert_flow.h"
#include "desk/mission_programmer.h"
#include "desk_test_app.h"
#include "emulators/reader_test_rig.h"
#include "sim/sim_network.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace fw;
using namespace fw::test;
using namespace fw::desk;

namespace {

struct NoQuestions : InsertQuestions {
    bool detailsTabVisible() const override { return true; }
    bool stopEnabled() const override { return false; }
    bool bulkProgramming() const override { return false; }
    bool confirmStop() override { return false; }
};

// Bases are built before members and members in declaration order, so the session can take the
// rig's engine images and each later member may use the ones above it; reordering these fields
// would hand on references to objects not yet built.
struct MissionProgrammerTest : ::testing::Test, ReaderRig {
    ResultsSession session{engine.images};
    InsertFlow insert{engine, session, *time};
    NoQuestions answers;
    MissionProgrammer missions{engine, session, insert};
    // Collects every statusChanged text in order, so a test can compare the exact steps a write
    // reported.
    std::vector<QString> status;

    void SetUp() override {
        desk::test::application();
        insert.setQuestions(&answers);
        QObject::connect(&missions, &MissionProgrammer::statusChanged,
                         [this](const QString& s) { status.push_back(s); });
        // A fatal failure here skips the test body, so no test runs without a connected reader.
        ASSERT_TRUE(insert.connectReader());
        time->advance(100);
    }
    // Adds a logger and advances 3000 of virtual time so the insert flow finds it; it expects
    // device mode 2, the mode the third test also requires before loggerOnReader turns true.
    sim::SimLogger* putOn(sim::Model model) {
        auto* l = bench.net->addLogger(model);
        time->advance(3000);
        EXPECT_EQ(insert.deviceMode, 2);
        return l;
    }
};

// A description of "Unknown" is refused, "Dairy" passes with an empty refusal, and an on-alarm
// delay is refused for the DS1921G.
TEST_F(MissionProgrammerTest, RefusedBeforeAnythingIsWritten) {
    sim::SimLogger* small = putOn(sim::Model::DS1921G);
    MissionRequest request;
    EXPECT_EQ(missions.refusal(request, {"Unknown"}),
              "Please enter a description of where the logger is located");
    EXPECT_EQ(missions.refusal(request, {"Dairy"}), "");
    request.delayType = DelayType::OnAlarm;
    EXPECT_EQ(missions.refusal(request, {"Dairy"}), "Delay feature not supported by this model.");

    // A rate beyond the model's: refused at the write, nothing written, the counter kept.
    missions.setBulk(true);
    // The counter starts at 4 so the test can show that a refused start leaves it untouched.
    ASSERT_TRUE(missions.setBulkCount("4"));
    request = MissionRequest{};
    request.sampleRate = 300;
    IniFile settings;
    // start returns a reason when refused and std::nullopt when it writes; here the 300 rate gives
    // a reason while the logger stays without a mission and no status is sent.
    const auto why = missions.start(request, {"Dairy"}, double(nowLocal()), &settings);
    ASSERT_TRUE(why.has_value());
    EXPECT_FALSE(why->empty());
    EXPECT_FALSE(small->missionInProgress());
    EXPECT_EQ(missions.bulkCount(), 4);
    EXPECT_TRUE(status.empty());
    // The settings are kept all the same, as the Start button stores them.
    EXPECT_EQ(readIniInteger("Global", "SampleRate", &settings, 0), 300);
}

TEST_F(MissionProgrammerTest, BulkProgrammingNumbersEachLoggerWritten) {
    missions.setBulk(true);
    // Surrounding blanks are accepted, so the counter becomes 7; each write that succeeds names
    // the logger "Truck" plus the counter and adds one, giving Truck 7, Truck 8 and finally 9.
    ASSERT_TRUE(missions.setBulkCount(" 7 "));
    MissionRequest request;
    request.sampleRate = 10;
    for (const char* want : {"Truck 7", "Truck 8"}) {
        sim::SimLogger* logger = putOn(sim::Model::DS1922L);
        status.clear();
        EXPECT_EQ(missions.start(request, {"Truck"}, double(nowLocal()), nullptr), std::nullopt);
        EXPECT_TRUE(missions.lastWrite().ok) << missions.lastWrite().message;
        EXPECT_TRUE(logger->missionInProgress());
        // Slot 1 at address 0, padded after the text.
        const auto memory = logger->memory();
        EXPECT_EQ(std::string(memory.begin(), memory.begin() + std::strlen(want)), want);
        // The byte after the name must be outside printable ASCII (below 32, or 127 and up).
        const uint8_t pad = memory[std::strlen(want)];
        EXPECT_TRUE(pad < 32 || pad >= 127) << int(pad);
        EXPECT_TRUE(insert.justProgrammed);
        EXPECT_EQ(status, (std::vector<QString>{"Writing mission", "Storing description", "Done"}));
        // The logger is taken off the bus before the next one is added, so the next putOn works
        // with a new logger.
        bench.net->setOnBus(logger->registrationText(), false);
        time->advance(3000);
    }
    EXPECT_EQ(missions.bulkCount(), 9);

    // Only digits replace the counter.
    for (const char* answer : {"12a", "", "-3", " "})
        EXPECT_FALSE(missions.setBulkCount(answer)) << answer;
    EXPECT_EQ(missions.bulkCount(), 9);
}

// What the Settings tab and Start ask before a write: a logger on the reader (not a reloaded
// file), the readings a new mission would clear unsaved, and whether bulk programming takes
// the next logger put on.
TEST_F(MissionProgrammerTest, SaysWhatAStartWouldClearAndWhenItMayWrite) {
    EXPECT_FALSE(missions.loggerOnReader()) << "no logger yet";
    sim::SimLogger* logger = bench.net->addLogger(sim::Model::DS1922L);
    sim::MissionSetup m;
    // A stopped mission begun a day ago, 600 s apart, with 30 samples at 4.0, gives the 30 unsaved
    // readings checked below.
    m.start = int64_t(nowLocal()) - 86400;
    m.rateSeconds = 600;
    m.running = false;
    m.samples = 30;
    m.temperaturesC.assign(30, 4.0);
    logger->recordMission(m, int64_t(nowLocal()));
    time->advance(3000);
    ASSERT_EQ(insert.deviceMode, 2);
    EXPECT_TRUE(missions.loggerOnReader());
    // While readingFile is set, loggerOnReader and offsetMayBeSet are both false.
    session.readingFile = true;
    EXPECT_FALSE(missions.loggerOnReader()) << "a reloaded file is on show";
    EXPECT_FALSE(missions.offsetMayBeSet());
    session.readingFile = false;
    session.options().offsetAllowed = true;
    EXPECT_TRUE(missions.offsetMayBeSet());
    session.options().offsetAllowed = false;
    EXPECT_FALSE(missions.offsetMayBeSet());

    EXPECT_EQ(missions.unsavedReadings(), 30);
    // Marking the current missionKey as saved drops the unsaved count from 30 to 0.
    session.savedMission = session.missionKey();
    EXPECT_EQ(missions.unsavedReadings(), 0) << "saved: nothing is lost";

    // programsEachInsert is true only with bulk on, an argument of true and justProgrammed false;
    // each check below turns off one of these.
    EXPECT_FALSE(missions.programsEachInsert(true)) << "bulk programming off";
    missions.setBulk(true);
    EXPECT_FALSE(missions.programsEachInsert(false)) << "Start disabled";
    insert.justProgrammed = false;
    EXPECT_TRUE(missions.programsEachInsert(true));
    insert.justProgrammed = true;
    EXPECT_FALSE(missions.programsEachInsert(true)) << "written already, or its write failed";
}

TEST_F(MissionProgrammerTest, OffsetIsWrittenAndSaid) {
    sim::SimLogger* logger = putOn(sim::Model::DS1921G);
    // 0.3 on a DS1921G must come out as bytes 0x01 and 0x02 at 0x1C0 + 3 and + 4, with one status
    // that repeats lastWrite's message.
    missions.writeOffset(0.3);
    EXPECT_TRUE(missions.lastWrite().ok) << missions.lastWrite().message;
    EXPECT_EQ(logger->memory()[0x1C0 + 3], 0x01);
    EXPECT_EQ(logger->memory()[0x1C0 + 4], 0x02);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status.back().toStdString(), missions.lastWrite().message);
}

} // namespace
