// The main window under the offscreen platform: the action-state table, tab visibility, the
// reload / save / save-check flows with their messages (answered here), drag and drop, the
// command line, the readings table, and screenshots of the main states.
#include "app/main_window_peer.h"
#include "sim/sim_network.h"

#include "app/file_list_widget.h"
#include "app/main_window.h"
#include "app/readings_table_model.h"
#include "app/summary_tab.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "evidence/file_evidence.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"
#include "store/audit_trail_store.h"
#include "support/results_file_builder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <gtest/gtest.h>
#include <map>

namespace fw::app {
namespace {

using test::ResultsFileBuilder;

// Encodes a civil minute as the date value the results file stores. The optional is dereferenced
// unchecked, so only valid dates may be passed.
double at(int y, int mo, int d, int h, int mi) {
    return *encodeDateTime(CivilDateTime{y, mo, d, h, mi, 0, 0});
}

// Builds a DS1921G mission of `samples` readings whose first description slot holds "Fridge 3",
// which the reload test finds in the details. The counts cycle from 80 to 99 and then start again
// at 80. With the fixture's °C = count / 2 - 40, the readings therefore run from 0 °C to 9.5 °C in
// steps of 0.5 °C.
ResultsFileBuilder ds1921(int samples) {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    b.serial({0x56, 0x34, 0x12, 0x00, 0x00, 0x00});
    auto& s = b.state();
    s.missionCount = s.lastMissionCount = samples;
    s.deviceCount = 1000;
    s.sampleRate = 10;
    s.missionStartDate = at(2024, 3, 12, 10, 15);
    s.currentDate = at(2024, 3, 13, 8, 0);
    s.highThreshold = 100;
    s.lowThreshold = 70;
    // The log has exactly one byte per sample. For 30 samples it holds 80..99 followed by 80..89.
    std::vector<uint8_t> log(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        log[std::size_t(i)] = static_cast<uint8_t>(80 + i % 20);
    b.log(log);
    b.userPage(0, "Fridge 3");
    return b;
}

// Adds queued message answers and fixed file-dialog answers on top of the fixture. Each test can
// then script what the user would click or pick.
class MainWindowTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        // The clipboard is cleared so the copy checks can never pass on text left by an earlier
        // test. ThePort starts as "-1" in every test; the instructions test changes it to see the
        // other page choice.
        QGuiApplication::clipboard()->clear();
        set("FormControl", "ThePort", "-1");
    }
    void set(const char* section, const char* key, const std::string& value) {
        settings_->setValue(section, key, value);
    }

