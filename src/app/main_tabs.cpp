/*
 * Builds the main tab control from a fixed set of pages, adding them in one order so each page
 * keeps its place in the bar, and wraps Qt's index-based tab visibility in calls keyed by page
 * pointer. showTabs applies a desk::TabsShown value to every page, forcing the second Settings
 * page and Calibration hidden and Home and the web page shown. Choosing the web page opens the web
 * site in the system browser unless the window is still loading.
 */
#include "app/main_tabs.h"

#include "app/screen_fit.h"
#include "app/tab_cycler.h"

#include <QDesktopServices>
#include <QUrl>

namespace fw::app {

MainTabs::MainTabs(const Pages& pages, std::function<bool()> loading, QWidget* parent)
    : QTabWidget(parent), pages_(pages) {
    setObjectName("TabControl");
    addTab(pages_.summary, "S&ummary");
    addTab(pages_.details, "Details");
    addTab(pages_.settings, "&Settings");
    addTab(pages_.ltSettings, "Settings");
    addTab(pages_.log, "Lo&g");
    addTab(pages_.actions, "&Actions");
    addTab(pages_.histogram, "Histogram");
    addTab(pages_.alarms, "Alarms");
    addTab(pages_.calibration, "Calibration");
    addTab(pages_.home, "Home");
    addTab(pages_.blog, "Blog/web");
    // A page larger than a small screen scrolls rather than holding the window larger.
    for (QWidget* page :
         {pages_.summary, pages_.details, pages_.settings, pages_.log, pages_.actions, pages_.home})
        scrollWhenSmall(*page);
    new TabCycler(this, {pages_.blog}); // the web page opens a browser when chosen
    connect(this, &QTabWidget::currentChanged, this, [this, loading](int index) {
        // loading() is asked at each change rather than once, so any tab switch made while the
        // window is still loading opens nothing.
        if (!loading() && widget(index) == pages_.blog)
            QDesktopServices::openUrl(QUrl("https://frostwick.example.org/"));
    });
}

void MainTabs::showTab(QWidget* page, bool visible) {
    const int index = indexOf(page);
    if (isTabVisible(index) != visible) setTabVisible(index, visible);
}

bool MainTabs::tabShown(const QWidget* page) const {
    return isTabVisible(indexOf(page));
}

void MainTabs::showTabs(const desk::TabsShown& shown) {
    showTab(pages_.summary, shown.summary);
    showTab(pages_.details, shown.details);
    showTab(pages_.settings, shown.settings);
    showTab(pages_.ltSettings, false);
    showTab(pages_.log, shown.log);
    showTab(pages_.actions, shown.actions);
    showTab(pages_.histogram, shown.histogram);
    showTab(pages_.alarms, shown.alarms);
    showTab(pages_.calibration, false);
    showTab(pages_.home, true);
    showTab(pages_.blog, true);
}

} // namespace fw::app
