#pragma once
// The main window's Help menu: the manual (on the tab on show or from its start), the language
// template, the communication log, the update check, the web site, the revision history and
// the about box. The manual's window and the history are made on first use. The window says
// which topic its tab on show has and answers the commands that are its own by signals.

#include <QMessageBox>
#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;

namespace fw::app {

class HelpWindow;
class RevisionDialog;

// Help > "About": the product title, its version and what it is for.
QString aboutText(const QString& productName);

// What the Help menu asks the window.
class HelpHost {
public:
    virtual ~HelpHost() = default;
    // The manual's topic of the tab on show.
    virtual int activeTabHelpTopic() const = 0;
    virtual void tellHelp(QMessageBox::Icon icon, const QString& text) = 0;
};

class HelpMenu : public QObject {
    Q_OBJECT
public:
    // Adds "&Help" to the window's menu bar; its actions are the window's children.
    HelpMenu(QMainWindow* window, HelpHost& host, const QString& productName);

    // The manual at a topic (help_window.h).
    void showHelp(int topic);
    void showRevisionHistory();

    QMenu* menu() const { return help_; }
    QAction* writeLanguageTemplate() const { return writeLanguageTemplate_; }
    QAction* saveCommLog() const { return saveCommLog_; }

signals:
    // Help > "Save communication log...".
    void saveCommunicationLogRequested();
    // "Check For Updates": the user asked.
    void updateCheckRequested();

private:
    // The manual, the web site, the update check, the history and the about box.
    void addSupportCommands();

    QMainWindow* window_;
    HelpHost& host_;
    QString productName_;
    QMenu* help_ = nullptr;
    QAction* writeLanguageTemplate_ = nullptr;
    QAction* saveCommLog_ = nullptr;
    QAction* helpTopics_ = nullptr;
    QAction* manual_ = nullptr;
    QAction* webSite_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    QAction* revisionHistory_ = nullptr;
    QAction* about_ = nullptr;
    HelpWindow* helpForm_ = nullptr;         // made on first use
    RevisionDialog* revisionForm_ = nullptr; // made on first use
};

} // namespace fw::app
