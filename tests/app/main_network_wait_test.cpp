// The main window while a database server and a mail server take the connection and never
// answer: its event loop keeps serving a 10 ms timer (no gap over 100 ms but for the machine's
// own stalls) while each waits out its time-out, the status line then says what happened, the
// results file is saved first, and closing the window stops a send under way.
#include "app/main_window_peer.h"

#include "app/main_window.h"
#include "event_loop_watch.h"
#include "main_window_fixture.h"
#include "support/silent_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>

namespace fw::app {
namespace {

namespace fs = std::filesystem;
using test::ui;

constexpr int TickMs = 10;
// However the machine behaves, the window never stops for long (a window that waited on the
// servers would stop for their whole time-outs, seconds).
constexpr auto StallCap = std::chrono::milliseconds(500);

class MainNetworkWaitTest : public test::MainWindowFixture {
protected:
    void set(const char* key, const std::string& value) {
        settings_->setValue("FormControl", key, value);
    }
    QString status(MainWindow& w) const { return ui(w).statusText->text(); }
    // No reader; every download saved at once, into the results database at `server`, whose
    // open gives up after 2 s.
    void saveIntoDatabaseAt(const test::SilentServer& server) {
        set("ThePort", "-1");
        set("OptAutoSave", "1");
        set("ChkConfirmLocation", "0");
        set("UseDatabase", "1");
        set("DatabaseName",
            "postgresql://frostwick@127.0.0.1:" + std::to_string(server.port()) + "/results");
        set("DatabaseConnectTimeout", "2");
    }
    std::size_t savedFiles() const {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(saves()))
            n += e.path().extension() == ".sav";
        return n;
    }
    // Reloads a results file and saves it, from the window's event loop.
    void saveFromTheLoop(MainWindow& w) {
        QTimer::singleShot(0, &w, [this, &w] {
            w.files().reloadFile(QString::fromStdString(
                test::withDescription("Fridge 3").writeIn(tmp_, "in.sav").string()));
            w.session().hasSaved = false;
            w.files().checkSave();
        });
    }
};

TEST_F(MainNetworkWaitTest, SilentServersNeverStopTheWindow) {
    // Timing: run alone (the ctest entry app_event_loop_during_network_waits sets this).
    if (!qEnvironmentVariableIsSet("FW_RUN_ALONE"))
        GTEST_SKIP() << "runs alone as app_event_loop_during_network_waits";
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) GTEST_SKIP() << "no PostgreSQL driver";
    test::SilentServer databaseServer;
    test::SilentServer mailServer;
    saveIntoDatabaseAt(databaseServer);
    set("AutoEmail", "qa@example.org");
    set("SmtpServer", "smtp://127.0.0.1:" + std::to_string(mailServer.port()));
    set("SmtpFrom", "frost@example.org");
    set("SmtpTimeout", "2");

    auto w = std::make_unique<MainWindow>("Frostwick", environment());
    w->show();
    ui(*w).useOutlook->setChecked(true); // through the mail server
    test::EventLoopWatch watch(TickMs);

    // The database opens once the window is up, while the window goes on.
    ASSERT_TRUE(watch.serve([&] { return status(*w).contains("cannot be reached"); }, 30000))
        << status(*w).toStdString();
    EXPECT_TRUE(status(*w).startsWith(
        "Status: The results database cannot be reached; working on without it: "))
        << status(*w).toStdString();
    EXPECT_TRUE(texts().isEmpty()) << texts().join("\n").toStdString();
    EXPECT_FALSE(test::MainWindowPeer::databaseOpen(*w));

    // A save: the file first, then the mail that waits for the server's greeting.
    saveFromTheLoop(*w);
    ASSERT_TRUE(watch.serve([&] { return savedFiles() == 1; }, 30000));
    EXPECT_TRUE(texts().isEmpty()) << texts().join("\n").toStdString(); // the mail still waits
    ASSERT_TRUE(watch.serve([&] { return status(*w).contains("send"); }, 30000))
        << status(*w).toStdString();
    EXPECT_TRUE(status(*w).startsWith("Status: Error trying to send message. The mail server "
                                      "could not be reached"))
        << status(*w).toStdString();
    ASSERT_TRUE(watch.serve([&] { return texts().size() >= 2; }, 30000));
    EXPECT_TRUE(texts()[0].startsWith("Error trying to send message.\nThe mail server could "
                                      "not be reached"))
        << texts().join("\n").toStdString();
    EXPECT_TRUE(texts()[1].startsWith("Results saved in file:")) << texts()[1].toStdString();

