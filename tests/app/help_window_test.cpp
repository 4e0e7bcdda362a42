/*
 * Tests the help window, the manual pages it shows and the main window's Help menu. A HelpWindow
 * is built on a manual folder; tests call showTopic and then compare currentTopic, the topic
 * number stored on the TopicTree's current item and the file the Explorer browser has open. The
 * link test reads every page with regular expressions and checks each local link and anchor
 * against the files on disk. HelpMenuTest builds real main windows from the fixture's environment
 * and reads message boxes back from messages_. The update check talks to a local QTcpServer that
 * plays the web site.
 */
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/revision_dialog.h"
#include "app/shared_data.h"
#include "core/version.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"
#include "qt_test_app.h"
#include "screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

using namespace fw::app;

// Manual pages in the source tree, used by every test here except the shipped-folder one;
// FW_SOURCE_DIR comes from the build.
const QString kManual = QString(FW_SOURCE_DIR) + "/data/help";

// Reads a manual page as UTF-8. A page that will not open fails the check but still yields empty
// text, so the calling test goes on and reports later checks too.
QString pageText(const QString& file) {
    QFile f(QDir(kManual).filePath(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Returns capture group 1 of every non-overlapping match, in order. For example,
// "<h1>A</h1><h1>B</h1>" with "<h1>([^<]*)</h1>" gives {"A", "B"}, and no match gives an empty
// list.
QStringList captures(const QString& text, const QString& pattern) {
    QStringList found;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// Finds the browser by object name; a null result means the window has no child with that name.
QTextBrowser* explorer(HelpWindow& w) {
    return w.findChild<QTextBrowser*>("Explorer");
}

// Topic number held in column 0 under Qt::UserRole of the tree's current item, or -1 when no item
// is current.
int treeTopic(HelpWindow& w) {
    const QTreeWidgetItem* item = w.findChild<QTreeWidget*>("TopicTree")->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Makes sure the shared Qt application exists before each test builds widgets.
class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override { fw::test::qtApp(); }
};

TEST_F(HelpWindowTest, EveryTopicOpensItsPageAndTheTreeFollows) {
    HelpWindow w(kManual);
    // Collects the numbers seen so far, so a topic number used twice fails the next check.
    QSet<int> numbers;
    for (const HelpTopicInfo& t : helpTopics()) {
        SCOPED_TRACE(t.name);
        EXPECT_FALSE(numbers.contains(t.number));
        numbers.insert(t.number);
        // ASSERT, so a topic that cannot be shown stops the test before its page is read.
        ASSERT_TRUE(w.showTopic(t.number));
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.currentTopic(), t.number);
        EXPECT_EQ(treeTopic(w), t.number);
        // Pages are named "frostwick-" + topic name + ".htm".
        EXPECT_EQ(QFileInfo(explorer(w)->source().toLocalFile()).fileName(),
                  QString("frostwick-") + t.name + ".htm");
        // A page of its own: its heading is its title.
        const QString html = pageText(helpPageName(t.number));
        // value(0) is empty when the page has no <h1>, which the next check reports.
        const QString heading = captures(html, "<h1>([^<]*)</h1>").value(0);
        EXPECT_FALSE(heading.isEmpty());
        EXPECT_TRUE(explorer(w)->toPlainText().startsWith(heading))
            << explorer(w)->toPlainText().left(80).toStdString();
    }
    // Numbers that are no topic change nothing.
    for (int none : {-1, 9, 99}) {
        // These values are expected to match no topic: showTopic refuses them and they have no
        // page name.
        EXPECT_FALSE(w.showTopic(none));
        EXPECT_TRUE(helpPageName(none).isEmpty());
    }
    // The failed calls left the window on the last topic shown by the loop above.
    EXPECT_EQ(w.currentTopic(), helpTopics().back().number);

    // Choosing in the tree shows the page; following a link moves the tree along.
    QTreeWidget* tree = w.findChild<QTreeWidget*>("TopicTree");
    // Walks the whole tree. The childCount test picks a leaf, so a branch carrying the same topic
    // number is passed over; if several leaves match, the last one stays current.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == HelpLog && (*it)->childCount() == 0)
            tree->setCurrentItem(*it);
    EXPECT_EQ(w.currentTopic(), HelpLog);
    // Sets the browser's source directly, as following a link would; the window maps the file name
    // back to its topic and selects that topic in the tree.
    explorer(w)->setSource(QUrl::fromLocalFile(kManual + "/frostwick-Adapters.htm"));
    EXPECT_EQ(w.currentTopic(), HelpAdapters);
    EXPECT_EQ(treeTopic(w), HelpAdapters);
}

// Every page of the manual: each link leads to a page (and a place in it) that is there, web
// links aside, and every page can be reached from the contents.
// Escape closes the window, pressed wherever the focus is.
TEST_F(HelpWindowTest, EscapeClosesIt) {
    // A fresh window for each focus target, so the first pass closing its window has no effect on
    // the second.
    for (const char* focus : {"TopicTree", "Explorer"}) {
        HelpWindow w(kManual);
        ASSERT_TRUE(w.showTopic(helpTopics().front().number));
        QWidget* target = w.findChild<QWidget*>(focus);
        ASSERT_TRUE(target) << focus;
        // The key goes straight to the named child, not to the window itself.
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible()) << focus;
    }
}

TEST_F(HelpWindowTest, EveryLinkInTheManualResolves) {
    // Every .htm file in the manual, sorted by name.
    QStringList pages = QDir(kManual).entryList({"*.htm"}, QDir::Files, QDir::Name);
    // At least one page per topic; pages that belong to no topic are allowed, but they must still
    // be linked from somewhere.
    ASSERT_GE(pages.size(), int(helpTopics().size()));
    for (const HelpTopicInfo& t : helpTopics())
        EXPECT_TRUE(pages.contains(helpPageName(t.number))) << t.name;

    // The introduction is the way into the manual; every other page counts as reached only when
    // some page links to it.
    QSet<QString> reached{helpPageName(HelpIntro)};
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QString html = pageText(page);
        EXPECT_TRUE(html.contains("<title>")) << "no title";
        for (const QString& link : captures(html, "href=\"([^\"]*)\"")) {
            // Web links are not checked.
            if (link.startsWith("https://") || link.startsWith("http://")) continue;
            // "a.htm#b" splits into file "a.htm" and anchor "b"; "#b" gives an empty file, so the
            // link points into the current page; "a.htm" gives an empty anchor.
            const QString file = link.section('#', 0, 0);
            const QString anchor = link.section('#', 1);
            const QString target = file.isEmpty() ? page : file;
            EXPECT_TRUE(QFileInfo(QDir(kManual).filePath(target)).isFile()) << link.toStdString();
            if (!anchor.isEmpty()) {
                // An anchor may be given as an id or as a name attribute.
                EXPECT_TRUE(pageText(target).contains("id=\"" + anchor + "\"") ||
                            pageText(target).contains("name=\"" + anchor + "\""))
                    << link.toStdString();
            }
            reached.insert(target);
        }
    }
    for (const QString& page : pages)
        EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " is linked from nowhere";
}

TEST_F(HelpWindowTest, ShippedBesideTheProgramAndSaysSoWhenMissing) {
    // The build puts the pages beside the program, as the package installs them.
    const QString bin = QString(FW_BINARY_DIR) + "/bin";
    // The shipped folder is the "help" folder beside the program.
    EXPECT_EQ(shippedHelpFolder(bin), bin + "/help");
    for (const HelpTopicInfo& t : helpTopics())
        EXPECT_TRUE(QFileInfo(bin + "/help/" + helpPageName(t.number)).isFile()) << t.name;
    // The revision history ships in the same folder as the pages.
    EXPECT_TRUE(QFileInfo(bin + "/help/" + kRevisionHistoryFile).isFile());

    fw::test::TempDir empty;
    // A path that is never created, so the help folder is absent.
    const QString nowhere = QString::fromStdString((empty.path() / "none").string());
    HelpWindow w(nowhere);
    // Showing a topic still succeeds with no pages: the browser shows a notice naming the folder
    // with native separators.
    EXPECT_TRUE(w.showTopic(HelpLog));
    EXPECT_EQ(w.currentTopic(), HelpLog);
    EXPECT_TRUE(explorer(w)->toPlainText().contains("The help pages are not installed"));
    EXPECT_TRUE(explorer(w)->toPlainText().contains(QDir::toNativeSeparators(nowhere)));
    // The revision dialog reports a missing history in the same way.
    RevisionDialog history(nowhere);
    EXPECT_TRUE(history.text().startsWith("The revision history is not installed."));
}

class HelpMenuTest : public fw::test::MainWindowFixture {
protected:
    // Every test here uses the source manual; TearDown clears the setting so later tests start
    // without a help folder.
    void SetUp() override { setHelpFolder(kManual); }
    void TearDown() override { setHelpFolder({}); }
    // A new main window on each call, built from the fixture's environment.
    std::unique_ptr<MainWindow> window() {
        return std::make_unique<MainWindow>("Frostwick", environment());
    }
    // Null when no action has that object name.
    static QAction* action(MainWindow& w, const char* name) { return w.findChild<QAction*>(name); }
};

TEST_F(HelpMenuTest, HelpMenuOpensTheManualHistoryAndAbout) {
    auto w = window();
    QStringList names;
    // Separators are skipped; the order of the actions is part of the check.
    for (QAction* a : fw::test::ui(*w).help1->actions())
        if (!a->isSeparator()) names << a->objectName();
    EXPECT_EQ(names,
              QStringList({"Manual1", "HelpTopics1", "WriteLanguageTemplate1", "SaveCommLog1",
                           "CheckForUpdates1", "WebSite1", "RevisionHistory1", "About1"}));
    // F1 on most platforms, through the platform's standard HelpContents key.
    EXPECT_EQ(action(*w, "HelpTopics1")->shortcut(), QKeySequence(QKeySequence::HelpContents));

    // F1: the page of the tab on show; "Manual": the contents.
    fw::test::ui(*w).tabControl->setCurrentWidget(fw::test::ui(*w).tabHome);
    action(*w, "HelpTopics1")->trigger();
    // The help window is a child of the main window once it has been opened.
    auto* help = w->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->currentTopic(), HelpHome);
    const std::pair<QWidget*, int> tabs[] = {{fw::test::ui(*w).detailsTab, HelpDetails},
                                             {fw::test::ui(*w).logTab, HelpLog},
                                             {fw::test::ui(*w).actionsTab, HelpActions}};
    for (const auto& [tab, topic] : tabs) {
        fw::test::ui(*w).tabControl->setCurrentWidget(tab);
        // Selecting a hidden tab leaves the current widget unchanged, so that tab is skipped.
        if (fw::test::ui(*w).tabControl->currentWidget() != tab) continue; // hidden tab
        // The topic is read without opening help again.
        EXPECT_EQ(w->activeTabHelpTopic(), topic);
    }
    action(*w, "Manual1")->trigger();
    EXPECT_EQ(help->currentTopic(), HelpIntro);
    // Manual reuses the help window already open rather than creating a second one.
    EXPECT_EQ(w->findChildren<HelpWindow*>().size(), 1); // one window, shown again

    action(*w, "RevisionHistory1")->trigger();
    auto* history = w->findChild<RevisionDialog*>();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    // The history text names the program's own version.
    EXPECT_TRUE(history->text().contains(QString("Version ") + fw::kVersion));

    // Cleared so that only the About box is counted.
    messages_.clear();
    action(*w, "About1")->trigger();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Information);
    // The About text begins with the program name, then a line break and "Version: ".
    EXPECT_TRUE(messages_[0].text.startsWith(QString("Frostwick\nVersion: ") + fw::kVersion))
        << messages_[0].text.toStdString();
}

