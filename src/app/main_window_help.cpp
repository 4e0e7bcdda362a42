// The Help menu bound to the window (help_menu.h), the update check, and the Home tab's
// instruction links that explain rather than act.
#include "app/help_menu.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "core/version.h"
#include "desk/update_check.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

namespace fw::app {

// The current page is matched by pointer against the seven known pages; any other page, or none,
// falls back to the introduction topic.
int MainWindow::activeTabHelpTopic() const {
    const QWidget* tab = tabControl_->currentWidget();
    const MainTabs::Pages& p = tabControl_->pages();
    const std::pair<const QWidget*, int> topics[] = {
        {p.details, HelpDetails}, {p.settings, HelpSettings},   {p.actions, HelpActions},
        {p.log, HelpLog},         {p.histogram, HelpHistogram}, {p.alarms, HelpAlarm},
        {p.home, HelpHome}};
    for (const auto& [page, topic] : topics)
        if (page == tab) return topic;
    return HelpIntro;
}

void MainWindow::showHelp(int topic) {
    help_->showHelp(topic);
}

void MainWindow::showRevisionHistory() {
    help_->showRevisionHistory();
}

void MainWindow::showPlugInHint() {
    tell(QMessageBox::Information,
         tx("The logger is the small battery looking device. It needs to be plugged into one "
            "of the two circles on the reader.\r\nWe can't do that for you. You will need to "
            "do it yourself.",
            "RSPlugIn"));
}

// Creates the update checker and wires the Help menu's request, the checker's two outcomes and the
// Upgrade button. The startup check runs only when env_.checkUpdates is set, passing today's day
// number to checkIfDue.
void MainWindow::bindUpdateCheck() {
    updates_ = new desk::UpdateCheck(this);
    // A check started from the menu passes true as its second argument.
    connect(help_, &HelpMenu::updateCheckRequested, this, [this] { updates_->ask(ini(), true); });
    connect(updates_, &desk::UpdateCheck::newerVersion, this,
            [this](const QString& remote, bool asked) {
                // The Upgrade button appears for any newer version, but the status line changes
                // only when asked is true.
                btnUpgrade_->setVisible(true);
                if (asked)
                    setStatusPanel(tx("A newer version is available: ", "RSUpdateAvailable") +
                                   remote);
            });
    connect(updates_, &desk::UpdateCheck::upToDate, this, [this] {
        setStatusPanel(tx("This is the newest version: ", "RSUpToDate") + kVersion);
    });
    if (env_.checkUpdates) updates_->checkIfDue(ini(), desk::todayDayNumber());
    // The download page address is read from the settings at each click.
    connect(btnUpgrade_, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl(desk::downloadPageUrl(ini()))); });
}

} // namespace fw::app
