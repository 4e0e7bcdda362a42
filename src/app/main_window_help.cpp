// The Help menu's manual, about box, revision history, web site and update check, and the
// Home tab's instruction links that explain rather than act.
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/revision_dialog.h"
#include "core/version.h"
#include "desk/update_check.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <exception>

namespace fw::app {

namespace {
constexpr const char* ProductSite = "https://frostwick.example.org/";
} // namespace

QString aboutText(const QString& productName) {
    return productName + "\n" + tx("Version:", "RSVersion") + " " + kVersion + "\n\n" +
           tx("Downloads, programs and analyses 1-Wire temperature loggers.", "RSAboutPurpose") +
           "\n" + "Qt " + qVersion();
}

void MainWindow::addSupportCommands() {
    auto make = [this](const char* name, const QString& caption) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        return action;
    };
    helpTopics_ = make("HelpTopics1", "Help on this &tab");
    helpTopics_->setShortcut(QKeySequence::HelpContents);
    helpTopics_->setToolTip("The manual's page about the tab on show");
    manual_ = make("Manual1", "&Manual");
    webSite_ = make("WebSite1", "frostwick.example.org");
    checkForUpdates_ = make("CheckForUpdates1", "Check For Updates");
    revisionHistory_ = make("RevisionHistory1", "&Revision history");
    about_ = make("About1", "&About");
    connect(helpTopics_, &QAction::triggered, this, [this] { showHelp(activeTabHelpTopic()); });
    connect(manual_, &QAction::triggered, this, [this] { showHelp(HelpIntro); });
    connect(webSite_, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(ProductSite)); });
    connect(checkForUpdates_, &QAction::triggered, this, [this] { updates_->ask(ini(), true); });
    connect(revisionHistory_, &QAction::triggered, this, &MainWindow::showRevisionHistory);
    connect(about_, &QAction::triggered, this,
            [this] { tell(QMessageBox::Information, aboutText(productName_)); });

    // The manual first; the support commands after the ones already there.
    QAction* first = help_->actions().value(0);
    help_->insertAction(first, manual_);
    help_->insertAction(first, helpTopics_);
    help_->insertSeparator(first);
    help_->addSeparator();
    help_->addAction(checkForUpdates_);
    help_->addAction(webSite_);
    help_->addAction(revisionHistory_);
    help_->addAction(about_);
}

int MainWindow::activeTabHelpTopic() const {
    const QWidget* tab = tabControl_->currentWidget();
    const std::pair<const QWidget*, int> topics[] = {
        {detailsTab_, HelpDetails}, {tcSettingsTab_, HelpSettings}, {actionsTab_, HelpActions},
        {logTab_, HelpLog},         {histogramTab_, HelpHistogram}, {alarmTab_, HelpAlarm},
        {tabHome_, HelpHome}};
    for (const auto& [page, topic] : topics)
        if (page == tab) return topic;
    return HelpIntro;
}

void MainWindow::showHelp(int topic) {
    try {
        if (!helpForm_) helpForm_ = new HelpWindow(helpFolder(), this);
    } catch (const std::exception&) {
        tell(QMessageBox::Critical, tx("Error creating help form. ", "RSHelpFormError"));
        return;
    }
    helpForm_->showTopic(topic);
    helpForm_->activateWindow();
}

void MainWindow::showRevisionHistory() {
    if (!revisionForm_) revisionForm_ = new RevisionDialog(helpFolder(), this);
    revisionForm_->show();
    revisionForm_->raise();
    revisionForm_->activateWindow();
}

void MainWindow::showPlugInHint() {
    tell(QMessageBox::Information,
         tx("The logger is the small battery looking device. It needs to be plugged into one "
            "of the two circles on the reader.\r\nWe can't do that for you. You will need to "
            "do it yourself.",
            "RSPlugIn"));
}

void MainWindow::bindUpdateCheck() {
    updates_ = new desk::UpdateCheck(this);
    connect(updates_, &desk::UpdateCheck::newerVersion, this,
            [this](const QString& remote, bool asked) {
                btnUpgrade_->setVisible(true);
                if (asked)
                    setStatusPanel(tx("A newer version is available: ", "RSUpdateAvailable") +
                                   remote);
            });
    connect(updates_, &desk::UpdateCheck::upToDate, this, [this] {
        setStatusPanel(tx("This is the newest version: ", "RSUpToDate") + kVersion);
    });
    if (env_.checkUpdates) updates_->checkIfDue(ini(), desk::todayDayNumber());
    connect(btnUpgrade_, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl(desk::downloadPageUrl(ini()))); });
}

} // namespace fw::app
