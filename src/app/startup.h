#pragma once
// The start-up sequence: the splash with the settings file, then every window of the program
// in order, each step reported on the splash, and finally the main window.

#include "app/settings_bootstrap.h"
#include "app/splash_screen.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fw::app {

class MainWindow;

// A window created inside its own guard: if creating it fails, its error text is shown and
// start-up goes on with the next step.
struct FormStep {
    int position = 0;
    const char* text = "";        // status line while it is created
    const char* errorKey = "";    // message key of the error text
    const char* errorText = "";   // shown when creating it fails
    std::function<void()> create; // empty: nothing to create yet
};

struct StartupHooks {
    BootstrapFolders folders;
    // Error messages of start-up; empty: a modal message box over the splash.
    ErrorDialog errorDialog;

    // "Loading module: Configuration" / "Reading Configuration": the options window, then its
    // values from the user settings file (before the main window exists).
    std::function<void()> createOptions;
    std::function<void(IniFile* settings)> loadOptions;
    // "Loading module: Report Configuration".
    std::function<void()> createReportConfiguration;
    // "Loading module: Main form"; empty: the plain main window.
    std::function<std::unique_ptr<MainWindow>(const QString& productName)> createMainWindow;
    // "Loading module: List form": the online logger list.
    std::function<void()> createOnlineList;
    // The options' reading mode (modeSettings) and list view (ListSettings) item indexes;
    // empty: read from the user settings file as the options window stores them.
    std::function<std::pair<int, int>()> listOptions;
    // Shows the online logger list at start-up, stay-on-top or normal.
    std::function<void(bool stayOnTop)> showOnlineList;
    // The windows created in their own guards, in order.
    std::vector<FormStep> forms;
    // Run when the splash goes away and the main window's firstRun is set.
    std::function<void()> firstRunPrompt;
};

// The guarded steps with their texts; creators are filled in as the windows exist.
std::vector<FormStep> standardFormSteps();
// Everything for a real run: this run's folders and the program's windows.
StartupHooks defaultStartupHooks();
// The per-machine value store of this run: GenericConfigLocation/frostwick/registry.ini
// (~/.config/frostwick/registry.ini).
void configureRegistryStore();

class Startup {
public:
    explicit Startup(StartupHooks hooks);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Runs every step up to and including showing the main window; the caller then runs the
    // event loop. Closing the main window closes the splash and quits the event loop.
    void run();

    SplashScreen* splash() const { return splash_.get(); }
    MainWindow* mainWindow() const { return main_.get(); }

private:
    void showError(const QString& text);
    void runGuarded(const FormStep& step);

    StartupHooks hooks_;
    // Declared first so it goes last: the windows use the settings file it owns.
    std::unique_ptr<SplashScreen> splash_;
    std::unique_ptr<MainWindow> main_;
};

} // namespace fw::app
