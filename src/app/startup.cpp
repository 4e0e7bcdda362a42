/*
 * Builds the hooks for a real run and drives start-up through them. `Startup::run` shows the
 * splash and lets its bootstrap open the settings file, then calls each hook in a fixed order with
 * a splash step before each, builds the main window and runs the guarded form steps. It ends by
 * showing the main window. `defaultStartupHooks` connects the options window, the two security
 * windows and the online list to those hooks. The security windows are kept in function-local
 * `QPointer`s so the options window can show them later. `configureRegistryStore` chooses the
 * per-machine store file and sets it up.
 */
#include "app/startup.h"

#include "app/app_globals.h"
#include "app/change_password_dialog.h"
#include "app/help_window.h"
#include "app/login_dialog.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/shared_data.h"
#include "app/site_password.h"
#include "core/registry_store.h"
#include "core/settings_areas.h"
#include "core/settings_keys.h"
#include "core/translate.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace fw::app {

// Each position is what `runGuarded` passes to the splash's step once the step succeeds. A step
// whose creator stays empty still advances the splash, because an empty `create` counts as
// success.
std::vector<FormStep> standardFormSteps() {
    // Each window's creator is set here once the window exists.
    return {
        {8,
         "Loading module: Change Password",
         "RSErrChangePasswordForm",
         "Error creating change password form.",
         {}},
        {9, "Loading module: Login", "RSErrLoginForm", "Error creating login form.", {}},
        {10,
         "Loading module: MemoryUsage",
         "RSErrMemoryUsageForm",
         "Error creating memory usage form.",
         {}},
        {11,
         "Loading module: HarvexList",
         "RSErrHarvexListForm",
         "Error creating Harvex List form.",
         {}},
        {12, "Loading module: Harvex", "RSErrHarvexForm", "Error creating Harvex form.", {}},
        {13, "Loading module: Multigraph", "RSErrMultigraphForm", "Error creating Multigraph.", {}},
        {14, "Loading module: RISetup", "RSErrRISetupForm", "Error creating RI Setup.", {}},
    };
}