    // Messages are recorded; the queued answers come first, then Yes where offered, else Ok.
    MainWindowEnvironment environment() {
        // The fixture's recorder is captured by value and called first, so messages_ fills as
        // before. The fixture's answer_ is no longer consulted.
        MainWindowEnvironment env = MainWindowFixture::environment();
        env.dialogs.message =
            [this, record = env.dialogs.message](QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons) {
                record(icon, text, buttons);
                // Queued answers are used first in, first out, one per message. The queue is not
                // matched against the question or the buttons offered.
                if (!answers_.empty()) {
                    const auto a = answers_.front();
                    answers_.pop_front();
                    return a;
                }
                // With nothing queued, a box offering Yes gets Yes, so Yes/No questions go ahead;
                // any other box gets Ok.
                return (buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
            };
        // Both file dialogs ignore their arguments and return the path the test stored last.
        env.dialogs.openFile = [this](const QString&, const QString&) { return openAnswer_; };
        env.dialogs.saveFile = [this](const QString&, const QString&) { return saveAnswer_; };
        // The flag is ignored: every automatic save name is saves/out.sav. This lets the
        // save-check test look for that one file.
        env.resultsFileName = [this](bool) {
            return QString::fromStdString(tmp_.file("saves/out.sav").string());
        };
        return env;
    }
    std::unique_ptr<MainWindow> window() {
        auto w = std::make_unique<MainWindow>("Frostwick", environment());
        // Messages shown while the window starts are dropped, so each test counts only what its
        // own steps cause.
        messages_.clear();
        return w;
    }
    QString write(const ResultsFileBuilder& b, const char* name) {
        return QString::fromStdString(b.writeIn(tmp_, name).string());
    }
    // Visibility is asked by index because QTabWidget reports it per tab. indexOf gives -1 for a
    // widget that is not a tab, and isTabVisible(-1) is false.
    static bool tabShown(MainWindow& w, QWidget* tab) {
        return fw::test::ui(w).tabControl->isTabVisible(fw::test::ui(w).tabControl->indexOf(tab));
    }
    // Collects the object names of the visible tabs in tab order, so the expectations read as the
    // page list a user sees.
    static QStringList shownTabs(MainWindow& w) {
        QStringList names;
        for (int i = 0; i < fw::test::ui(w).tabControl->count(); ++i)
            if (fw::test::ui(w).tabControl->isTabVisible(i))
                names << fw::test::ui(w).tabControl->widget(i)->objectName();
        return names;
    }

    std::deque<QMessageBox::StandardButton> answers_;
    QString openAnswer_, saveAnswer_;
};

TEST_F(MainWindowTest, ActionStateTable) {
    struct Case {
        bool present, running, saved;
        int samples;
        bool disableStart;
        const char *start, *stop, *reprogram, *read, *reload;
        bool startOn, stopOn, reprogramOn, readOn, reloadOn;
    };
    // Each row gives, in order: reader present, mission running, results from a saved file, sample
    // count and DisableStart. Then come the five expected captions and the five expected enabled
    // states. In the saved-file row, Read keeps the "*" and the disabled state set just before the
    // refresh, so refreshActionStates leaves Read alone in that state.
    const Case cases[] = {
        {false, false, false, 0, false, "No device", "No device", "No device", "No device", "Load",
         false, false, false, false, true},
        {true, false, true, 0, false, "Saved file", "Saved file", "Saved file", "*", "Load", false,
         false, false, false, true},
        {true, true, false, 12, false, "Already running", "End", "Reprogram", "Read",
         "Remove device to load", false, true, true, true, false},
        {true, false, false, 12, false, "Start", "Not running", "Reprogram", "Read",
         "Remove device to load", true, false, true, true, false},
        {true, false, false, 0, false, "Start", "Not running", "Reprogram", "No readings",
         "Remove device to load", true, false, true, false, false},
        {true, true, false, 3, true, "Disabled", "Disabled", "Reprogram", "Read",
         "Remove device to load", false, false, true, true, false},
    };
    auto w = window();
    for (const Case& c : cases) {
        set("FormControl", "DisableStart", c.disableStart ? "1" : "0");
        // Read is seeded with "*" and disabled before every row, so a row that does not touch Read
        // shows exactly these values.
        fw::test::ui(*w).doRead->setText("*");
        fw::test::ui(*w).doRead->setEnabled(false);
        w->refreshActionStates(c.present, c.running, c.saved, c.samples);
        SCOPED_TRACE(std::string(c.start) + "/" + c.read);
        EXPECT_EQ(fw::test::ui(*w).doStart->text(), c.start);
        EXPECT_EQ(fw::test::ui(*w).doEnd->text(), c.stop);
        EXPECT_EQ(fw::test::ui(*w).doReprogram->text(), c.reprogram);
        EXPECT_EQ(fw::test::ui(*w).doRead->text(), c.read);
        EXPECT_EQ(fw::test::ui(*w).doLoad->text(), c.reload);
        EXPECT_EQ(fw::test::ui(*w).doStart->isEnabled(), c.startOn);
        EXPECT_EQ(fw::test::ui(*w).doEnd->isEnabled(), c.stopOn);
        EXPECT_EQ(fw::test::ui(*w).doReprogram->isEnabled(), c.reprogramOn);
        EXPECT_EQ(fw::test::ui(*w).doRead->isEnabled(), c.readOn);
        EXPECT_EQ(fw::test::ui(*w).doLoad->isEnabled(), c.reloadOn);
    }
}

// The action buttons' captions are states: each button's tooltip says what it does, then
// what the state shown means (or that it cannot be used now); the reader light's says what its
// colours mean and which one it shows.
TEST_F(MainWindowTest, ActionButtonsAndTheReaderLightExplainThemselves) {
    struct Case {
        bool present, running, saved;
        int samples;
        const char* button;
        const char* meaning; // the tooltip's second line starts so; empty: no second line
    };
    // An empty meaning asks for a one-line tooltip. A non-empty meaning is matched as a prefix of
    // the second line, so "\"No device\": " checks only the state's name.
    const Case cases[] = {
        {false, false, false, 0, "DoStartBtn", "\"No device\": no logger is on the reader"},
        {false, false, false, 0, "DoReadBtn", "\"No device\": "},
        {false, false, false, 0, "DoEndBtn", "\"No device\": "},
        {false, false, false, 0, "DoLoadBtn", ""},
        {false, false, false, 0, "DoSaveBtn", "Not available now"},
        {true, false, true, 0, "DoStartBtn", "\"Saved file\": the results on screen come from"},
        {true, true, false, 12, "DoStartBtn", "\"Already running\": "},
        {true, true, false, 12, "DoEndBtn", ""},
        {true, false, false, 12, "DoEndBtn", "\"Not running\": "},
        {true, false, false, 12, "DoLoadBtn", "\"Remove device to load\": "},
        {true, false, false, 12, "DoReadBtn", ""},
        {true, false, false, 0, "DoReadBtn", "\"No readings\": "},
    };
    const std::map<std::string, QString> purposes = {{"DoStartBtn", "Start: clears the logger"},
                                                     {"DoReadBtn", "Read: downloads"},
                                                     {"DoEndBtn", "End: stops the mission"},
                                                     {"DoLoadBtn", "Load: opens a saved"},
                                                     {"DoSaveBtn", "Save: saves the results"}};
    auto w = window();
    // Save is disabled once before the loop, so its row expects the "Not available now" line.
    fw::test::ui(*w).doSave->setEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.meaning);
        w->refreshActionStates(c.present, c.running, c.saved, c.samples);
        const auto* button = w->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        const QStringList lines = button->toolTip().split('\n');
        EXPECT_TRUE(lines[0].startsWith(purposes.at(c.button))) << lines[0].toStdString();
        // The line count is asserted first, so lines[1] is read only when it exists.
        ASSERT_EQ(lines.size(), *c.meaning ? 2 : 1) << button->toolTip().toStdString();
        if (*c.meaning) {
            EXPECT_TRUE(lines[1].startsWith(c.meaning)) << lines[1].toStdString();
        }
    }

