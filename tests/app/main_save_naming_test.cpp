// Names of saved results in the main window: the naming pattern of the options built from the
// logger's description, the sequence number, the "File name" input box, "Confirm before save"
// with the save dialog, and the data folder made at start-up or refused.
#include "app/main_window_peer.h"
#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "app/file_list_widget.h"
#include "app/main_window.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "main_window_fixture.h"
#include "support/results_file_builder.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QStandardPaths>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace fw::app {
namespace {

namespace fs = std::filesystem;
using test::ResultsFileBuilder;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    void set(const char* name, const QByteArray& value) {
        saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->wasSet ? qputenv(it->name, it->value) : qunsetenv(it->name);
    }

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

struct Prompt {
    QString title, prompt, defaultText;
};
struct SaveDialog {
    QString startName, filter;
};

class MainSaveNamingTest : public test::MainWindowFixture {
protected:
    // The window makes the data folder at start.
    MainSaveNamingTest() : MainWindowFixture(false) {}
    void SetUp() override {
        set("ThePort", "-1");
        set("OptAutoSave", "1");
    }
    void set(const char* key, const std::string& value) {
        settings_->setValue("FormControl", key, value);
    }
    QString q(const fs::path& p) const { return QString::fromStdString(p.string()); }

    std::unique_ptr<MainWindow> window() {
        MainWindowEnvironment env = environment();
        env.dialogs.text = [this](const QString& title, const QString& prompt,
                                  const QString& defaultText) {
            prompts_.push_back({title, prompt, defaultText});
            return textAnswer_;
        };
        env.dialogs.saveFile = [this](const QString& startName, const QString& filter) {
            dialogs_.push_back({startName, filter});
            QString answer;
            if (!saveAnswers_.empty()) {
                answer = saveAnswers_.front();
                saveAnswers_.pop_front();
            }
            return answer;
        };
        return std::make_unique<MainWindow>("Frostwick", env);
    }
    // Reloads a file whose description is `description` (the file lies outside the data
    // folder), then lets the save check save it as after a download.
    void reloadAndAutoSave(MainWindow& w, std::string_view description) {
        w.files().reloadFile(q(test::withDescription(description).writeIn(tmp_, "in.sav")));
        w.session().hasSaved = false;
        w.files().checkSave();
    }
    std::vector<std::string> savedNames() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(saves(), ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string nextNumber() const {
        return settings_->value("Global", "NextDBNumber").value_or("(absent)");
    }

    std::vector<Prompt> prompts_;
    std::optional<QString> textAnswer_;
    std::vector<SaveDialog> dialogs_;
    std::deque<QString> saveAnswers_;
};

TEST_F(MainSaveNamingTest, SaveNamesTheFileByThePatternOfTheOptions) {
    struct Case {
        int format;
        const char* description;
        std::optional<QString> request; // the input box's answer; nullopt: cancelled
        const char* name;               // the one file written into the data folder
        const char* next;               // NextDBNumber afterwards
        bool asked;                     // the input box was shown
    };
    const Case cases[] = {
        {0, "Fridge 3", {}, "0001 Fridge_3.sav", "2", false},
        {2, "Fridge 3", {}, "0001.sav", "2", false},
        {5, "Van:7 <rear>", {}, "Van_7__rear_ 0001.sav", "2", false},
        {1, "Fridge 3", QString("Batch 7/A"), "0001 Batch_7_A.sav", "2", true},
        // A cancelled input box keeps its default, the description.
        {9, "Fridge 3", std::nullopt, "Fridge_3.sav", "1", true},
        {11, "Cold room", QString("Lot 4"), "Lot_4 Cold_room.sav", "1", true},
        // Descriptions and answers are untrusted: whatever they hold, the file stays one plain
        // name inside the data folder.
        {6, "../../etc/passwd", {}, ".._.._etc_passwd.sav", "1", false},
        {6, "..", {}, "Unknown.sav", "1", false},
        {9, "Fridge 3", QString("../../outside"), ".._.._outside.sav", "1", true},
        {99, "Fridge 3", {}, "0001 Fridge_3.sav", "2", false},
    };
    set("ChkConfirmLocation", "0");
    auto w = window();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + c.description);
        fs::remove_all(saves());
        fs::create_directories(saves());
        settings_->setValue("Global", "NextDBNumber", "1");
        set("FileFormat", std::to_string(c.format));
        prompts_.clear();
        textAnswer_ = c.request;

        reloadAndAutoSave(*w, c.description);

