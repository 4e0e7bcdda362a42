#pragma once
// What the main window is built with (MainWindowEnvironment): its dialogs, settings file, port
// and reader, and the hooks tests set; every member has a working default for a real run.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fw {
class EngineTimers;
class IniFile;
namespace chart {
class ReportDocument;
}
namespace log {
class RingSink;
}
namespace onewire {
class PortProvider;
}
namespace sim {
class SimNetwork;
}
} // namespace fw

namespace fw::app {

struct MainWindowDialogs {
    // A message box; returns the button pressed.
    std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& text,
                                              QMessageBox::StandardButtons buttons)>
        message;
    // Open dialog for results files: the chosen name, empty when cancelled.
    std::function<QString(const QString& folder, const QString& filter)> openFile;
    // Save dialog: the chosen name, empty when cancelled.
    std::function<QString(const QString& startName, const QString& filter)> saveFile;
    // Input box (title, prompt, default text): the text entered, nullopt when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& prompt,
                                         const QString& defaultText)>
        text;
};

// What the window is built with; every member has a working default for a real run.
struct MainWindowEnvironment {
    MainWindowDialogs dialogs;   // empty members: real dialogs
    IniFile* settings = nullptr; // null: the splash's settings file (may be null too)
    bool startReader = true;     // false: the engine is made but never started (tests)
    bool demo = false;           // the simulated network of virtual loggers on port "sim"
    // A network to use as the simulated port (tests); with it the engine runs on "sim".
    std::shared_ptr<sim::SimNetwork> network;
    std::shared_ptr<EngineTimers> timers; // null: the window's event loop
    // The name a save writes to (saveAs: after the save dialog); empty: nothing is saved.
    // Unset: the name the file naming options build (FileNamer).
    std::function<QString(bool saveAs)> resultsFileName;
    // Told after a save or when results files changed (the Home tab's file list).
    std::function<void()> refreshFileList;
    // Ask the web site for a newer version (at most once a month). Off for tests.
    bool checkUpdates = false;
    // "Options": shows the options window. Unset: mainWindowOptionsOpener() of this run.
    std::function<void()> showOptions;
    // Describes the 1-Wire adapters present; a change of its answer is a device change.
    // Unset: the USB adapters the kernel lists, watched only in a real run (startReader, no
    // demo or simulated network); set: watched in any run (tests).
    std::function<std::string()> adapterScanner;
    // The system beep. Unset: QApplication::beep.
    std::function<void()> beep;
    // What Help > "Save communication log..." saves. Null: the run's (communicationLog()).
    std::shared_ptr<log::RingSink> communicationLog;
    // Registers further ports with the window's port provider once the configured port is
    // prepared (tests: an emulated serial adapter on a pseudo-terminal).
    std::function<void(onewire::PortProvider&)> ports;
    // Opens a written spreadsheet or document. Unset: the desktop's default application.
    std::function<void(const QString& file)> openDocument;
    // Shows a printed report. Unset: the print preview, from which it is printed.
    std::function<void(chart::ReportDocument& report)> showReport;
};

} // namespace fw::app
