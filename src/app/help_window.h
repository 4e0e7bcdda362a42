#pragma once
// HelpWindow: the manual. A tree of topics on the left and the topic's page on the right (a
// QTextBrowser); the pages are HTML files in the help folder (data/help, installed with the
// program), one per topic, named kPagePrefix + the topic's name + ".htm". Links between pages
// stay in the window; links to web sites open in the desktop's browser.

#include <QString>
#include <QWidget>
#include <vector>

class QTextBrowser;
class QUrl;
class QTreeWidget;
class QTreeWidgetItem;

namespace fw::app {

// The topics, numbered as the main window's tabs are tagged.
enum HelpTopic {
    HelpIntro = 0,
    HelpDetails = 1,
    HelpSettings = 2,
    HelpActions = 3,
    HelpLog = 4,
    HelpHistogram = 5,
    HelpAlarm = 6,
    HelpDisplayOptions = 7,
    HelpOption = 8,
    HelpUsingThermochron = 10,
    HelpLoggerModels = 11,
    HelpHome = 12,
    HelpExports = 13,
    HelpAdapters = 14,
    HelpCommandLine = 15,
    HelpSecurity = 16,
    HelpReports = 17,
    HelpTimeAnalysis = 18,
    HelpOnlineList = 19,
    HelpHarvex = 20,
    HelpMultigraph = 21,
};

inline constexpr const char* kPagePrefix = "frostwick-";

struct HelpTopicInfo {
    int number;
    const char* name;  // in the page's file name
    const char* title; // in the tree
    const char* group; // the tree's branch
};
// Every topic, in the tree's order.
const std::vector<HelpTopicInfo>& helpTopics();
// The page's file name of a topic ("frostwick-Intro.htm"); empty for a number with no topic.
QString helpPageName(int topic);
// The help folder: "help" beside the program in a build, else the installed one; or the one
// set (tests; empty: the shipped one again).
QString helpFolder();
void setHelpFolder(const QString& folder);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const QString& folder = helpFolder(), QWidget* parent = nullptr);

    // Shows the topic's page (and the window); false, and nothing changes, for a number that
    // is no topic.
    bool showTopic(int topic);
    // The topic on show (-1: none, or a page that is no topic).
    int currentTopic() const { return currentTopic_; }
    const QString& folder() const { return folder_; }

protected:
    // Escape closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pageChanged(const QUrl& page);
    void selectInTree();

    QString folder_;
    QTreeWidget* topicTree_ = nullptr;
    QTextBrowser* explorer_ = nullptr;
    int currentTopic_ = -1;
};

} // namespace fw::app