    std::cout << "[ figures  ] database and mail servers that never answer: " << watch.figures()
              << std::endl;
    EXPECT_EQ(watch.lateTicks(), 0) << watch.figures();
    EXPECT_LE(watch.longestGap(), StallCap) << watch.figures();
    EXPECT_GT(watch.ticks(), 200) << watch.figures(); // some 4 s of waits were served

    // Closed while a send waits on a server that would take a minute: the window goes at once,
    // the results file already saved.
    set("SmtpTimeout", "60");
    test::SilentServer quietServer;
    set("SmtpServer", "smtp://127.0.0.1:" + std::to_string(quietServer.port()));
    messages_.clear();
    saveFromTheLoop(*w);
    ASSERT_TRUE(watch.serve([&] { return quietServer.clientWaiting(0); }, 30000));
    EXPECT_EQ(savedFiles(), 2u);
    QElapsedTimer closing;
    closing.start();
    w.reset();
    const auto closedMs = closing.elapsed();
    std::cout << "[ figures  ] window closed during a send in " << closedMs << " ms" << std::endl;
    EXPECT_LT(closedMs, 10000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(texts().isEmpty()) << texts().join("\n").toStdString(); // nothing after it went
}

// Closed while a save's database record waits behind an open the server never answers: the
// window stays, says why on its status line and after a moment in a small progress window,
// serves its loop, and goes once the open gave up; the results file is saved, and a box that
// names it says its record is not in the database, read before the window goes.
TEST_F(MainNetworkWaitTest, ClosedWhileTheDatabaseOpensWaitsForTheRecord) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) GTEST_SKIP() << "no PostgreSQL driver";
    test::SilentServer databaseServer;
    saveIntoDatabaseAt(databaseServer);
    MainWindowEnvironment env = environment();
    // The box is a real one, in a loop of its own, read for 300 ms.
    bool shownWithTheWindow = false;
    bool windowStayedForIt = false;
    std::unique_ptr<MainWindow> w;
    env.dialogs.message = [&, record = env.dialogs.message](QMessageBox::Icon icon,
                                                            const QString& text,
                                                            QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, "Frostwick", text, QMessageBox::Ok, w.get());
        QTimer::singleShot(300, &box, &QMessageBox::accept);
        QTimer::singleShot(0, &box, [&] { shownWithTheWindow = w->isVisible(); });
        box.exec();
        windowStayedForIt = w->isVisible();
        return record(icon, text, buttons);
    };
    w = std::make_unique<MainWindow>("Frostwick", env);
    w->show();
    test::EventLoopWatch watch(TickMs);
    ASSERT_TRUE(watch.serve([&] { return databaseServer.clientWaiting(0); }, 30000));
    saveFromTheLoop(*w);
    ASSERT_TRUE(watch.serve([&] { return savedFiles() == 1; }, 30000));
    QElapsedTimer closing;
    closing.start();
    EXPECT_FALSE(w->close());
    EXPECT_EQ(status(*w).toStdString(),
              "Status: Writing the files and database records asked for before closing...");
    const auto progress = [&] { return w->findChild<QProgressDialog*>("ClosingProgress"); };
    ASSERT_TRUE(watch.serve([&] { return progress() && progress()->isVisible(); }, 30000));
    ASSERT_TRUE(watch.serve([&] { return !w->isVisible(); }, 30000));
    std::cout << "[ figures  ] window closed once the database gave up, after " << closing.elapsed()
              << " ms; " << watch.figures() << std::endl;
    EXPECT_LE(watch.longestGap(), StallCap) << watch.figures();
    EXPECT_TRUE(status(*w).startsWith(
        "Status: The results database cannot be reached; working on without it: "))
        << status(*w).toStdString();
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_EQ(savedFiles(), 1u);
    ASSERT_EQ(texts().size(), 1) << texts().join("\n").toStdString();
    EXPECT_TRUE(texts()[0].startsWith(
        "The results file was saved, but the database could not be written: "))
        << texts()[0].toStdString();
    for (const auto& e : fs::directory_iterator(saves())) {
        if (e.path().extension() != ".sav") continue;
        EXPECT_TRUE(texts()[0].endsWith(QString::fromStdString(e.path().filename().string())))
            << texts()[0].toStdString();
    }
    EXPECT_TRUE(shownWithTheWindow);
    EXPECT_TRUE(windowStayedForIt);
}

} // namespace
} // namespace fw::app
