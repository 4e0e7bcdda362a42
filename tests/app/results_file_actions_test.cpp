// The results files' actions without a window: a host that records what it is asked, a
// reader engine on the simulated network, real results files. The file is written before any
// later step runs, the message waits for the last of them, and a drop on the window's widget
// reloads through the event filter.
#include "app/evidence_status.h"
#include "app/results_file_actions.h"
#include "desk/insert_flow.h"
#include "desk/results_session.h"
#include "emulators/reader_test_rig.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"
#include "support/results_file_builder.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace fw;
using namespace fw::app;

namespace {

// Stands in for the window. It records reloads, afterSave calls and messages, answers every
// question with `answer`, and names the next results file from `nextName`.
struct RecordingHost : FilesHost {
    struct Message {
        QMessageBox::Icon icon;
        QString text;
    };
    std::vector<Message> messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::vector<QString> reloaded, after;
    bool quiet = false;
    // Records whether the saved file already existed on disk when afterSave was called.
    bool fileWhenAfterSave = false;
    // An empty name acts as a cancelled file dialog.
    QString nextName;
    // Must be set before the actions ask for it, because filesEvidence dereferences it.
    EvidenceStatus* evidence = nullptr;

    IniFile* filesSettings() const override { return nullptr; }
    WindowOptions filesOptions() const override {
        WindowOptions options; // the Thermochron reader, save messages shown
        options.autoSave = 0;
        return options;
    }
    QString filesFolder() const override { return {}; }
    QMessageBox::StandardButton askFiles(QMessageBox::Icon icon, const QString& text,
                                         QMessageBox::StandardButtons) override {
        messages.push_back({icon, text});
        return answer;
    }
    void filesStatus(const QString&) override {}
    // Returns false and never runs or keeps the step it is given.
    bool filesLaterIfBusy(std::function<void()>) override { return false; }
    EvidenceStatus& filesEvidence() override { return *evidence; }
    void readEscortFile(const QString&) override {}
    void anchorTimes(const QString&) override {}
    void showReloaded(const QString& fileName) override { reloaded.push_back(fileName); }
    void enableSave(bool, bool) override {}
    bool textExportChosen() const override { return false; }
    // Reports failure at once, so an export never leaves a step waiting.
    void exportReadings(const QString&, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void autoExportSpreadsheet(const QString&, bool) override {}
    QString newResultsFileName(bool, bool) override { return nextName; }
    void resultsFilesChanged(const QString&) override {}
    bool unattended() const override { return quiet; }
    void onlineFileSaved() override {}
    // Calls `done` before returning, so whatever follows afterSave, the message included, happens
    // within the same save call.
    void afterSave(const QString& fileName, std::function<void()> done) override {
        fileWhenAfterSave = QFileInfo::exists(fileName);
        after.push_back(fileName);
        done();
    }
    void quitSoon() override {}
};

struct ResultsFileActionsTest : ::testing::Test, test::ReaderRig {
    // Members are built in declaration order, so the application exists before `window`, a
    // QWidget, is constructed.
    QApplication& app_ = test::qtApp(); // before the window below, even when run alone
    test::TempDir tmp_;
    test::TempDir dataHome_; // the audit trail a save records in
    // The session uses the rig's engine images, and the insert flow uses the engine, this session
    // and the rig's `*time`.
    desk::ResultsSession session{engine.images};
    desk::InsertFlow insert{engine, session, *time};
    QWidget window;
    RecordingHost host;
    std::unique_ptr<ResultsFileActions> files;

    void SetUp() override {
        // Points the audit trail at a temporary folder, overwriting any value already set, before
        // any save records in it.
        setenv("XDG_DATA_HOME", dataHome_.path().c_str(), 1);
        // Parented to `window`, which deletes it along with itself.
        host.evidence = new EvidenceStatus(
            &session, [] { return std::string("sim"); }, &window);
        files = std::make_unique<ResultsFileActions>(&window, host, engine, session, insert,
                                                     ResultsFileActions::OpenDialog{});
    }
    void TearDown() override {
        // The actions are destroyed before the environment variable is removed.
        files.reset();
        unsetenv("XDG_DATA_HOME");
    }
    QString path(const char* name) const {
        return QString::fromStdString(tmp_.file(name).string());
    }
};

TEST_F(ResultsFileActionsTest, SavedFirstThenTheLaterStepsThenTheMessage) {
    test::ds1923Mission(20).writeIn(tmp_, "in.sav");
    // Loading a file reports it to the host and marks the session as saved.
    files->reloadFile(path("in.sav"));
    ASSERT_EQ(host.reloaded, std::vector<QString>{path("in.sav")});
    EXPECT_TRUE(session.hasSaved);

    // Messages from loading are dropped, so only the save's message is counted.
    host.messages.clear();
    host.nextName = path("out.sav");
    files->save(false);
    EXPECT_TRUE(host.fileWhenAfterSave) << "the file is written before the database and mail";
    ASSERT_EQ(host.after, std::vector<QString>{path("out.sav")});
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(host.messages[0].text, "Results saved in file:\n" + path("out.sav"));

    // Unattended: saved and passed on all the same, without the message.
    host.messages.clear();
    // Makes the host report itself unattended.
    host.quiet = true;
    host.nextName = path("quiet.sav");
    files->save(false);
    EXPECT_TRUE(QFileInfo::exists(path("quiet.sav")));
    EXPECT_EQ(host.after.size(), 2u);
    EXPECT_TRUE(host.messages.empty());

    // No name (cancelled): nothing saved, nothing passed on.
    host.nextName.clear();
    // With no name returned, afterSave stays at its two earlier calls.
    files->save(true);
    EXPECT_EQ(host.after.size(), 2u);
}

TEST_F(ResultsFileActionsTest, ADropOnTheWindowReloadsItsResultsFile) {
    test::ds1923Mission(15).writeIn(tmp_, "dropped.sav");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path("dropped.sav"))});

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Events are created accepted; ignoring first makes isAccepted show what the window's filter
    // decided.
    enter.ignore();
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "files are taken";
    QMimeData text;
    text.setText("words");
    QDragEnterEvent words(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    words.ignore();
    QApplication::sendEvent(&window, &words);
    EXPECT_FALSE(words.isAccepted()) << "a drag without files is refused";

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // Nothing was loaded before in this test, so the drop's file is the only reload.
    EXPECT_EQ(host.reloaded, std::vector<QString>{path("dropped.sav")});
}

} // namespace
