// The Help menu's manual, about box, revision history, web site and update check, and the
// Home tab's instruction links that explain rather than act.
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "app/revision_dialog.h"
#include "core/version.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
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
    helpTopics1 = make("HelpTopics1", "Help on this &tab");
    helpTopics1->setShortcut(QKeySequence::HelpContents);
    helpTopics1->setToolTip("The manual's page about the tab on show");
    manual1 = make("Manual1", "&Manual");
    webSite1 = make("WebSite1", "frostwick.example.org");
    checkForUpdates1 = make("CheckForUpdates1", "Check For Updates");
    revisionHistory1 = make("RevisionHistory1", "&Revision history");
    about1 = make("About1", "&About");
    connect(helpTopics1, &QAction::triggered, this, [this] { showHelp(activeTabHelpTopic()); });
    connect(manual1, &QAction::triggered, this, [this] { showHelp(HelpIntro); });
    connect(webSite1, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(ProductSite)); });
    connect(checkForUpdates1, &QAction::triggered, this, [this] { askForUpdate(true); });
    connect(revisionHistory1, &QAction::triggered, this, &MainWindow::showRevisionHistory);
    connect(about1, &QAction::triggered, this,
            [this] { tell(QMessageBox::Information, aboutText(productName_)); });

    // The manual first; the support commands after the ones already there.
    QAction* first = help1->actions().value(0);
    help1->insertAction(first, manual1);
    help1->insertAction(first, helpTopics1);
    help1->insertSeparator(first);
    help1->addSeparator();
    help1->addAction(checkForUpdates1);
    help1->addAction(webSite1);
    help1->addAction(revisionHistory1);
    help1->addAction(about1);
}

int MainWindow::activeTabHelpTopic() const {
    const QWidget* tab = tabControl->currentWidget();
    const std::pair<const QWidget*, int> topics[] = {
        {detailsTab, HelpDetails}, {tcSettingsTab, HelpSettings}, {actionsTab, HelpActions},
        {logTab, HelpLog},         {histogramTab, HelpHistogram}, {alarmTab, HelpAlarm},
        {tabHome, HelpHome}};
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

} // namespace fw::app
