#pragma once
// MainActions: the main window's actions (object names, captions, shortcuts, letters) and its
// File, Logger and Tools menus. The actions are the window's own children, so the language
// file reaches them by their object names and their shortcuts work anywhere in the window;
// the window connects them to what they do.

#include "desk/action_states.h"

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace fw::app {

class MainActions {
public:
    explicit MainActions(QMainWindow& window);

    // The File, Logger and Tools menus on `bar`, in that order; `addPrintMenu` adds the Print
    // submenu to File after "Save as...".
    void buildMenus(QMenuBar& bar, const std::function<void(QMenu& file)>& addPrintMenu) const;
    // The action-state table (desk::decideActionStates) applied to Start, Stop, Reprogram,
    // Reload file and Read: their captions and enabled states.
    void apply(const desk::ActionStates& states) const;
    // No logger on the reader: only Reload file stays enabled of Read, Start, Reload, Save and
    // Save as.
    void noDevice() const;

    QAction* start;             // DoStart
    QAction* read;              // DoRead
    QAction* end;               // DoEnd
    QAction* load;              // DoLoad
    QAction* save;              // DoSave
    QAction* saveAs;            // SaveAs1
    QAction* reprogram;         // DoReprogram
    QAction* showCalibration;   // DoShowCalibration
    QAction* memoryUsage;       // DoThermocronMemoryUsage
    QAction* harvex;            // DoHarvex
    QAction* diagnostics;       // DoDiagnostics
    QAction* bulkProgram;       // DoBulkProgram
    QAction* options;           // DoOptions
    QAction* trayIcon;          // DoTrayIcon
    QAction* onlineList;        // DoOnlineList
    QAction* exit;              // DoExit
    QAction* homeTabOptions;    // HomeTabOptions
    QAction* changeDescription; // Changedescription1 (results in memory)
};

} // namespace fw::app
