/*
 * Builds the manual window, with a grouped topic tree on one side and a text browser showing HTML
 * pages from a help folder on the other. One static table of topics drives both the tree and the
 * mapping from a topic number to a page file name. Choosing a tree item calls showTopic, which
 * loads the page (or shows an in-window notice when the file is absent) and brings the window
 * forward. The browser's sourceChanged signal then runs pageChanged, which maps the loaded file
 * name back to a topic and selects its tree item. currentTopic_ is shared by both paths, and
 * comparing against it keeps the tree and the browser from triggering each other again and again.
 */
#include "app/help_window.h"

#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "app/shared_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace fw::app {

namespace {

// Set as the document's default stylesheet before any page is loaded, so pages that carry no
// styles of their own still get these heading, code and table rules.
constexpr const char* kPageStyle =
    "h1 { font-size: x-large; } h2 { font-size: large; margin-top: 14px; }"
    "code, pre { font-family: monospace; }"
    "pre { background-color: #f2f2f2; color: #202020; }"
    "td, th { padding: 3px; } th { text-align: left; }";

} // namespace

const std::vector<HelpTopicInfo>& helpTopics() {
    // Built once, on the first call. The constructor starts a new branch whenever an entry's group
    // differs from the one before it, so the topics of one group must stay next to each other or
    // that group would appear as two branches.
    static const std::vector<HelpTopicInfo> topics = {
        {HelpIntro, "Intro", "Introduction", "Getting started"},
        {HelpUsingThermochron, "UsingThermochron", "Reading and programming loggers",
         "Getting started"},
        {HelpHome, "Home", "Home tab", "The tabs"},
        {HelpDetails, "Details", "Details tab", "The tabs"},
        {HelpSettings, "Settings", "Settings tab", "The tabs"},
        {HelpLog, "Log", "Log tab", "The tabs"},
        {HelpHistogram, "Histogram", "Histogram tab", "The tabs"},
        {HelpAlarm, "Alarm", "Alarms tab", "The tabs"},
        {HelpActions, "Actions", "Actions tab", "The tabs"},
        {HelpDisplayOptions, "DisplayOptions", "Reading the graph and statistics", "Results"},
        {HelpExports, "Exports", "Exports, e-mail and database", "Results"},
        {HelpReports, "Reports", "Printed and PDF reports", "Results"},
        {HelpTimeAnalysis, "TimeAnalysis", "Time analysis and 6D Listeria", "Results"},
        {HelpMultigraph, "Multigraph", "Comparing loggers: the multigraph", "Results"},
        {HelpOnlineList, "OnlineList", "Watching many loggers", "Many loggers"},
        {HelpHarvex, "Harvex", "The Harvex collector", "Many loggers"},
        {HelpOption, "Option", "Options", "Setting up"},
        {HelpAdapters, "Adapters", "Adapters and the udev rule", "Setting up"},
        {HelpSecurity, "Security", "Site password", "Setting up"},
        {HelpCommandLine, "CommandLine", "The command-line tool", "Reference"},
        {HelpLoggerModels, "LoggerModels", "Logger models", "Reference"},
    };
    return topics;
}

QString helpPageName(int topic) {
    // Linear search of the table. Example: HelpHome (12) gives kPagePrefix + "Home.htm". A number
    // the table lacks, such as 9, falls through and returns empty, which showTopic treats as no
    // topic.
    for (const HelpTopicInfo& t : helpTopics())
        if (t.number == topic) return QString(kPagePrefix) + t.name + ".htm";
    return {};
}

