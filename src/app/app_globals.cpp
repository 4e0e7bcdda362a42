#include "app/app_globals.h"

#include "app/splash_form.h"

namespace fw::app {

namespace {

struct Globals {
    TSplashFrm* splash = nullptr;
    TMainFrm* mainForm = nullptr;
    QString title = "Frostwick";
    QString helpFile;
    bool demo = false;
};

Globals& globals() {
    static Globals g;
    return g;
}

} // namespace

TSplashFrm* splashForm() {
    return globals().splash;
}

IniFile* settingsFile() {
    return globals().splash ? globals().splash->inifile() : nullptr;
}

TMainFrm* mainForm() {
    return globals().mainForm;
}

void setMainForm(TMainFrm* form) {
    globals().mainForm = form;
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

void registerSplash(TSplashFrm* splash) {
    globals().splash = splash;
}

void unregisterSplash(TSplashFrm* splash) {
    if (globals().splash == splash) globals().splash = nullptr;
}

} // namespace fw::app
