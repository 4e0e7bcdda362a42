#pragma once
// The program-wide objects start-up creates and every window reaches: the splash (and through
// it the user settings file), the main window, the application title and help file.
// Start-up creates them in order; they live until the program ends.

#include <QString>

namespace fw {
class IniFile;
}

namespace fw::app {

// The desktop entry's name (without ".desktop"), installed in share/applications: the shell
// ties the program's windows to it (its name and icon in the dock and the task switcher).
inline constexpr const char* kDesktopFileName = "org.frostwick.frostwick";

class SplashScreen;
class MainWindow;

// The splash of this run (null before start-up); the splash registers itself.
SplashScreen* splashForm();
// The user settings file of this run, owned by the splash; null when there is none.
IniFile* settingsFile();
// The main window of this run (null until start-up has created it).
MainWindow* activeMainWindow();
void setActiveMainWindow(MainWindow* form);

// The application title ("Frostwick" until the settings file names the product).
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The product's help file (opened by the help commands).
QString applicationHelpFile();
void setApplicationHelpFile(const QString& path);

// "--demo": the program runs on the simulated 1-Wire network.
bool demoMode();
void setDemoMode(bool demo);

// Used by the splash's constructor and destructor.
void registerSplash(SplashScreen* splash);
void unregisterSplash(SplashScreen* splash);

} // namespace fw::app
