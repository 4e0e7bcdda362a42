#include "app/app_globals.h"

#include "app/splash_screen.h"

namespace fw::app {

namespace {

struct Globals {
    SplashScreen* splash = nullptr;
    MainWindow* activeMainWindow = nullptr;
    QString title = "Frostwick";
    QString helpFile;
    bool demo = false;
};

Globals& globals() {
    static Globals g;
    return g;
}

} // namespace

SplashScreen* splashForm() {
    return globals().splash;
}

IniFile* settingsFile() {
    return globals().splash ? globals().splash->inifile() : nullptr;
}

MainWindow* activeMainWindow() {
    return globals().activeMainWindow;
}

void setActiveMainWindow(MainWindow* form) {
    globals().activeMainWindow = form;
}

QString applicationTitle() {
    return globals().title;
}

void setApplicationTitle(const QString& title) {
    globals().title = title;
}

QString applicationHelpFile() {
    return globals().helpFile;
}

void setApplicationHelpFile(const QString& path) {
    globals().helpFile = path;
}

bool demoMode() {
    return globals().demo;
}

void setDemoMode(bool demo) {
    globals().demo = demo;
}

void registerSplash(SplashScreen* splash) {
    globals().splash = splash;
}

void unregisterSplash(SplashScreen* splash) {
    if (globals().splash == splash) globals().splash = nullptr;
}

} // namespace fw::app