    const QLabel* led = fw::test::ui(*w).led;
    // Before setLed the tooltip names blue, waiting, as the current colour. After setLed(true) the
    // same tooltip names green, busy.
    EXPECT_TRUE(led->toolTip().startsWith("Reader light: green while"))
        << led->toolTip().toStdString();
    EXPECT_TRUE(led->toolTip().contains("Blue now: waiting"));
    w->setLed(true);
    EXPECT_TRUE(led->toolTip().contains("Green now: busy"));
    EXPECT_EQ(led->accessibleName(), "Reader light");
}

TEST_F(MainWindowTest, CaptionsShortcutsAndNames) {
    auto w = window();
    EXPECT_EQ(fw::test::ui(*w).doStart->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(fw::test::ui(*w).doRead->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(fw::test::ui(*w).doEnd->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(fw::test::ui(*w).doLoad->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(fw::test::ui(*w).doShowCalibration->shortcut(), QKeySequence("Ctrl+F1"));
    EXPECT_EQ(fw::test::ui(*w).doDiagnostics->shortcut(), QKeySequence("Ctrl+Alt+D"));
    EXPECT_EQ(fw::test::ui(*w).doBulkProgram->shortcut(), QKeySequence("Ctrl+Alt+B"));
    // Other windows and the language files find the controls by name.
    for (const char* name : {"TabControl", "DetailsTxt", "ResultsTxt", "TheLog", "FileLocation",
                             "AutoDownload", "AutoStart", "ReaderPresent", "ReaderAbsent",
                             "btnUpgrade", "AutoexportTxtChk", "SaveResultsBtn", "BtnTableToFile"})
        EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
    // The expected titles include their mnemonic ampersands. "Settings" appears twice, once with a
    // mnemonic and once without.
    const QStringList titles = {"S&ummary",    "Details",  "&Settings", "Settings",
                                "Lo&g",        "&Actions", "Histogram", "Alarms",
                                "Calibration", "Home",     "Blog/web"};
    // The count is asserted first, so tabText is never asked for an index past the end.
    ASSERT_EQ(fw::test::ui(*w).tabControl->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(fw::test::ui(*w).tabControl->tabText(i), titles[i]);
}

TEST_F(MainWindowTest, TabsFollowTheModeAndTheOptions) {
    set("FormControl", "ShowHistogram", "1");
    auto w = window();
    EXPECT_EQ(shownTabs(*w), (QStringList{"TabHome", "TabBlog"}));
    EXPECT_EQ(fw::test::ui(*w).tabControl->currentWidget(), fw::test::ui(*w).tabHome);
    EXPECT_EQ(fw::test::ui(*w).detailsTxt->toPlainText(), "No device connected");

    // After a 30-sample reload the result pages appear; the settings, alarms and calibration pages
    // stay hidden for this file. The histogram page is among those shown because ShowHistogram was
    // set to "1" before the window was made.
    w->files().reloadFile(write(ds1921(30), "a.sav"));
    EXPECT_EQ(shownTabs(*w), (QStringList{"SummaryTab", "DetailsTab", "LogTab", "ActionsTab",
                                          "HistogramTab", "TabHome", "TabBlog"}));
    // The verdict comes first.
    EXPECT_EQ(fw::test::ui(*w).tabControl->currentWidget(),
              fw::test::MainWindowPeer::summaryTab(*w));

    // Ctrl+Tab and Ctrl+Shift+Tab go round the pages shown, past the web page (it opens a
    // browser) and never onto a hidden one.
    QTabWidget* tabs = fw::test::ui(*w).tabControl;
    QStringList visited;
    // Five presses from the summary give details, log, actions, histogram, home. One
    // Ctrl+Shift+Tab from home then goes back to histogram.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(tabs->currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
        visited << tabs->currentWidget()->objectName();
    }
    EXPECT_EQ(visited,
              (QStringList{"DetailsTab", "LogTab", "ActionsTab", "HistogramTab", "TabHome"}));
    QTest::keyClick(tabs->currentWidget(), Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentWidget()->objectName(), "HistogramTab");

    // "Close" on the Log tab with every device action disabled clears the display.
    w->findChild<QPushButton*>("btnCloseLog")->click();
    EXPECT_EQ(shownTabs(*w), (QStringList{"TabHome", "TabBlog"}));
}

TEST_F(MainWindowTest, ReloadShowsDetailsReadingsAndCaption) {
    auto w = window();
    const QString file = write(ds1921(30), "Fridge.sav");
    w->files().reloadFile(file);
    // The streamed text is only built when the expectation fails, that is when messages_ is
    // non-empty, so front() is never called on an empty list.
    EXPECT_TRUE(messages_.empty()) << messages_.front().text.toStdString();
    EXPECT_EQ(w->insertFlow().deviceMode, 1);
    EXPECT_EQ(w->windowTitle(), "Frostwick: Reloaded Fridge.sav");
    // ds1921(30) gives 30 rows. The two columns are time and reading; the copy test's header names
    // them "When" and "Reading".
    EXPECT_EQ(w->readingsModel().rowCount(), 30);
    EXPECT_EQ(w->readingsModel().columnCount(), 2);
    EXPECT_TRUE(fw::test::ui(*w).detailsTxt->toPlainText().contains("Fridge 3"));
    EXPECT_TRUE(fw::test::ui(*w).resultsTxt->toPlainText().contains("Mission samples:"));
    EXPECT_FALSE(fw::test::ui(*w).doSave->isEnabled());
    EXPECT_TRUE(fw::test::ui(*w).saveAs1->isEnabled());
    EXPECT_EQ(fw::test::ui(*w).doStart->text(), "Saved file");
    EXPECT_TRUE(w->session().hasSaved);
    EXPECT_FALSE(w->session().readingFile);

    // A DS1923 has the humidity column.
    w->files().reloadFile(write(test::ds1923Mission(40), "humid.sav"));
    // The DS1923 mission adds a third column for humidity, and ds1923Mission(40) gives 40 rows.
    EXPECT_EQ(w->readingsModel().columnCount(), 3);
    EXPECT_EQ(w->readingsModel().rowCount(), 40);
}

TEST_F(MainWindowTest, BadFilesSayWhyAndLeaveTheDisplay) {
    auto w = window();
    w->files().reloadFile(write(ds1921(30), "good.sav"));
    const QString before = fw::test::ui(*w).detailsTxt->toHtml();
    messages_.clear();

    // A file of 9001 zero bytes is refused. The message carries its size after a colon.
    std::vector<uint8_t> odd(9001, 0);
    test::writeFileBytes(tmp_.file("odd.sav"), odd);
    w->files().reloadFile(QString::fromStdString(tmp_.file("odd.sav").string()));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
    EXPECT_EQ(messages_[0].text, "The selected file is the wrong size.:9001");

    // The size of a results file, but no logger's record.
    messages_.clear();
    test::writeFileBytes(tmp_.file("zeros.sav"), std::vector<uint8_t>(19728, 0));
    w->files().reloadFile(QString::fromStdString(tmp_.file("zeros.sav").string()));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
    EXPECT_EQ(messages_[0].text, "This is not a results file. The file's registration number is "
                                 "not a Thermochron's.");

    messages_.clear();
    // Neither the missing file nor the file with another ending shows a message. Like the two
    // refused files, they leave the earlier 30-row display exactly as it was.
    w->files().reloadFile(QString::fromStdString(tmp_.file("missing.sav").string())); // silent
    test::writeFileText(tmp_.file("x.dat"), "hello");
    w->files().reloadFile(QString::fromStdString(tmp_.file("x.dat").string())); // ignored
    EXPECT_TRUE(messages_.empty());
    // The whole HTML is compared against the copy taken before any bad file was tried.
    EXPECT_EQ(fw::test::ui(*w).detailsTxt->toHtml(), before);
    EXPECT_EQ(w->readingsModel().rowCount(), 30);
    EXPECT_FALSE(w->session().readingFile);
}

TEST_F(MainWindowTest, SaveCheckFollowsTheOnDownloadChoice) {
    struct Case {
        const char* choice;
        QMessageBox::StandardButton answer;
        bool asked, saved;
    };
    // With OptAutoSave "0" the check neither asks nor saves. With "1" it saves without asking.
    // With "2" it asks and saves only on Yes. In all four cases the session ends up marked saved.
    const Case cases[] = {{"0", QMessageBox::NoButton, false, false},
                          {"1", QMessageBox::NoButton, false, true},
                          {"2", QMessageBox::Yes, true, true},
                          {"2", QMessageBox::No, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + " " + std::to_string(c.answer));
        // The file is removed first because every automatic save goes to the same saves/out.sav.
        std::filesystem::remove(tmp_.file("saves/out.sav"));
        set("FormControl", "OptAutoSave", c.choice);
        // A fresh window is made for each case, after that case's choice is stored.
        auto w = window();
        w->files().reloadFile(write(ds1921(10), "in.sav"));
        w->session().hasSaved = false; // as after a live download
        messages_.clear();
        // NoButton marks the rows that expect no question, so nothing is queued for them.
        if (c.answer != QMessageBox::NoButton) answers_.push_back(c.answer);
        w->files().checkSave();
        // A question counts as asked only if the first message is the save question itself.
        const bool asked =
            !messages_.empty() &&
            messages_[0].text == "Results not saved yet. Do you want to save them now?";
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(std::filesystem::exists(tmp_.file("saves/out.sav")), c.saved);
        EXPECT_TRUE(w->session().hasSaved);
        // Cleared so that an answer a row did not use cannot be taken by a later message.
        answers_.clear();
        // Once settled, nothing more is asked or saved.
        messages_.clear();
        w->files().checkSave();
        EXPECT_TRUE(messages_.empty());
    }
}

TEST_F(MainWindowTest, SaveWritesTheImageAndSaysWhere) {
    auto w = window();
    w->files().reloadFile(write(test::ds1923Mission(40), "in.sav"));
    // With text autoexport ticked, saving also writes copy.txt beside the results copy.
    fw::test::ui(*w).autoexportTxtChk->setChecked(true);
    messages_.clear();
    w->files().saveFile(QString::fromStdString(tmp_.file("saves/copy.sav").string()));
    // The results copy already has its full size when saveFile returns. Only the text export needs
    // settle().
    EXPECT_EQ(std::filesystem::file_size(tmp_.file("saves/copy.sav")), 9016u);
    fw::test::MainWindowPeer::settle(*w); // the text export is written on the report thread
    EXPECT_EQ(test::readFileBytes(tmp_.file("saves/copy.sav")),
              test::readFileBytes(tmp_.file("in.sav")));
    EXPECT_TRUE(std::filesystem::exists(tmp_.file("saves/copy.txt")));
    // Exactly one message is shown: the information box naming the path. The status line repeats
    // it with its "Status: " prefix.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Information);
    EXPECT_EQ(messages_[0].text,
              "Results saved in file:\n" + QString::fromStdString(tmp_.file("saves/copy.sav")));
    EXPECT_TRUE(fw::test::ui(*w).statusText->text().startsWith("Status: Results saved in file:"));

    // The reload action goes through the save check, then the open dialog.
    openAnswer_ = QString::fromStdString(tmp_.file("in.sav").string());
    // No answer is queued, so any question from the save check gets Yes or Ok. The open dialog
    // then returns in.sav, which the title confirms was reloaded.
    fw::test::ui(*w).doLoad->setEnabled(true);
    fw::test::ui(*w).doLoad->trigger();
    EXPECT_EQ(w->windowTitle(), "Frostwick: Reloaded in.sav");
}

TEST_F(MainWindowTest, HomeFileListFollowsSavesAndOpensFiles) {
    auto w = window();
    // The list starts empty.
    ASSERT_NE(w->fileList(), nullptr);
    EXPECT_TRUE(w->fileList()->entries().empty());
    w->files().reloadFile(write(ds1921(10), "in.sav"));
    // Saving into the saves folder adds that file as the list's single entry.
    w->files().saveFile(QString::fromStdString(tmp_.file("saves/kept.sav").string()));
    ASSERT_EQ(w->fileList()->entries().size(), 1u);
    // other.sav is written straight to disk, not through the window. It is then opened by emitting
    // the list's request signal, and 15 rows confirm it was loaded.
    test::writeFileBytes(tmp_.file("saves/other.sav"), test::ds1923Mission(15).bytes());
    emit w->fileList()->openRequested(
        QString::fromStdString(tmp_.file("saves/other.sav").string()));
    EXPECT_EQ(w->windowTitle(), "Frostwick: Reloaded other.sav");
    EXPECT_EQ(w->readingsModel().rowCount(), 15);
}

TEST_F(MainWindowTest, DroppedFilesReloadTheLastResultsFile) {
    auto w = window();
    test::writeFileText(tmp_.file("notes.txt"), "x");
    const QString a = write(ds1921(10), "first.sav");
    const QString b = write(test::ds1923Mission(20), "second.SAV");
    QMimeData mime;
    // first.sav and second.SAV are results files, notes.txt is not, and gone.sav is never written.
    // The expected title shows that the upper-case ending is accepted and that the two entries
    // after second.SAV are passed over.
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b),
                  QUrl::fromLocalFile(QString::fromStdString(tmp_.file("notes.txt").string())),
                  QUrl::fromLocalFile(QString::fromStdString(tmp_.file("gone.sav").string()))});
    w->files().acceptFiles(ResultsFileActions::droppedFiles(&mime));
    EXPECT_EQ(w->windowTitle(), "Frostwick: Reloaded second.SAV");
    // 20 rows confirm that the DS1923 file was loaded, not first.sav's 10 rows.
    EXPECT_EQ(w->readingsModel().rowCount(), 20);
}

TEST_F(MainWindowTest, CommandLineJoinsWordsAndConvertsWithSlashO) {
    const QString file = write(ds1921(12), "cold room.sav");
    {
        auto w = window();
        // The path arrives split at its space, as two words, and the window joins them into "cold
        // room.sav".
        w->files().openCommandLine({tmp_.file("cold").string(), "room.sav"});
        EXPECT_EQ(w->windowTitle(), "Frostwick: Reloaded cold room.sav");
        EXPECT_FALSE(fw::test::ui(*w).shutdownTimer->isActive());
    }
    auto w = window();
    // With "/o" the file is converted to a CSV beside it, and the shutdown timer starts only once
    // that CSV has been written.
    w->files().openCommandLine({"/o", tmp_.file("cold").string(), "room.sav"});
    // Written on the report thread; the program ends once it is there.
    EXPECT_FALSE(fw::test::ui(*w).shutdownTimer->isActive());
    fw::test::MainWindowPeer::settle(*w);
    const std::string csv = test::readFileText(tmp_.file("cold room.csv"));
    // rfind from position 0 acts as a starts-with check: the CSV begins with the "Log Values" line
    // and a CRLF.
    EXPECT_EQ(csv.rfind("Log Values\r\n", 0), 0u);
    EXPECT_TRUE(fw::test::ui(*w).shutdownTimer->isActive());
    // The shutdown timer runs for 1000 ms, and the conversion also marks the session as saved.
    EXPECT_EQ(fw::test::ui(*w).shutdownTimer->interval(), 1000);
    EXPECT_TRUE(w->session().hasSaved);
}

TEST_F(MainWindowTest, ReadingsTableCopyDeleteAndFiles) {
    auto w = window();
    w->files().reloadFile(write(ds1921(9), "t.sav"));
    auto& model = w->readingsModel();
    // This is the time cell of the fourth row (index 3). After Delete Before it should be the
    // first row.
    const std::string row4 = std::string(model.table().cell(3, 0));

    // Ctrl+C on a selection of two rows.
    fw::test::ui(*w).readingsTable->selectionModel()->select(
        QItemSelection(model.index(1, 0), model.index(2, 1)), QItemSelectionModel::Select);
    w->readingsActions().copySelection();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].split('\t').size(), 2);
    // Select all copies the header too.
    w->readingsActions().copyAll();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("When\tReading\r\n"));

    // Delete After on the last row asks nothing; Delete Before on row 4 keeps rows 4-9.
    fw::test::ui(*w).readingsTable->setCurrentIndex(model.index(8, 0));
    messages_.clear();
    w->readingsActions().deleteAfter();
    EXPECT_TRUE(messages_.empty());
    fw::test::ui(*w).readingsTable->setCurrentIndex(model.index(3, 0));
    // Delete Before on index 3 drops rows 0 to 2, leaving 9 - 3 = 6 rows that start with the old
    // fourth row.
    answers_.push_back(QMessageBox::Yes);
    w->readingsActions().deleteBefore();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text,
              "Are you sure you want to delete all log entries before this point?");
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(std::string(model.table().cell(0, 0)), row4);

    // Table to file: the kind follows the name; the office kinds are refused with a note.
    saveAnswer_ = QString::fromStdString(tmp_.file("t.html").string());
    w->readingsActions().tableToFile();
    fw::test::MainWindowPeer::settle(*w); // written on the report thread
    EXPECT_EQ(test::readFileText(tmp_.file("t.html")).rfind("<!DOCTYPE html>", 0), 0u);
    saveAnswer_ = QString::fromStdString(tmp_.file("t.xml").string());
    w->readingsActions().tableToFile();
    fw::test::MainWindowPeer::settle(*w);
    const std::string xml = test::readFileText(tmp_.file("t.xml"));
    // The XML carries each row's time in a DateTime element followed by a Temperature element.
    // row4 is now the first row, so its time must appear.
    EXPECT_NE(xml.find("<Reading><DateTime>" + row4 + "</DateTime><Temperature>"),
              std::string::npos);
    // The text export is in the audit trail.
    const auto trail = AuditTrailStore::inUse().entries(nullptr);
    ASSERT_FALSE(trail.empty());
    EXPECT_EQ(trail.back().action, "export");
    EXPECT_EQ(trail.back().file, evidence::absoluteName(tmp_.file("t.xml").string()));
    messages_.clear();
    // .xls maps to TableFileKind::Xls, whose text tableFileText refuses, as the last test shows.
    // No file is made, and one message mentions a later version.
    saveAnswer_ = QString::fromStdString(tmp_.file("t.xls").string());
    w->readingsActions().tableToFile();
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("t.xls")));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.contains("later version"));

    // The Export button exports to "Save to" and proposes the next name.
    set("Global", "NextFileNumber", "7");
    fw::test::ui(*w).fileLocation->setText(
        QString::fromStdString(tmp_.file("Results7.txt").string()));
    w->readingsActions().exportButton();
    fw::test::MainWindowPeer::settle(*w);
    EXPECT_TRUE(std::filesystem::exists(tmp_.file("Results7.txt")));
    EXPECT_EQ(fw::test::ui(*w).fileLocation->text(),
              QString::fromStdString(tmp_.file("Results8.txt").string()));
}

