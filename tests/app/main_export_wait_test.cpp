// The main window while a large record is exported and its printed report laid out: both run
// on the report thread, so its event loop keeps serving a 10 ms timer (no gap over 100 ms but
// for the machine's own stalls) while the report takes far longer than that; the same while a
// long analysis report is laid out and many large results files are read into the multigraph
// (on its file thread). The text file holds the same bytes as the export made in one go, and a
// failed export leaves the saved results file as it was.
#include "app/main_window_peer.h"

#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/multigraph_window.h"
#include "app/readings_table_actions.h"
#include "app/readings_table_model.h"
#include "event_loop_watch.h"
#include "main_window_fixture.h"
#include "multigraph_window_peer.h"
#include "report/report_document.h"
#include "support/temp_dir.h"
#include "thermochron/text_export.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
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
// However the machine behaves, the window never stops for long (laying the report out on the
// window's thread stops it for the whole layout, seconds).
constexpr auto StallCap = std::chrono::milliseconds(500);
// The largest DS1923 record: 4096 readings of temperature and humidity.
constexpr int LargeRecord = 4096;
// An analysis report of many result lines (a long record's analysis).
constexpr int AnalysisLines = 12000;

class MainExportWaitTest : public test::MainWindowFixture {
protected:
    std::unique_ptr<MainWindow> window() {
        settings_->setValue("FormControl", "ThePort", "-1");
        MainWindowEnvironment env = environment();
        env.showReport = [this](chart::ReportDocument& report) {
            ++reportsShown_;
            pages_ = report.pageCount();
        };
        auto w = std::make_unique<MainWindow>("Frostwick", std::move(env));
        test::MainWindowPeer::reportFolder(*w) =
            QString::fromStdString((fs::path(FW_SOURCE_DIR) / "data" / "reports").string());
        return w;
    }
    QString file(const char* name) const {
        return QString::fromStdString(tmp_.file(name).string());
    }
    QString status(MainWindow& w) const { return ui(w).statusText->text(); }
    int pages_ = 0;
};

