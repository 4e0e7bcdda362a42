#pragma once
// MainTabs: the main window's tab control ("TabControl") and its pages in their fixed order
// (Summary, Details, Settings, the second Settings, Log, Actions, Histogram, Alarms,
// Calibration, Home, Blog/web). It shows and hides the pages' tabs as desk::decideTabs says,
// passes over the web page with Ctrl+Tab, and opens the web site when that page is chosen.

#include "desk/action_states.h"

#include <QTabWidget>
#include <functional>

namespace fw::app {

class MainTabs : public QTabWidget {
    Q_OBJECT
public:
    struct Pages {
        QWidget* summary = nullptr;
        QWidget* details = nullptr;
        QWidget* settings = nullptr;
        QWidget* ltSettings = nullptr;
        QWidget* log = nullptr;
        QWidget* actions = nullptr;
        QWidget* histogram = nullptr;
        QWidget* alarms = nullptr;
        QWidget* calibration = nullptr;
        QWidget* home = nullptr;
        QWidget* blog = nullptr;
    };
    // `loading`: true while the window loads its controls (the web page opens nothing then).
    MainTabs(const Pages& pages, std::function<bool()> loading, QWidget* parent = nullptr);

    const Pages& pages() const { return pages_; }
    // Shows or hides one page's tab; a tab already so is left alone (each change lays the
    // whole tab bar out again).
    void showTab(QWidget* page, bool visible);
    bool tabShown(const QWidget* page) const;
    // Every page's tab as `shown` says (the second Settings and Calibration stay hidden, Home
    // and the web page always show).
    void showTabs(const desk::TabsShown& shown);

private:
    Pages pages_;
};

} // namespace fw::app