TEST_F(MainWindowTest, InstructionsPageFollowsTheReaderStatus) {
    set("FormControl", "ThePort", "0");
    auto w = window();
    EXPECT_EQ(fw::test::ui(*w).instructionPages->currentWidget(), fw::test::ui(*w).readerAbsent);
    w->readerBinding().selectInstructionsPage("USB Reader found.");
    EXPECT_EQ(fw::test::ui(*w).instructionPages->currentWidget(), fw::test::ui(*w).readerPresent);
    w->readerBinding().selectInstructionsPage("Reader not found.");
    EXPECT_EQ(fw::test::ui(*w).instructionPages->currentWidget(), fw::test::ui(*w).readerAbsent);
    // The waiting text selects the absent page, and the text is also shown on the status line with
    // its prefix.
    w->readerBinding().selectInstructionsPage("Waiting for thermochron (temperature logger)");
    EXPECT_EQ(fw::test::ui(*w).instructionPages->currentWidget(), fw::test::ui(*w).readerAbsent);
    EXPECT_EQ(fw::test::ui(*w).statusText->text(),
              "Status: Waiting for thermochron (temperature logger)");
    set("FormControl", "ThePort", "-1");
    w->readerBinding().selectInstructionsPage("Reader not found.");
    EXPECT_EQ(fw::test::ui(*w).instructionPages->currentWidget(), fw::test::ui(*w).readerPresent);
}