        EXPECT_EQ(savedNames(), std::vector<std::string>{c.name});
        EXPECT_EQ(nextNumber(), c.next);
        ASSERT_EQ(prompts_.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(prompts_[0].title, "File name");
            EXPECT_EQ(prompts_[0].prompt, "Please enter the required filename");
            EXPECT_EQ(prompts_[0].defaultText.toStdString(), c.description);
        }
        EXPECT_TRUE(dialogs_.empty());
        EXPECT_TRUE(errors().isEmpty()) << errors().join("|").toStdString();
        // Nothing was written outside the data folder (in.sav is the file reloaded).
        EXPECT_EQ(tmp_.entries(), (std::vector<std::string>{"frostwick.ini", "in.sav", "saves"}));
    }
    // The saved file is the mission on screen.
    EXPECT_EQ(fs::file_size(saves() / "0001 Fridge_3.sav"), 19728u);
}

TEST_F(MainSaveNamingTest, ConfirmBeforeSaveShowsTheSaveDialogWhichKeepsItsFolder) {
    fs::create_directories(tmp_.file("elsewhere"));
    auto w = window();

    // "Confirm before save" is ticked by default: the automatic save asks, and cancelling it
    // writes nothing.
    reloadAndAutoSave(*w, "Fridge 3");
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].startName, q(saves() / "0001 Fridge_3.sav"));
    EXPECT_EQ(dialogs_[0].filter, "Saved files (*.sav)");
    EXPECT_TRUE(savedNames().empty());
    EXPECT_TRUE(w->session().hasSaved);
    EXPECT_EQ(nextNumber(), "(absent)") << "a cancelled save uses up no number";

    // "Save as..." writes where the dialog says, and the next dialog opens in that folder.
    saveAnswers_ = {q(tmp_.file("elsewhere/mine.sav"))};
    fw::test::ui(*w).saveAs1->trigger();
    EXPECT_EQ(dialogs_.at(1).startName, q(saves() / "0001 Fridge_3.sav"));
    EXPECT_EQ(fs::file_size(tmp_.file("elsewhere/mine.sav")), 19728u);
    EXPECT_EQ(nextNumber(), "2");
    fw::test::ui(*w).saveAs1->trigger();
    EXPECT_EQ(dialogs_.at(2).startName, q(tmp_.file("elsewhere") / "0002 Fridge_3.sav"));

    // Unticked, Save writes straight away, with the number the cancelled dialog proposed;
    // "Save as..." still asks.
    set("ChkConfirmLocation", "0");
    fw::test::ui(*w).doSave->setEnabled(true);
    fw::test::ui(*w).doSave->trigger();
    EXPECT_EQ(dialogs_.size(), 3u);
    EXPECT_EQ(savedNames(), std::vector<std::string>{"0002 Fridge_3.sav"});
    EXPECT_EQ(nextNumber(), "3");
    fw::test::ui(*w).saveAs1->trigger();
    EXPECT_EQ(dialogs_.size(), 4u);
    EXPECT_EQ(savedNames().size(), 1u);
    EXPECT_TRUE(errors().isEmpty()) << errors().join("|").toStdString();
}

// The two options beside "On download": a download's save without the save dialog, and the
// "Results saved" message; each combination, with "Confirm before save" ticked.
TEST_F(MainSaveNamingTest, DownloadSaveWithoutTheDialogAndWithoutTheSavedMessage) {
    struct Case {
        bool withoutDialog;
        bool message;
    };
    auto w = window();
    for (const Case c :
         {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.withoutDialog ? "no dialog" : "dialog") +
                     (c.message ? ", message" : ", no message"));
        fs::remove_all(saves());
        fs::create_directories(saves());
        settings_->setValue("Global", "NextDBNumber", "1");
        set("ChkSaveWithoutDialog", c.withoutDialog ? "1" : "0");
        set("ChkShowSavedMessage", c.message ? "1" : "0");
        const QString file = q(saves() / "0001 Fridge_3.sav");
        dialogs_.clear();
        saveAnswers_ = {file}; // the dialog, when shown, takes the name proposed
        messages_.clear();

        reloadAndAutoSave(*w, "Fridge 3");

        EXPECT_EQ(dialogs_.size(), c.withoutDialog ? 0u : 1u);
        EXPECT_EQ(savedNames(), std::vector<std::string>{"0001 Fridge_3.sav"});
        EXPECT_EQ(nextNumber(), "2");
        EXPECT_EQ(texts().contains("Results saved in file:\n" + file), c.message)
            << texts().join("|").toStdString();
        EXPECT_TRUE(errors().isEmpty()) << errors().join("|").toStdString();
        // Either way the status line and the file list say where the file went.
        EXPECT_EQ(fw::test::ui(*w).statusText->text(), "Status: Results saved in file: " + file);
        ASSERT_NE(w->fileList(), nullptr);
        EXPECT_EQ(w->fileList()->selectedFileName(), file);
    }
    // Save itself keeps "Confirm before save": the dialog is shown.
    set("ChkSaveWithoutDialog", "1");
    dialogs_.clear();
    fw::test::ui(*w).doSave->setEnabled(true);
    fw::test::ui(*w).doSave->trigger();
    EXPECT_EQ(dialogs_.size(), 1u);
}