TEST_F(MainExportWaitTest, LargeExportsAndReportLayoutNeverStopTheWindow) {
    // Timing: run alone (the ctest entry app_event_loop_during_exports sets this).
    if (!qEnvironmentVariableIsSet("FW_RUN_ALONE"))
        GTEST_SKIP() << "runs alone as app_event_loop_during_exports";
    auto w = window();
    w->show();
    w->files().reloadFile(
        QString::fromStdString(test::ds1923Mission(LargeRecord).writeIn(tmp_, "big.sav").string()));
    test::MainWindowPeer::settle(*w);
    ASSERT_EQ(w->readingsModel().table().rowCount(), LargeRecord);
    QAction* printAll = w->menuBar()->findChild<QMenu*>("Print1")->actions()[2];

    test::EventLoopWatch watch(TickMs);
    QElapsedTimer layout;
    qint64 layoutMs = -1;
    bool textWaitedItsTurn = false;
    watch.onTick = [&] {
        if (layoutMs < 0 && reportsShown_ == 1) layoutMs = layout.elapsed();
    };
    // "Print All" (details, graph and every reading), then the text export and a CSV table
    // file, all asked at once from the window's loop.
    QTimer::singleShot(0, w.get(), [&] {
        layout.start();
        printAll->trigger();
        w->readingsActions().exportToFile(file("big.txt"));
        // Queued behind the report on the report thread: not written yet when the call returns.
        textWaitedItsTurn = !fs::exists(tmp_.file("big.txt"));
    });
    ASSERT_TRUE(watch.serve(
        [&] {
            return reportsShown_ == 1 && test::MainWindowPeer::outputsPending(*w) == 0 &&
                   fs::exists(tmp_.file("big.txt"));
        },
        120000));
    QCoreApplication::processEvents();
    std::cout << "[ figures  ] report of " << LargeRecord << " readings (" << pages_
              << " pages) ready after " << layoutMs << " ms; " << watch.figures() << std::endl;
    EXPECT_TRUE(textWaitedItsTurn);
    EXPECT_GT(pages_, 20);
    // The layout took longer than the longest gap allowed: on the window's thread it would
    // have shown as one.
    EXPECT_GT(layoutMs, test::MaxGap.count());
    EXPECT_EQ(watch.lateTicks(), 0) << watch.figures();
    EXPECT_LE(watch.longestGap(), StallCap) << watch.figures();
    EXPECT_EQ(status(*w), "Status: The report is ready.");
    EXPECT_TRUE(texts().isEmpty()) << texts().join("\n").toStdString();

    // The same bytes as the export made in one go.
    EXPECT_EQ(test::readFileText(tmp_.file("big.txt")),
              exportText(w->readingsModel().table(), nullptr));

    // The copy to the multigraph (as after a save when asked for): the record's series copied
    // and drawn by the multigraph's chart, a widget, on the window's thread.
    answer_ = QMessageBox::Yes; // the second time: the same series again
    for (const char* which : {"first (the multigraph shown)", "second"}) {
        QElapsedTimer copying;
        copying.start();
        ASSERT_TRUE(ui(*w).logGraph->copyToMultigraph());
        QCoreApplication::processEvents(); // drawn
        std::cout << "[ figures  ] " << LargeRecord << " readings copied to the multigraph, "
                  << which << ", in " << copying.elapsed() << " ms" << std::endl;
    }

    // Closed while another report is laid out: the window goes once the layout under way is
    // done, and nothing is shown after it went.
    printAll->trigger();
    QElapsedTimer closing;
    closing.start();
    w.reset();
    const auto closedMs = closing.elapsed();
    std::cout << "[ figures  ] window closed during a report layout in " << closedMs << " ms"
              << std::endl;
    EXPECT_LT(closedMs, 10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(reportsShown_, 1);
}

TEST_F(MainExportWaitTest, AnalysisReportAndManyResultsFilesNeverStopTheWindow) {
    if (!qEnvironmentVariableIsSet("FW_RUN_ALONE"))
        GTEST_SKIP() << "runs alone as app_event_loop_during_exports";
    auto w = window();
    w->show();

    // An analysis report of many result lines, laid out on the report thread.
    QString comments;
    for (int i = 0; i < AnalysisLines; ++i)
        comments += QString("Stage %1 reached temperature: 13/03/2024 00:%2:00\r")
                        .arg(i % 9 + 1)
                        .arg(i % 60, 2, 10, QChar('0'));
    test::EventLoopWatch watch(TickMs);
    QElapsedTimer layout;
    qint64 layoutMs = -1;
    watch.onTick = [&] {
        if (layoutMs < 0 && reportsShown_ == 1) layoutMs = layout.elapsed();
    };
    QTimer::singleShot(0, w.get(), [&] {
        layout.start();
        w->showAnalysisReport("Oven 2", comments);
        EXPECT_EQ(status(*w), "Status: Preparing the report...");
    });
    ASSERT_TRUE(watch.serve([&] { return reportsShown_ == 1; }, 120000));
    std::cout << "[ figures  ] analysis report of " << AnalysisLines << " lines (" << pages_
              << " pages) ready after " << layoutMs << " ms; " << watch.figures() << std::endl;
    EXPECT_GT(pages_, 20);
    EXPECT_GT(layoutMs, test::MaxGap.count());
    EXPECT_EQ(watch.lateTicks(), 0) << watch.figures();
    EXPECT_LE(watch.longestGap(), StallCap) << watch.figures();
    EXPECT_EQ(status(*w), "Status: The report is ready.");

    // 40 results files of 4,096 readings each added to the multigraph ("Add results
    // files..."): read and decoded on its file thread, each added in its turn, until its
    // 13 series are in use.
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files << QString::fromStdString(test::ds1923Mission(LargeRecord)
                                            .writeIn(tmp_, "copy" + std::to_string(i) + ".sav")
                                            .string());
    MultigraphWindow& m = *ui(*w).multigraph;
    m.show();
    answer_ = QMessageBox::Yes; // the same title again: added
    messages_.clear();
    watch.restart();
    QElapsedTimer adding;
    qint64 addingMs = -1;
    int added = -1;
    int progressSeen = 0;
    watch.onTick = [&] { progressSeen = std::max(progressSeen, ui(m).fileProgress->value()); };
    QTimer::singleShot(0, &m, [&] {
        adding.start();
        m.addResultsFiles(files, [&](int n) {
            added = n;
            addingMs = adding.elapsed();
        });
    });
    ASSERT_TRUE(watch.serve([&] { return added >= 0; }, 120000));
    std::cout << "[ figures  ] " << files.size() << " results files of " << LargeRecord
              << " readings, " << added << " added to the multigraph in " << addingMs << " ms; "
              << watch.figures() << std::endl;
    EXPECT_EQ(added, MultigraphWindow::SeriesCount);
    EXPECT_EQ(m.series(MultigraphWindow::SeriesCount).x.size(), std::size_t(LargeRecord));
    EXPECT_GT(progressSeen, 0);
    EXPECT_FALSE(ui(m).fileProgress->isVisible());
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_EQ(texts().back(), "Every series of the multigraph is in use; clear one first.");
    EXPECT_GT(addingMs, test::MaxGap.count());
    // Each series is drawn on the window thread (it is a widget): under the sanitizers that
    // alone can take 100 ms.
    if (test::PaceChecked) {
        EXPECT_EQ(watch.lateTicks(), 0) << watch.figures();
    }
    EXPECT_LE(watch.longestGap(), StallCap) << watch.figures();
}

// Closed at once after a save whose text export and workbook wait behind a long report layout:
// the layout (for the screen only) stops, the files asked for are written while the window
// says so and keeps serving its loop, and then the window goes by itself.
TEST_F(MainExportWaitTest, ClosingWritesTheFilesAskedForAndDropsTheReport) {
    auto w = window();
    w->show();
    const fs::path in = test::ds1923Mission(LargeRecord).writeIn(tmp_, "in.sav");
    w->files().reloadFile(QString::fromStdString(in.string()));
    test::MainWindowPeer::settle(*w);
    ui(*w).autoexportTxtChk->setChecked(true);
    ui(*w).autoexportExcelChk->setChecked(true);
    const fs::path saved = saves() / "copy.sav";
    const std::string expected = exportText(w->readingsModel().table(), nullptr);
    messages_.clear();

    QAction* printAll = w->menuBar()->findChild<QMenu*>("Print1")->actions()[2];
    printAll->trigger(); // laid out on the report thread: seconds for this record
    w->files().saveFile(QString::fromStdString(saved.string()));
    ASSERT_FALSE(fs::exists(saves() / "copy.txt")) << "not queued behind the report";
    ASSERT_EQ(texts(),
              QStringList{"Results saved in file:\n" + QString::fromStdString(saved.string())});
    messages_.clear();
    QElapsedTimer closing;
    closing.start();
    EXPECT_FALSE(w->close()); // held until the files are written
    const auto heldMs = closing.elapsed();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(status(*w).toStdString(),
              "Status: Writing the files and database records asked for before closing...");

    test::EventLoopWatch watch(TickMs);
    ASSERT_TRUE(watch.serve([&] { return !w->isVisible(); }, 120000)) << "the window stayed";
    const auto closedMs = closing.elapsed();
    std::cout << "[ figures  ] close held " << heldMs << " ms; window gone after " << closedMs
              << " ms, the text export and workbook of " << LargeRecord
              << " readings written meanwhile; " << watch.figures() << std::endl;
    EXPECT_LE(watch.longestGap(), StallCap) << watch.figures();
    w.reset();
    QCoreApplication::processEvents();

    EXPECT_EQ(test::readFileBytes(saved), test::readFileBytes(in));
    ASSERT_TRUE(fs::exists(saves() / "copy.txt"));
    EXPECT_EQ(test::readFileText(saves() / "copy.txt"), expected);
    EXPECT_TRUE(fs::exists(saves() / "copy.xlsx"));
    EXPECT_EQ(reportsShown_, 0); // the report laid out for the screen was dropped
    // Nothing said over the closing window (no report warning).
    EXPECT_TRUE(texts().isEmpty()) << texts().join("\n").toStdString();
}

// Cancel beside the status text while a long report is prepared: the report stops and is never
// shown, the status line says so, and the text export asked after it is still written; the
// download's Cancel stays hidden, and a report asked afterwards is shown as always.
TEST_F(MainExportWaitTest, CancelDropsTheReportAndWritesTheExportAskedAfterIt) {
    auto w = window();
    w->show();
    w->files().reloadFile(
        QString::fromStdString(test::ds1923Mission(LargeRecord).writeIn(tmp_, "big.sav").string()));
    test::MainWindowPeer::settle(*w);
    const std::string expected = exportText(w->readingsModel().table(), nullptr);
    QPushButton* cancel = ui(*w).reportCancel;
    EXPECT_FALSE(cancel->isVisible());
    messages_.clear();

    QMenu* print = w->menuBar()->findChild<QMenu*>("Print1");
    print->actions()[2]->trigger(); // every reading: seconds for this record
    EXPECT_EQ(status(*w), "Status: Preparing the report...");
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_FALSE(ui(*w).downloadCancel->isVisible());
    w->readingsActions().exportToFile(file("big.txt"));
    ASSERT_FALSE(fs::exists(tmp_.file("big.txt"))) << "not queued behind the report";
    // Pressed a moment later, while the layout (far longer for this record) is under way.
    test::EventLoopWatch watch(TickMs);
    QElapsedTimer underWay;
    underWay.start();
    watch.serve([&] { return underWay.elapsed() >= 50; }, 1000);
    QElapsedTimer cancelling;
    cancelling.start();
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(status(*w), "Status: The report was cancelled.");
    EXPECT_FALSE(cancel->isVisible());

    ASSERT_TRUE(watch.serve([&] { return test::MainWindowPeer::outputsPending(*w) == 0; }, 120000));
    std::cout << "[ figures  ] report thread idle " << cancelling.elapsed()
              << " ms after Cancel, the text export of " << LargeRecord
              << " readings written meanwhile" << std::endl;
    QCoreApplication::processEvents(); // any answer still on its way
    EXPECT_EQ(reportsShown_, 0);
    EXPECT_TRUE(texts().isEmpty()) << texts().join("\n").toStdString(); // no warning
    ASSERT_TRUE(fs::exists(tmp_.file("big.txt")));
    EXPECT_EQ(test::readFileText(tmp_.file("big.txt")), expected);
    EXPECT_EQ(status(*w), "Status: The report was cancelled.");

    // The next report is prepared and shown as always.
    print->actions()[0]->trigger(); // details and graph
    EXPECT_TRUE(cancel->isVisible());
    test::MainWindowPeer::settle(*w);
    EXPECT_EQ(reportsShown_, 1);
    EXPECT_EQ(status(*w), "Status: The report is ready.");
    EXPECT_FALSE(cancel->isVisible());
}

TEST_F(MainExportWaitTest, AFailedExportLeavesTheSavedResultsFile) {
    auto w = window();
    w->files().reloadFile(
        QString::fromStdString(test::ds1923Mission(40).writeIn(tmp_, "in.sav").string()));
    ui(*w).autoexportTxtChk->setChecked(true);
    // The text export's name is taken by a folder: it cannot be written.
    fs::create_directories(saves() / "copy.txt" / "inner");
    messages_.clear();
    w->files().saveFile(QString::fromStdString((saves() / "copy.sav").string()));
    test::MainWindowPeer::settle(*w);
    EXPECT_EQ(test::readFileBytes(saves() / "copy.sav"), test::readFileBytes(tmp_.file("in.sav")));
    ASSERT_EQ(errors().size(), 1) << texts().join("\n").toStdString();
    EXPECT_TRUE(errors()[0].startsWith("Failed to write to file.")) << errors()[0].toStdString();
    EXPECT_TRUE(texts().contains("Results saved in file:\n" +
                                 QString::fromStdString((saves() / "copy.sav").string())))
        << texts().join("\n").toStdString();
    EXPECT_TRUE(fs::exists(saves() / "copy.txt" / "inner"));

    // A report that cannot be made says so on the status line and in a warning.
    test::MainWindowPeer::reportFolder(*w) = QString::fromStdString(tmp_.path().string());
    messages_.clear();
    w->menuBar()->findChild<QMenu*>("Print1")->actions()[0]->trigger();
    EXPECT_EQ(status(*w), "Status: Preparing the report...");
    test::MainWindowPeer::settle(*w);
    EXPECT_EQ(reportsShown_, 0);
    EXPECT_EQ(status(*w), "Status: The report could not be made.");
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].startsWith("Report file not found: ")) << texts()[0].toStdString();
}

} // namespace
} // namespace fw::app
