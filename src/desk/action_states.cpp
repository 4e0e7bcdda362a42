/*
 * Maps a window mode to a caption and an enabled flag for the Start, End, Reprogram, Load and Read
 * actions, and a results session to the tabs that show. Captions pass through translate(), so they
 * follow the loaded language.
 */
#include "desk/action_states.h"

#include "core/translate.h"
#include "desk/results_session.h"

namespace fw::desk {

ActionStates decideActionStates(const ActionMode& mode) {
    const auto on = [](const char* text, const char* key) {
        return ActionState{translate(text, key), true};
    };
    const auto off = [](const char* text, const char* key) {
        return ActionState{translate(text, key), false};
    };
    ActionStates s;
    // With nothing present, the three logger actions share one disabled "No device" state and Read
    // copies it; only Load can be used.
    if (!mode.present) {
        s.start = s.end = s.reprogram = off("No device", "RSNoDevice");
        s.read = s.start;
        s.load = on("Load", "RSLoad");
        return s;
    }
    // A saved file leaves read as nullopt, so the window keeps Read as it is.
    if (mode.savedFile) {
        s.start = s.end = s.reprogram = off("Saved file", "RSSavedFile");
        s.load = on("Load", "RSLoad");
        return s;
    }
    if (mode.running) {
        s.start = off("Already running", "RSAlreadyRunning");
        s.end = on("End", "RSEndCaption");
    } else {
        s.start = on("Start", "RSStartCaption");
        s.end = off("Not running", "RSNotRunning");
    }
    s.reprogram = on("Reprogram", "RSReprogram");
    s.load = off("Remove device to load", "RSRemoveDeviceToLoad");
    // This replaces both the running and the idle captions chosen above, but leaves Reprogram
    // enabled.
    if (mode.disableStart) s.start = s.end = off("Disabled", "RSDisabled");
    s.loggerCaptions = true;
    // Read is enabled only for a positive sample count; zero or a negative count gives "No
    // readings".
    s.read = mode.missionSamples <= 0 ? off("No readings", "RSNoReadings") : on("Read", "RSRead");
    return s;
}

TabsShown decideTabs(const ResultsSession& session, bool settingsAllowed) {
    const bool log = session.displayLog;
    TabsShown t;
    t.summary = log;
    t.details = session.devicePresent;
    t.settings = settingsAllowed && session.displayConfig;
    t.log = log;
    t.actions = log;
    t.histogram = session.options().showHistogram && log;
    t.alarms = session.options().showAlarms && log;
    return t;
}

} // namespace fw::desk