TEST_F(MainSaveNamingTest, DataFolderIsMadeAtStartOrRefused) {
    // A missing folder is made, all levels of it.
    set("Location", tmp_.file("a/b/c").string());
    window();
    EXPECT_TRUE(fs::is_directory(tmp_.file("a/b/c")));
    EXPECT_TRUE(errors().isEmpty());

    // "[MyDocuments]" stands for the user's documents folder.
    {
        ScopedEnv env;
        env.set("HOME", q(tmp_.file("home")).toLocal8Bit());
        env.set("XDG_CONFIG_HOME", q(tmp_.file("home/config")).toLocal8Bit());
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        ASSERT_TRUE(docs.startsWith(q(tmp_.file("home")))) << docs.toStdString();
        set("Location", "[MyDocuments]Frostwick");
        window();
        EXPECT_TRUE(fs::is_directory(fs::path(docs.toStdString()) / "Frostwick"));
    }

    // A folder that cannot be made (a file stands in its path) is reported at start, and a
    // save then reports it again and writes nothing, without taking a number.
    test::writeFileText(tmp_.file("blocker"), "not a folder");
    const fs::path refused = tmp_.file("blocker/saves");
    set("Location", refused.string());
    set("ChkConfirmLocation", "0");
    auto w = window();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0], "Unable to create the folder " + q(refused));
    messages_.clear();
    reloadAndAutoSave(*w, "Fridge 3");
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith("Failed to write to file. \nEnsure that the file name"));
    EXPECT_TRUE(errors()[0].endsWith(" Directory not found"));
    EXPECT_EQ(nextNumber(), "(absent)");
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_EQ(tmp_.entries(),
              (std::vector<std::string>{"a", "blocker", "frostwick.ini", "home", "in.sav"}));
}

// When the named file cannot be written the results go to "<next number>.sav" in the current
// folder, numbered on from the names already issued.
TEST_F(MainSaveNamingTest, UnwritableNameFallsBackToTheNextNumber) {
    fs::create_directories(saves() / "0001 Fridge_3.sav"); // a folder where the file would go
    fs::create_directories(tmp_.file("cwd"));
    test::ScopedCurrentPath cwd(tmp_.file("cwd"));
    set("ChkConfirmLocation", "0");
    auto w = window();
    reloadAndAutoSave(*w, "Fridge 3");
    EXPECT_EQ(fs::file_size(tmp_.file("cwd/0002.sav")), 19728u);
    EXPECT_EQ(nextNumber(), "3");
}

// A live download goes through the same naming: the description read from the logger's
// memory names the file the automatic save writes, and Save afterwards takes the next number.
TEST_F(MainSaveNamingTest, DownloadedLoggerIsSavedUnderItsDescription) {
    auto net = std::make_shared<sim::SimNetwork>(test::benchStart());
    auto time = std::make_shared<VirtualTimers>();
    time->onTimePassed = [net](uint64_t ms) { net->advance(double(ms) / 1000.0); };
    set("ThePort", "0");
    set("ChkConfirmLocation", "0");
    settings_->setValue("Global", "AutoDownload", "1");

    MainWindowEnvironment env = environment();
    env.startReader = true;
    env.network = net;
    env.timers = time;
    MainWindow w("Frostwick", env);
    w.reader().events.busTimeSource = [net] { return net->busTimeMicros(); };
    w.readerBinding().connectReader();

    sim::SimLogger* logger = net->addLogger(sim::Model::DS1922L);
    sim::MissionSetup m;
    m.start = int64_t(test::benchStart()) - 86400;
    m.rateSeconds = 600;
    m.running = false;
    m.samples = 40;
    m.temperaturesC.assign(40, 4.0);
    logger->recordMission(m, int64_t(test::benchStart()));
    logger->writeDescription("Walk-in #2");

    const fs::path first = saves() / "0001 Walk-in__2.sav";
    ASSERT_TRUE(time->runUntil([&] { return fs::exists(first); }, 120000)) << [&] {
        std::string names;
        for (const auto& n : savedNames())
            names += n + "|";
        return names;
    }();
    EXPECT_EQ(fs::file_size(first), 9016u);
    EXPECT_EQ(nextNumber(), "2");
    ASSERT_TRUE(fw::test::ui(w).doSave->isEnabled());
    fw::test::ui(w).doSave->trigger();
    // The download is sealed; saved again it is a copy, not the original.
    EXPECT_EQ(savedNames(),
              (std::vector<std::string>{"0001 Walk-in__2.sav", "0001 Walk-in__2.sav.seal",
                                        "0002 Walk-in__2.sav"}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join("|").toStdString();
}

} // namespace
} // namespace fw::app
