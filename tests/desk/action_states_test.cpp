// The action-state table and the tabs each mode shows, decided without a window.

#include "desk/action_states.h"
#include "desk/results_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace fw::desk {
namespace {

// Each case lists, in order, the mode, the captions for Start, End, Reprogram, Read and Load,
// their five enabled flags, and whether logger captions are expected. For example, a mode with 12
// readings gives Read enabled, while 0 or -1 gives No readings, disabled.
TEST(ActionStates, FollowTheMode) {
    struct Case {
        ActionMode mode;
        const char *start, *end, *reprogram, *read, *load; // read "-": left as it is
        bool startOn, endOn, reprogramOn, readOn, loadOn;
        bool loggerCaptions;
    };
    // Load is enabled only in the first four rows, the No device and Saved file ones, and logger
    // captions are off there. Every later row disables Load as Remove device to load and turns
    // logger captions on.
    const Case cases[] = {
        // Nothing on the reader: only Load.
        {{false, false, false, 0, false},
         "No device",
         "No device",
         "No device",
         "No device",
         "Load",
         false,
         false,
         false,
         false,
         true,
         false},
        // "present" alone decides: running and readings do not matter without a logger.
        {{false, true, false, 12, true},
         "No device",
         "No device",
         "No device",
         "No device",
         "Load",
         false,
         false,
         false,
         false,
         true,
         false},
        // A saved file: Read is left alone.
        {{true, false, true, 0, false},
         "Saved file",
         "Saved file",
         "Saved file",
         "-",
         "Load",
         false,
         false,
         false,
         false,
         true,
         false},
        {{true, true, true, 12, true},
         "Saved file",
         "Saved file",
         "Saved file",
         "-",
         "Load",
         false,
         false,
         false,
         false,
         true,
         false},
        {{true, true, false, 12, false},
         "Already running",
         "End",
         "Reprogram",
         "Read",
         "Remove device to load",
         false,
         true,
         true,
         true,
         false,
         true},
        {{true, false, false, 12, false},
         "Start",
         "Not running",
         "Reprogram",
         "Read",
         "Remove device to load",
         true,
         false,
         true,
         true,
         false,
         true},
        {{true, false, false, 0, false},
         "Start",
         "Not running",
         "Reprogram",
         "No readings",
         "Remove device to load",
         true,
         false,
         true,
         false,
         false,
         true},
        {{true, false, false, -1, false},
         "Start",
         "Not running",
         "Reprogram",
         "No readings",
         "Remove device to load",
         true,
         false,
         true,
         false,
         false,
         true},
        // "Disable start/end buttons" holds Start and End whether running or not.
        {{true, true, false, 3, true},
         "Disabled",
         "Disabled",
         "Reprogram",
         "Read",
         "Remove device to load",
         false,
         false,
         true,
         true,
         false,
         true},
        {{true, false, false, 0, true},
         "Disabled",
         "Disabled",
         "Reprogram",
         "No readings",
         "Remove device to load",
         false,
         false,
         true,
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        // Several rows share the same start/end/read captions (two No device rows, two Saved file
        // rows, two Start/Not running/No readings rows), so the trace narrows a failure down
        // without naming its row.
        SCOPED_TRACE(std::string(c.start) + "/" + c.end + "/" + c.read);
        const ActionStates s = decideActionStates(c.mode);
        // ActionState compares caption and enabled flag together. The extra parentheses keep the
        // braced initialiser's comma from splitting the macro's arguments.
        EXPECT_EQ(s.start, (ActionState{c.start, c.startOn}));
        EXPECT_EQ(s.end, (ActionState{c.end, c.endOn}));
        EXPECT_EQ(s.reprogram, (ActionState{c.reprogram, c.reprogramOn}));
        EXPECT_EQ(s.load, (ActionState{c.load, c.loadOn}));
        // c.read is a const char pointer, so it is wrapped in std::string to compare its text
        // rather than its address.
        if (std::string(c.read) == "-")
            EXPECT_FALSE(s.read.has_value());
        else
            EXPECT_EQ(s.read, (ActionState{c.read, c.readOn}));
        EXPECT_EQ(s.loggerCaptions, c.loggerCaptions);
    }
}

// One session is reused for every case. Each case sets all five session inputs before deciding, so
// nothing carries over from the case before.
TEST(ActionStates, TabsFollowTheSessionAndTheOptions) {
    // Declared before the session, so it is destroyed after the session constructed from it.
    ThermochronImages images;
    ResultsSession session(images);
    struct Case {
        bool present, log, config, histogram, alarms, settingsAllowed;
        TabsShown shown;
    };
    // Shorter TabsShown lists leave the remaining tabs at their defaults. With no device but a log
    // displayed, the sixth entry follows showHistogram and the seventh showAlarms. With a device
    // present and config displayed, the third entry also needs settingsAllowed.
    const Case cases[] = {
        {false, false, false, true, true, true, {}},
        {true, false, false, true, true, true, {false, true}},
        {true, false, true, false, false, true, {false, true, true}},
        {true, false, true, false, false, false, {false, true}},
        {true, true, false, false, false, true, {true, true, false, true, true}},
        {false, true, false, true, false, true, {true, false, false, true, true, true, false}},
        {false, true, false, false, true, true, {true, false, false, true, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.present << c.log << c.config << c.histogram
                                          << c.alarms << c.settingsAllowed);
        session.devicePresent = c.present;
        session.displayLog = c.log;
        session.displayConfig = c.config;
        session.options().showHistogram = c.histogram;
        session.options().showAlarms = c.alarms;
        EXPECT_EQ(decideTabs(session, c.settingsAllowed), c.shown);
    }
}

} // namespace
} // namespace fw::desk
