// The online list's hand-overs without a window: the engine narrowed to the logger handed over,
// and the automatic cycle's save, report and next logger after each download.
#include "desk/insert_flow.h"
#include "desk/online_watch.h"
#include "desk_test_app.h"
#include "emulators/reader_test_rig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fw;
using namespace fw::test;
using namespace fw::desk;

namespace {

struct OnlineWatchTest : ::testing::Test, ReaderRig {
    ResultsSession session{engine.images};
    InsertFlow insert{engine, session, *time};
    OnlineWatch watch{engine, insert};
    std::vector<std::string> told; // what the watch asked of the window and the list, in order
    bool saveSaves = true;         // the window's save succeeds

    void SetUp() override {
        desk::test::application();
        QObject::connect(&watch, &OnlineWatch::insertSettingsNeeded, [this] {
            told.push_back("settings");
            EXPECT_FALSE(insert.deviceCurrent.empty()); // loaded before the flow is reset
        });
        QObject::connect(&watch, &OnlineWatch::saveRequested, [this] {
            told.push_back("save");
            if (saveSaves) watch.fileSaved();
        });
        QObject::connect(&watch, &OnlineWatch::listFileSaved,
                         [this] { told.push_back("list told"); });
        QObject::connect(&watch, &OnlineWatch::nextLoggerDue, [this] { told.push_back("next"); });
        watch.setListOpen(true);
    }
    // Serves the main thread's events: the watch answers a download's end on the next turn.
    void serve() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(OnlineWatchTest, AHandOverNarrowsTheEngineToThatLogger) {
    insert.deviceCurrent = "the logger before";
    watch.handOver("5A00000012345621", ListHandOver::AutoDownload);
    EXPECT_EQ(engine.onlyLogger, "5A00000012345621");
    EXPECT_TRUE(insert.deviceCurrent.empty());
    EXPECT_TRUE(insert.listDownload);
    EXPECT_TRUE(engine.isRunning());
    EXPECT_TRUE(watch.unattended());
    EXPECT_EQ(told, (std::vector<std::string>{"settings"}));

    insert.deviceCurrent = std::string(1, 'x'); // not a literal: GCC 12 -O3 warns falsely on that
    watch.handOver("5A00000012345621", ListHandOver::Details);
    EXPECT_FALSE(insert.listDownload);
    EXPECT_FALSE(watch.unattended());
}

TEST_F(OnlineWatchTest, TheAutomaticCycleSavesTellsTheListAndGoesOn) {
    struct Case {
        ListHandOver why;
        bool complete, savedBefore, saveWorks;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {ListHandOver::AutoDownload, true, false, true, {"save", "list told", "next"}},
        // Already saved (the automatic save): not saved twice.
        {ListHandOver::AutoDownload, true, true, true, {"list told", "next"}},
        // A save that failed: the list is not told of a file, the cycle goes on.
        {ListHandOver::AutoDownload, true, false, false, {"save", "next"}},
        // A download that did not complete is not saved.
        {ListHandOver::AutoDownload, false, false, true, {"next"}},
        // Loggers the user asked for are the user's: nothing happens by itself.
        {ListHandOver::Display, true, false, true, {}},
        {ListHandOver::Details, true, false, true, {}},
    };
    for (const Case& c : cases) {
        insert.deviceCurrent =
            std::string(1, 'x'); // not a literal: GCC 12 -O3 warns falsely on that
        watch.handOver("5A00000012345621", c.why);
        told.clear();
        saveSaves = c.saveWorks;
        if (c.savedBefore) watch.fileSaved();
        watch.downloadEnded(c.complete);
        EXPECT_TRUE(told.empty()); // answered on the next turn of the event loop
        serve();
        EXPECT_EQ(told, c.told) << int(c.why) << c.complete << c.savedBefore << c.saveWorks;
        // Once answered, a second end of the same hand-over does nothing.
        told.clear();
        watch.downloadEnded(c.complete);
        serve();
        EXPECT_TRUE(told.empty());
    }
}

TEST_F(OnlineWatchTest, NothingWithoutTheList) {
    watch.setListOpen(false);
    insert.deviceCurrent = std::string(1, 'x'); // not a literal: GCC 12 -O3 warns falsely on that
    watch.handOver("5A00000012345621", ListHandOver::AutoDownload);
    told.clear();
    watch.downloadEnded(true);
    serve();
    EXPECT_TRUE(told.empty());
}

} // namespace
