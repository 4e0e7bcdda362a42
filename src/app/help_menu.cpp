/*
 * Builds the main window's Help menu and wires each of its commands. The constructor adds the menu
 * with the language-template and communication-log actions, then addSupportCommands puts the
 * manual and tab help in front of them and appends the update check, web site, revision history
 * and about box. Anything the menu cannot do itself goes to the HelpHost (the tab's topic,
 * messages) or out through the two signals. The help window and revision dialog are created on
 * first request, parented to the main window and reused afterwards.
 */
#include "app/help_menu.h"

#include "app/help_window.h"
#include "app/language.h"
#include "app/qt_strings.h"
#include "app/revision_dialog.h"
#include "core/version.h"

#include <QAction>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <exception>

namespace fw::app {

namespace {
constexpr const char* ProductSite = "https://frostwick.example.org/";
} // namespace

// Lines, in order: the product title, the version, a blank line, the purpose, then the Qt version
// the program is running against.
QString aboutText(const QString& productName) {
    return productName + "\n" + tx("Version:", "RSVersion") + " " + kVersion + "\n\n" +
           tx("Downloads, programs and analyses 1-Wire temperature loggers.", "RSAboutPurpose") +
           "\n" + "Qt " + qVersion();
}

HelpMenu::HelpMenu(QMainWindow* window, HelpHost& host, const QString& productName)
    : QObject(window), window_(window), host_(host), productName_(productName) {
    help_ = window_->menuBar()->addMenu("&Help");
    help_->setObjectName("Help1");
    writeLanguageTemplate_ = new QAction("&Write language template...", window_);
    writeLanguageTemplate_->setObjectName("WriteLanguageTemplate1");
    writeLanguageTemplate_->setToolTip("Write Custom.ini: every caption and message of the "
                                       "program, ready to be translated");
    connect(writeLanguageTemplate_, &QAction::triggered, this, [this] {
        // Whatever the template writer reports, success or failure, reaches the user through the
        // host's message box.
        writeLanguageTemplateCommand(window_, [this](QMessageBox::Icon icon, const QString& text) {
            host_.tellHelp(icon, text);
        });
    });
    help_->addAction(writeLanguageTemplate_);
    saveCommLog_ = new QAction("&Save communication log...", window_);
    saveCommLog_->setObjectName("SaveCommLog1");
    saveCommLog_->setToolTip("Save the latest exchanges with the 1-Wire adapter to a file, for "
                             "a bug report");
    connect(saveCommLog_, &QAction::triggered, this, &HelpMenu::saveCommunicationLogRequested);
    help_->addAction(saveCommLog_);
    addSupportCommands();
}

void HelpMenu::addSupportCommands() {
    auto make = [this](const char* name, const QString& caption) {
        auto* action = new QAction(caption, window_);
        action->setObjectName(name);
        return action;
    };
    helpTopics_ = make("HelpTopics1", "Help on this &tab");
    // The platform's standard help key, so the tab-specific page opens from the keyboard.
    helpTopics_->setShortcut(QKeySequence::HelpContents);
    helpTopics_->setToolTip("The manual's page about the tab on show");
    manual_ = make("Manual1", "&Manual");
    webSite_ = make("WebSite1", "frostwick.example.org");
    checkForUpdates_ = make("CheckForUpdates1", "Check For Updates");
    revisionHistory_ = make("RevisionHistory1", "&Revision history");
    about_ = make("About1", "&About");
    connect(helpTopics_, &QAction::triggered, this,
            [this] { showHelp(host_.activeTabHelpTopic()); });
    connect(manual_, &QAction::triggered, this, [this] { showHelp(HelpIntro); });
    connect(webSite_, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(ProductSite)); });
    connect(checkForUpdates_, &QAction::triggered, this, &HelpMenu::updateCheckRequested);
    connect(revisionHistory_, &QAction::triggered, this, &HelpMenu::showRevisionHistory);
    connect(about_, &QAction::triggered, this,
            [this] { host_.tellHelp(QMessageBox::Information, aboutText(productName_)); });

    // The manual first; the support commands after the ones already there.
    QAction* first = help_->actions().value(0);
    // The constructor has already added two actions, so `first` is the template action and the
    // manual and tab help land ahead of it, followed by a separator.
    help_->insertAction(first, manual_);
    help_->insertAction(first, helpTopics_);
    help_->insertSeparator(first);
    help_->addSeparator();
    help_->addAction(checkForUpdates_);
    help_->addAction(webSite_);
    help_->addAction(revisionHistory_);
    help_->addAction(about_);
}

void HelpMenu::showHelp(int topic) {
    try {
        // On an exception helpForm_ stays null, so the next request tries to create the window
        // again.
        if (!helpForm_) helpForm_ = new HelpWindow(helpFolder(), window_);
    } catch (const std::exception&) {
        host_.tellHelp(QMessageBox::Critical, tx("Error creating help form. ", "RSHelpFormError"));
        return;
    }
    // The one help window is reused: later requests only move it to the new topic and bring it
    // forward.
    helpForm_->showTopic(topic);
    helpForm_->activateWindow();
}

void HelpMenu::showRevisionHistory() {
    // Created once and then re-raised, so repeated requests never stack several history dialogs.
    if (!revisionForm_) revisionForm_ = new RevisionDialog(helpFolder(), window_);
    revisionForm_->show();
    revisionForm_->raise();
    revisionForm_->activateWindow();
}

} // namespace fw::app