namespace {

// The two "Enable security" windows of the run (made at their start-up steps).
QPointer<ChangePasswordDialog>& changePasswordWindow() {
    // A function-local static gives one pointer for the whole run. `QPointer` turns null when the
    // dialog is destroyed, so a window that was never made or is gone reads as null.
    static QPointer<ChangePasswordDialog> window;
    return window;
}

QPointer<LoginDialog>& loginWindow() {
    static QPointer<LoginDialog> window;
    return window;
}

// A null window is ignored. This happens when its start-up step has not run yet or its creation
// failed.
void showWindow(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

// The lambdas look the windows up when they are called, not when the environment is built. The
// options window is created at step 3, before the security windows exist at steps 8 and 9.
OptionsEnvironment runOptionsEnvironment() {
    OptionsEnvironment env;
    env.showLogin = [] { showWindow(loginWindow()); };
    env.showChangePassword = [] { showWindow(changePasswordWindow()); };
    return env;
}

} // namespace

// All of these creators parent their windows to the splash. That is why run() creates the splash
// before any hook is called.
StartupHooks defaultStartupHooks() {
    StartupHooks hooks;
    hooks.folders = standardBootstrapFolders();
    hooks.forms = standardFormSteps();
    // The options window belongs to the splash, so it lives as long as the settings file.
    hooks.createOptions = [] { new OptionsDialog(splashForm(), runOptionsEnvironment()); };
    // The security windows too; a password check in either unlocks the options window.
    for (FormStep& step : hooks.forms) {
        // The creators are attached by matching the positions used in `standardFormSteps`. If a
        // position changes there, the step keeps an empty creator and only reports progress.
        if (step.position == 8)
            step.create = [] { changePasswordWindow() = new ChangePasswordDialog(splashForm()); };
        if (step.position == 9) step.create = [] { loginWindow() = new LoginDialog(splashForm()); };
    }
    // Does nothing when `optionsForm()` gives no window, for example when `createOptions` was not
    // run.
    hooks.loadOptions = [](IniFile* settings) {
        if (OptionsDialog* options = optionsForm()) options->updateOptions(settings);
    };
    // The main window's "Options" shows it.
    mainWindowOptionsOpener() = [] {
        // This opener is stored globally as soon as `defaultStartupHooks` runs, not inside the
        // returned hooks, so it is set even if those hooks are never used.
        if (OptionsDialog* options = optionsForm()) {
            options->show();
            options->raise();
            options->activateWindow();
        }
    };
    // Both list hooks go through `activeMainWindow()`. `run` sets it at the main-form step before
    // calling them. Without a main window they do nothing.
    hooks.createOnlineList = [] {
        if (MainWindow* main = activeMainWindow()) main->onlineLink().createOnlineList();
    };
    hooks.showOnlineList = [](bool stayOnTop) {
        if (MainWindow* main = activeMainWindow()) main->onlineLink().showOnlineList(stayOnTop);
    };
    // `run` calls this only through the after-splash hook, and only when the main window's
    // first-run flag is set.
    hooks.firstRunPrompt = [] {
        if (OptionsDialog* options = optionsForm()) options->displayLocationForm();
    };
    return hooks;
}

// When `machineStoreFile()` gives an empty path, the store falls back to
// `.config/frostwick/registry.ini` under the user's home folder.
void configureRegistryStore() {
    std::filesystem::path file = machineStoreFile();
    if (file.empty())
        file = std::filesystem::path(QDir::homePath().toStdU16String()) / ".config" / "frostwick" /
               "registry.ini";
    // The second argument is the program's file name alone, without its folder.
    setRegistryStore(RegistryStore(
        file, QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString()));
    // Only this user may read the machine's values, and no site password stays in the clear.
    registryStore().makePrivate();
    sitePassword().upgradeStored();
}

Startup::Startup(StartupHooks hooks) : hooks_(std::move(hooks)) {}

// Clears the global only while it still points at this run's window, so another window set later
// is left in place.
Startup::~Startup() {
    if (activeMainWindow() == main_.get()) setActiveMainWindow(nullptr);
}

// Without an `errorDialog` hook, errors go to a message box over the splash, which therefore must
// already exist.
void Startup::showError(const QString& text) {
    if (hooks_.errorDialog)
        hooks_.errorDialog(text);
    else
        messageBoxErrorDialog(splash_.get())(text);
}

// `repaint` draws the status text at once, before `create` can keep the event loop busy. Any
// exception, standard or not, counts as a failure. A failed step does not advance the splash; it
// shows the error text translated by `errorKey`, with `errorText` as the default.
void Startup::runGuarded(const FormStep& step) {
    splash_->statusText->setText(QString::fromUtf8(step.text));
    splash_->repaint();
    bool ok = true;
    try {
        if (step.create) step.create();
    } catch (const std::exception&) {
        ok = false;
    } catch (...) {
        ok = false;
    }
    if (ok)
        splash_->step(step.position, QString());
    else
        showError(QString::fromStdString(translate(step.errorText, step.errorKey)));
}

// The order matters: the settings pointer comes from the splash bootstrap, the options window
// exists before its values are loaded, and the main window is made active before the online list
// hooks look it up.
void Startup::run() {
    setApplicationTitle(kDefaultProductName);

    splash_ = std::make_unique<SplashScreen>();
    splash_->centreOnScreen();
    splash_->show();
    // Errors in the bootstrap are reported through the same `showError` path as the guarded steps.
    splash_->runBootstrap(hooks_.folders, [this](const QString& text) { showError(text); });
    IniFile* settings = splash_->inifile();

    splash_->step(3, "Loading module: Configuration");
    if (hooks_.createOptions) hooks_.createOptions();

    splash_->step(4, "Loading module: Reading Configuration");
    if (hooks_.loadOptions) hooks_.loadOptions(settings);

    splash_->step(5, "Loading module: Report Configuration");
    if (hooks_.createReportConfiguration) hooks_.createReportConfiguration();

    splash_->step(6, "Loading module: Main form");
    setApplicationHelpFile(
        QDir(shippedHelpFolder(hooks_.folders.programFolder)).filePath(helpPageName(HelpIntro)));
    CompanySettings fallback;
    fallback.productName = kDefaultProductName;
    const QString productName =
        QString::fromStdString(CompanySettings::load(settings, fallback).productName);
    // A `createMainWindow` hook may return null. In that case, or with no hook, the plain main
    // window is built.
    if (hooks_.createMainWindow) main_ = hooks_.createMainWindow(productName);
    if (!main_) main_ = std::make_unique<MainWindow>(productName);
    setActiveMainWindow(main_.get());
    main_->setFirstRun(splash_->firstRun());
    // The splash is the connection's context, so the connection is dropped if the splash is
    // destroyed first.
    QObject::connect(main_.get(), &MainWindow::closed, splash_.get(), [this] {
        splash_->close();
        QCoreApplication::quit();
    });
    // Runs when the splash goes away. It checks `main_` again, because by then the window may be
    // gone.
    splash_->setAfterSplashHook([this] {
        if (main_ && main_->firstRun() && hooks_.firstRunPrompt) hooks_.firstRunPrompt();
    });

    splash_->version->setText(QString("Version ") + kVersion);

    splash_->step(5, "Loading module: List form");
    if (hooks_.createOnlineList) hooks_.createOnlineList();

    splash_->step(6, "Loading module: Graph setup");

    splash_->step(7, "Setting up list form");
    // Without a `listOptions` hook, both indexes are read from the settings file and default to 0.
    // Mode 0 keeps the list hidden. For example, mode 2 with list view 1 calls
    // `showOnlineList(true)`.
    const auto [mode, listView] =
        hooks_.listOptions ? hooks_.listOptions()
                           : std::pair{readIniInteger(settings::reader::ModeSettings, settings, 0),
                                       readIniInteger(settings::reader::ListSettings, settings, 0)};
    if (mode != 0 && hooks_.showOnlineList) hooks_.showOnlineList(listView != 0);

    // The guarded steps run after the main window exists. A failing step shows its error and does
    // not stop the next one.
    for (const FormStep& step : hooks_.forms)
        runGuarded(step);

    // The splash's hide timer starts between the two final step-15 reports.
    splash_->step(15, QString());
    splash_->hideTimer->start();
    splash_->step(15, "Done");

    // The main window appears under the splash, and raising the splash keeps it on top until its
    // hide timer closes it.
    main_->show();
    splash_->raise();
}

} // namespace fw::app