TEST_F(HelpMenuTest, InstructionLinksExplainAndOpenTheManual) {
    auto w = window();
    messages_.clear();
    // Emits the label's link signal as a click on the link would. The "plug" link explains in an
    // information box; the "adapters" link opens help on the Adapters topic.
    emit w->findChild<QLabel*>("HTMLPresent")->linkActivated("plug");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Information);
    EXPECT_TRUE(messages_[0].text.startsWith("The logger is the small battery looking device."));
    emit w->findChild<QLabel*>("HTMLAbsent")->linkActivated("adapters");
    auto* help = w->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentTopic(), HelpAdapters);
}

// "Check For Updates" asks the web site at once: a newer version shows the update button and
// says so on the status line, the same or an older one says this is the newest, and a site
// that cannot be reached (or answers nonsense) changes nothing and says nothing.
TEST_F(HelpMenuTest, CheckForUpdatesTellsOnlyWhatTheSiteAnswered) {
    // One site answer and what the window should show for it.
    struct Case {
        // An empty status means the status line must be left as it was.
        const char* answer; // nullptr: nothing listens
        bool button;
        QString status;
    };
    // The current version, ended by a newline as a site answer would be.
    const std::string same = std::string(fw::kVersion) + "\n";
    const Case cases[] = {
        {"99.0\n", true, "A newer version is available: 99.0"},
        {same.c_str(), false, QString("This is the newest version: ") + fw::kVersion},
        {"<html>not found</html>", false, {}},
        {nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "no connection");
        // A new server for each case, so no answer carries over from one case to the next.
        QTcpServer site;
        // Listens on any free local port; the port is kept so the URL can name it.
        ASSERT_TRUE(site.listen(QHostAddress::LocalHost));
        const quint16 port = site.serverPort();
        // For the unreachable site the server closes at once, so the port is known but nothing
        // accepts on it.
        if (!c.answer) site.close();
        // Each connection reads whatever request arrives and answers once with an HTTP/1.0
        // response whose Content-Length fits the body, then hangs up; the request itself is never
        // inspected.
        QObject::connect(&site, &QTcpServer::newConnection, [&site, &c] {
            QTcpSocket* s = site.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &c] {
                s->readAll();
                const QByteArray body(c.answer);
                s->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                         "\r\n\r\n" + body);
                s->disconnectFromHost();
            });
        });
        // The URL is set before the window is built, so the check asks the local server.
        settings_->setValue("Global", "UpdateURL",
                            "http://127.0.0.1:" + std::to_string(port) + "/version.txt");
        auto w = window();
        messages_.clear();
        const QString before = fw::test::ui(*w).statusText->text();
        action(*w, "CheckForUpdates1")->trigger();
        // The check is over when its network manager is gone.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return w->findChildren<QNetworkAccessManager*>().isEmpty(); }, 10000));
        const QString status = fw::test::ui(*w).statusText->text();
        // With no expected status the line must be exactly what it was before; otherwise it must
        // end with the expected text.
        EXPECT_TRUE(c.status.isEmpty() ? status == before : status.endsWith(c.status))
            << status.toStdString();
        // isVisibleTo, because the main window itself is never shown.
        EXPECT_EQ(fw::test::ui(*w).btnUpgrade->isVisibleTo(w.get()), c.button);
        // No case, including a failed one, raises a message box.
        EXPECT_TRUE(messages_.empty());
    }
}