namespace {
// Stays empty until setHelpFolder stores a non-empty folder; storing an empty string sends
// helpFolder back to the shipped folder.
QString& helpFolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

QString helpFolder() {
    // Read on every call, but a HelpWindow keeps the folder it was constructed with, so a later
    // change only affects windows built afterwards.
    if (!helpFolderOverride().isEmpty()) return helpFolderOverride();
    return shippedHelpFolder(QCoreApplication::applicationDirPath());
}

void setHelpFolder(const QString& folder) {
    helpFolderOverride() = folder;
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes the window; Escape with modifiers, and every other key, goes to
    // QWidget's handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(folder) {
    setObjectName("HelpFrm");
    setWindowTitle("Help");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* splitter = named(new QSplitter(Qt::Horizontal, this), "HelpSplitter");
    topicTree_ = named(new QTreeWidget(splitter), "TopicTree");
    topicTree_->setHeaderHidden(true);
    topicTree_->setColumnCount(1);
    // The item of the group being filled. It starts null so that the first topic always opens a
    // branch.
    QTreeWidgetItem* branch = nullptr;
    for (const HelpTopicInfo& t : helpTopics()) {
        if (!branch || branch->text(0) != t.group) {
            branch = new QTreeWidgetItem(topicTree_, {QString(t.group)});
            // Group items are enabled but not selectable, and they carry no UserRole number, so
            // only topic items are ever matched by number.
            branch->setFlags(Qt::ItemIsEnabled);
            branch->setExpanded(true);
        }
        auto* item = new QTreeWidgetItem(branch, {QString(t.title)});
        // The topic number in UserRole is how the change handler and selectInTree find the topic
        // behind an item.
        item->setData(0, Qt::UserRole, t.number);
    }
    topicTree_->expandAll();
    explorer_ = named(new QTextBrowser(splitter), "Explorer");
    // Web links go to the desktop browser, while relative links between pages resolve through the
    // search path and stay in this window.
    explorer_->setOpenExternalLinks(true);
    explorer_->setSearchPaths({folder_});
    explorer_->document()->setDefaultStyleSheet(kPageStyle);
    splitter->addWidget(topicTree_);
    splitter->addWidget(explorer_);
    // Only the page pane grows when the window is resized; the tree starts at 270 of the 900
    // pixels.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({270, 630});
    layout->addWidget(splitter);
    resizeWithinScreen(*this, QSize(940, 640));

    // This also fires when selectInTree calls setCurrentItem. The comparison with currentTopic
    // stops that from loading the same page a second time. Group items yield an invalid variant
    // and are ignored.
    connect(topicTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        const QVariant topic = item->data(0, Qt::UserRole);
        if (topic.isValid() && topic.toInt() != currentTopic()) showTopic(topic.toInt());
    });
    // Every page that setSource loads, and every followed internal link, reaches pageChanged,
    // which keeps the tree in step with the page.
    connect(explorer_, &QTextBrowser::sourceChanged, this, &HelpWindow::pageChanged);
}

bool HelpWindow::showTopic(int topic) {
    const QString page = helpPageName(topic);
    // Returns before touching currentTopic_ or the view, so an unknown number changes nothing.
    if (page.isEmpty()) return false;
    const QString path = QDir(folder_).filePath(page);
    // Set before loading, so when pageChanged or selectInTree selects the item, the tree handler
    // sees the same number and does nothing.
    currentTopic_ = topic;
    if (QFileInfo(path).isFile()) {
        explorer_->setSource(QUrl::fromLocalFile(path));
    } else {
        // The folder and the message are HTML-escaped, so a path containing < or & is shown
        // literally. This branch sets no source, so the tree item is selected here directly.
        explorer_->setHtml(
            "<p>" +
            tx("The help pages are not installed. They were looked for in:", "RSHelpMissing")
                .toHtmlEscaped() +
            "</p><p><code>" + QDir::toNativeSeparators(folder_).toHtmlEscaped() + "</code></p>");
        selectInTree();
    }
    // Runs in both branches, so a hidden or covered window comes forward even when the page is
    // missing.
    show();
    raise();
    return true;
}

void HelpWindow::pageChanged(const QUrl& page) {
    // A link was followed (or a topic shown): the tree follows the page.
    const QString name = QFileInfo(page.toLocalFile()).fileName();
    // Only the file name is compared, not the folder. A page that matches no topic leaves -1, and
    // selectInTree then finds nothing, so the previously selected item stays selected.
    currentTopic_ = -1;
    for (const HelpTopicInfo& t : helpTopics())
        if (helpPageName(t.number) == name) currentTopic_ = t.number;
    selectInTree();
}

void HelpWindow::selectInTree() {
    const int topic = currentTopic_;
    // Walks every item in the tree, skipping group items because they have no number, and stops at
    // the first item whose number matches.
    for (QTreeWidgetItemIterator it(topicTree_); *it; ++it) {
        const QVariant number = (*it)->data(0, Qt::UserRole);
        if (number.isValid() && number.toInt() == topic) {
            topicTree_->setCurrentItem(*it);
            return;
        }
    }
}

} // namespace fw::app