TEST_F(MainWindowTest, InsertOptionsExcludeEachOtherAndAreStored) {
    auto w = window();
    fw::test::ui(*w).autoDownload->setChecked(true);
    fw::test::ui(*w).autoExportToMultigraph->setChecked(true);
    // Checking AutoStart clears both AutoDownload and AutoExportToMultigraph. Checking
    // AutoStopLogging afterwards clears AutoStart.
    fw::test::ui(*w).autoStart->setChecked(true);
    EXPECT_FALSE(fw::test::ui(*w).autoDownload->isChecked());
    EXPECT_FALSE(fw::test::ui(*w).autoExportToMultigraph->isChecked());
    fw::test::ui(*w).autoStopLogging->setChecked(true);
    EXPECT_FALSE(fw::test::ui(*w).autoStart->isChecked());
    // Each change is written at once to the Global section as "1" or "0". The key is spelled
    // AutoexportToMultigraph, unlike the control's name.
    EXPECT_EQ(settings_->value("Global", "AutoStopLogging"), "1");
    EXPECT_EQ(settings_->value("Global", "AutoStart"), "0");
    EXPECT_EQ(settings_->value("Global", "AutoexportToMultigraph"), "0");
}

TEST_F(MainWindowTest, ExitAsksFirst) {
    auto w = window();
    w->show();
    bool closed = false;
    QObject::connect(w.get(), &MainWindow::closed, [&] { closed = true; });
    // The first trigger gets No to the warning, so the window stays open. The second trigger gets
    // Yes, and closed is emitted.
    answers_.push_back(QMessageBox::No);
    fw::test::ui(*w).doExit->trigger();
    EXPECT_FALSE(closed);
    EXPECT_EQ(messages_.back().text, "Are you sure you want to exit?");
    EXPECT_EQ(messages_.back().icon, QMessageBox::Warning);
    answers_.push_back(QMessageBox::Yes);
    fw::test::ui(*w).doExit->trigger();
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace fw::app

#include "thermochron/table_writers.h"

namespace fw {
namespace {

TEST(TableWriters, KindByTheNameAndEscapedText) {
    // The kind comes from the file's ending, whatever its case, and ".pdf" gives Unknown.
    EXPECT_EQ(tableFileKind("a.CSV"), TableFileKind::Csv);
    EXPECT_EQ(tableFileKind("a.xml"), TableFileKind::Xml);
    EXPECT_EQ(tableFileKind("a.html"), TableFileKind::Html);
    EXPECT_EQ(tableFileKind("a.txt"), TableFileKind::Txt);
    EXPECT_EQ(tableFileKind("a.xls"), TableFileKind::Xls);
    EXPECT_EQ(tableFileKind("a.doc"), TableFileKind::Doc);
    EXPECT_EQ(tableFileKind("a.pdf"), TableFileKind::Unknown);
    // Double quotes, angle brackets, the ampersand and the apostrophe become entities, and the
    // control byte 0x01 becomes a space.
    EXPECT_EQ(xmlEscape("Fridge \"A\" <3> & 'B'\x01"),
              "Fridge &quot;A&quot; &lt;3&gt; &amp; &#39;B&#39; ");
    std::string out;
    // Text for the Xls kind is refused even for an empty table, so the call returns false.
    EXPECT_FALSE(tableFileText(TableFileKind::Xls, ReadingsTable{}, "", out));
}

} // namespace
} // namespace fw