TEST_F(HelpMenuTest, Screenshots) {
    auto w = window();
    w->showHelp(HelpSettings);
    auto* help = w->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(help->grab().save(fw::test::screenshotFolder() + "/help_window.png"));
    w->showHelp(HelpOnlineList);
    QApplication::processEvents();
    EXPECT_TRUE(help->grab().save(fw::test::screenshotFolder() + "/help_window_online_list.png"));
    {
        // The dark palette lasts only for this block; the About box and the history below are
        // taken in the normal palette.
        fw::test::DarkPalette dark;
        w->showHelp(HelpCommandLine);
        QApplication::processEvents();
        EXPECT_TRUE(help->grab().save(fw::test::screenshotFolder() + "/help_window_dark.png"));
    }
    // An About box built from the same aboutText as the menu's, shown here so it can be grabbed.
    QMessageBox about(QMessageBox::Information, "Frostwick", aboutText("Frostwick"),
                      QMessageBox::Ok, w.get());
    about.show();
    QApplication::processEvents();
    EXPECT_TRUE(about.grab().save(fw::test::screenshotFolder() + "/about_box.png"));
    w->showRevisionHistory();
    auto* history = w->findChild<RevisionDialog*>();
    QApplication::processEvents();
    EXPECT_TRUE(history->grab().save(fw::test::screenshotFolder() + "/revision_history.png"));
}

} // namespace
