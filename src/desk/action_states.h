#pragma once
// What the main actions say and allow, and which tabs show, in each mode of the window: a
// logger on the reader (running or not, with or without readings), a saved file on show, or
// nothing. Plain decisions; the window applies them to its actions and tabs.

#include <optional>
#include <string>

namespace fw::desk {

class ResultsSession;

// One action's caption and whether it can be used.
struct ActionState {
    std::string text;
    bool enabled = false;
    bool operator==(const ActionState&) const = default;
};

// The mode the actions are decided from.
struct ActionMode {
    bool present = false;      // a logger on the reader or a file on show
    bool running = false;      // the logger's mission is running
    bool savedFile = false;    // what is on show is a saved file
    int missionSamples = 0;    // readings the logger holds
    bool disableStart = false; // the options' "Disable start/end buttons"
};

struct ActionStates {
    ActionState start, end, reprogram, load;
    // Read; nullopt leaves it as it is (a saved file on show).
    std::optional<ActionState> read;
    // A logger is on the reader: Start's caption follows bulk programming ("Bulk Off").
    bool loggerCaptions = false;
};

// The action-state table.
ActionStates decideActionStates(const ActionMode& mode);

// Which of the window's tabs show.
struct TabsShown {
    bool summary = false, details = false, settings = false, log = false, actions = false,
         histogram = false, alarms = false;
    bool operator==(const TabsShown&) const = default;
};

// From the session's mode and the options it holds; `settingsAllowed`: the options show the
// Settings tab and the reader is the Thermochron reader.
TabsShown decideTabs(const ResultsSession& session, bool settingsAllowed);

} // namespace fw::desk
