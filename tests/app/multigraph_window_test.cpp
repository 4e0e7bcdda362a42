// The multigraph window: copies from the Log tab's graph (asked before a title comes twice,
// humidity on the right axis, the next copy to the next series), clearing, results files
// read straight in, the export with its row limit, the automatic copy after a download, and
// screenshots of three downloads overlaid.

#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "app/log_graph_panel.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"
#include "multigraph_window_peer.h"
#include "screenshots.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <deque>
#include <fstream>
#include <iterator>

namespace fw::app {
namespace {

using test::ResultsFileBuilder;

double at(int y, int mo, int d, int h, int mi) {
    return *encodeDateTime(CivilDateTime{y, mo, d, h, mi, 0, 0});
}

// A DS1921G mission (count c is c / 2 - 40 °C) every `minutes`, described as `description`,
// readings following `shape` from `base`.
ResultsFileBuilder mission(const char* description, int minutes, int samples, int base,
                           int startMinute = 0) {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    b.serial({0x56, 0x34, 0x12, static_cast<uint8_t>(base), 0x00, 0x00});
    auto& s = b.state();
    s.missionCount = s.lastMissionCount = samples;
    s.deviceCount = 1000;
    s.sampleRate = static_cast<uint8_t>(minutes);
    s.missionStartDate = at(2024, 3, 12, 10, startMinute);
    s.currentDate = at(2024, 3, 14, 8, 0);
    std::vector<uint8_t> log(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        log[std::size_t(i)] = static_cast<uint8_t>(base + (i % 24 < 12 ? i % 12 : 12 - i % 12));
    b.log(log);
    b.userPage(0, description);
    return b;
}

class MultigraphTest : public test::MainWindowFixture {
protected:
    void SetUp() override { settings_->setValue("FormControl", "ThePort", "-1"); }

    // Messages are recorded; queued answers first, then Ok.
    MainWindowEnvironment environment() {
        MainWindowEnvironment env = MainWindowFixture::environment();
        env.dialogs.message =
            [this, record = env.dialogs.message](QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons) {
                record(icon, text, buttons);
                if (answers_.empty()) return QMessageBox::Ok;
                const auto a = answers_.front();
                answers_.pop_front();
                return a;
            };
        env.dialogs.saveFile = [this](const QString&, const QString&) { return saveAnswer_; };
        return env;
    }
    std::unique_ptr<MainWindow> window() {
        auto w = std::make_unique<MainWindow>("Frostwick", environment());
        messages_.clear();
        return w;
    }
    QString write(const ResultsFileBuilder& b, const char* name) {
        return QString::fromStdString(b.writeIn(tmp_, name).string());
    }
    static QSpinBox* spin(MainWindow& w, const char* name) {
        return test::ui(w).logGraph->findChild<QSpinBox*>(name);
    }
    static void copy(MainWindow& w) {
        test::ui(w).logGraph->findChild<QPushButton*>("BtnCopyToMultigraph")->click();
    }
    static void save(QWidget& w, const QString& name) {
        const QString file = test::screenshotFolder() + "/" + name;
        EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
    }

    std::deque<QMessageBox::StandardButton> answers_;
    QString saveAnswer_;
};

TEST_F(MultigraphTest, CopyFromTheLogGraphAsksBeforeATitleComesTwice) {
    auto w = window();
    MultigraphWindow& m = *test::ui(*w).multigraph;
    EXPECT_TRUE(m.isHidden());
    w->files().reloadFile(write(mission("Fridge 3", 10, 30, 80), "a.sav"));
    copy(*w);
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.series(1).title, "Fridge 3");
    EXPECT_EQ(m.series(1).x.size(), 30u);
    EXPECT_EQ(m.series(1).colours.size(), 30u);
    EXPECT_FALSE(m.series(1).rightAxis);
    EXPECT_EQ(spin(*w, "AddSeries")->value(), 2);
    EXPECT_EQ(m.range().interval, 10);
    EXPECT_EQ(m.range().unit, IntervalUnit::Minutes);
    EXPECT_DOUBLE_EQ(m.range().from, at(2024, 3, 12, 10, 0));

    // The same download again: declined, nothing changes.
    answers_.push_back(QMessageBox::No);
    copy(*w);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back().text, "This series name already exists on the multigraph. Do you "
                                     "want to add it again?");
    EXPECT_TRUE(m.series(2).empty());
    EXPECT_EQ(spin(*w, "AddSeries")->value(), 2);
    answers_.push_back(QMessageBox::Yes);
    copy(*w);
    EXPECT_EQ(m.series(2).x.size(), 30u);
    EXPECT_EQ(spin(*w, "AddSeries")->value(), 3);

    // A 5-minute download next lowers the interval; its humidity-less series 2 is empty.
    w->files().reloadFile(write(mission("Fridge 4", 5, 30, 90), "b.sav"));
    copy(*w);
    EXPECT_EQ(m.range().interval, 5);
    EXPECT_EQ(m.series(3).title, "Fridge 4");
    // The export now: the 10-minute series has an empty cell at every other 5-minute row.
    const auto out = m.resampled();
    ASSERT_TRUE(out.table) << out.message;
    ASSERT_GE(out.table->rows(), 4u);
    EXPECT_NE(out.table->value(0, 0), NoReading);
    EXPECT_EQ(out.table->value(1, 0), NoReading);
    EXPECT_NE(out.table->value(1, 2), NoReading);

    // Humidity goes on the right axis (its minute spacing sets 60 "Sec"); 7 copies nothing.
    w->files().reloadFile(write(test::ds1923Mission(30), "h.sav"));
    spin(*w, "FromSeries")->setValue(2);
    copy(*w);
    EXPECT_TRUE(m.series(4).rightAxis);
    EXPECT_EQ(m.range().interval, 60);
    EXPECT_EQ(m.range().unit, IntervalUnit::Seconds);
    EXPECT_EQ(m.series(4).x.size(), 30u);
    EXPECT_TRUE(test::ui(m).logChart->rightAxisInUse());
    EXPECT_TRUE(test::ui(m).logChart->yAxis2->visible());
    spin(*w, "FromSeries")->setValue(7);
    copy(*w);
    EXPECT_TRUE(m.series(5).empty());
    EXPECT_EQ(spin(*w, "AddSeries")->value(), 5);

    // Clear empties the series the window's spin names; the list hides its line.
    test::ui(m).addSeries->setValue(2);
    m.findChild<QPushButton*>("BtnClear")->click();
    EXPECT_TRUE(m.series(2).empty());
    EXPECT_TRUE(test::ui(m).chartListBox1->item(1)->isHidden());
    EXPECT_FALSE(test::ui(m).chartListBox1->item(0)->isHidden());
    // With the humidity series cleared the right axis goes too.
    test::ui(m).addSeries->setValue(4);
    m.findChild<QPushButton*>("BtnClear")->click();
    EXPECT_FALSE(test::ui(m).logChart->yAxis2->visible());
    // Hiding a series in the list keeps its points.
    test::ui(m).chartListBox1->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(m.series(1).visible);
    EXPECT_EQ(m.series(1).x.size(), 30u);
}

TEST_F(MultigraphTest, SeriesAreNamedAfterTheirLoggerAndTheExportOfferedFitsTheRange) {
    auto w = window();
    MultigraphWindow& m = *test::ui(*w).multigraph;
    // A logger without a description: its registration number; its humidity says so (and so
    // is no second copy of the same title to ask about).
    w->files().reloadFile(write(test::ds1923Mission(30), "h.sav"));
    const std::string registration = w->reader().thermochronId();
    ASSERT_FALSE(registration.empty());
    copy(*w);
    EXPECT_EQ(m.series(1).title, registration);
    spin(*w, "FromSeries")->setValue(2);
    copy(*w);
    EXPECT_EQ(m.series(2).title, registration + " (humidity)");
    EXPECT_TRUE(messages_.empty()) << messages_.front().text.toStdString();

    // A fortnight every 10 minutes, then a download every minute: a 1-minute grid over the
    // fortnight needs 20,160 rows, so the interval offered is 2 minutes and the export is
    // written.
    MultigraphSeries fortnight, minutes;
    fortnight.title = "Cold room";
    for (int i = 0; i <= 14 * 144; ++i) {
        fortnight.x.push_back(at(2026, 11, 29, 0, 0) + i / 144.0);
        fortnight.y.push_back(4);
    }
    minutes.title = "Van 7";
    for (int i = 0; i < 2000; ++i) {
        minutes.x.push_back(at(2026, 12, 11, 0, 0) + i / 1440.0);
        minutes.y.push_back(5);
    }
    ASSERT_TRUE(m.copySeries(fortnight, 1, "Date/time", TimeFormat::Absolute));
    EXPECT_EQ(m.range().interval, 10);
    ASSERT_TRUE(m.copySeries(minutes, 2, "Date/time", TimeFormat::Absolute));
    EXPECT_EQ(m.range().interval, 2);
    EXPECT_EQ(m.range().unit, IntervalUnit::Minutes);
    saveAnswer_ = QString::fromStdString(tmp_.file("fortnight.csv").string());
    messages_.clear();
    test::MultigraphWindowPeer::exportTable(m);
    EXPECT_TRUE(messages_.empty()) << messages_.front().text.toStdString();
    EXPECT_TRUE(std::filesystem::exists(tmp_.file("fortnight.csv")));
}

TEST_F(MultigraphTest, ResultsFilesGoToFreeSeriesAndExport) {
    auto w = window();
    MultigraphWindow& m = *test::ui(*w).multigraph;
    // Read on the window's file thread, added in the order chosen; the missing file between
    // them is said and the next one still added.
    const QStringList files = {write(mission("Cold room", 10, 40, 80), "a.sav"),
                               tmp_.file("missing.sav").c_str(),
                               write(mission("Freezer", 10, 40, 40, 5), "b.sav")};
    int added = -1;
    m.addResultsFiles(files, [&added](int n) { added = n; });
    EXPECT_TRUE(m.series(1).empty()) << "added when read";
    EXPECT_EQ(m.pending(), 3);
    EXPECT_TRUE(test::ui(m).fileProgress->isVisibleTo(&m));
    test::MultigraphWindowPeer::settle(m);
    EXPECT_EQ(added, 2);
    EXPECT_FALSE(test::ui(m).fileProgress->isVisibleTo(&m));
    EXPECT_EQ(m.series(1).title, "Cold room");
    EXPECT_EQ(m.series(2).title, "Freezer");
    ASSERT_EQ(messages_.size(), 1u); // the missing file
    EXPECT_TRUE(messages_.back().text.startsWith(files[1])) << messages_.back().text.toStdString();

    saveAnswer_ = QString::fromStdString(tmp_.file("compare.csv").string());
    test::MultigraphWindowPeer::exportTable(m);
    std::ifstream in(tmp_.file("compare.csv"), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text.substr(0, text.find('\r')), "Date/Time,Cold room,Freezer");
    EXPECT_NE(text.find("12/Mar/2024 10:00:00,0,\r\n"), std::string::npos) << text;

    // One second over both days: more rows than the table holds, said, nothing written.
    test::ui(m).intervalUom->setCurrentIndex(0);
    test::ui(m).interval->setValue(1);
    saveAnswer_ = QString::fromStdString(tmp_.file("long.xlsx").string());
    messages_.clear();
    test::MultigraphWindowPeer::exportTable(m);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_.back().text.contains("19999 rows"));
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("long.xlsx")));

    // Every series in use: the next files are refused with one message.
    for (int n = 3; n <= MultigraphWindow::SeriesCount; ++n) {
        answers_.push_back(QMessageBox::Yes); // the same title again
        ASSERT_TRUE(m.copySeries(m.series(1), n, "Date/time", TimeFormat::Absolute));
    }
    messages_.clear();
    EXPECT_EQ(test::MultigraphWindowPeer::addResultsFiles(m, {files[0], files[2]}), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_.back().text, "Every series of the multigraph is in use; clear one first.");
}

TEST_F(MultigraphTest, ClosingTheWindowWhileFilesAreReadStopsTheReading) {
    QStringList files;
    for (int i = 0; i < 12; ++i)
        files << write(test::ds1923Mission(4096), QString("f%1.sav").arg(i).toUtf8().constData());
    answers_.assign(12, QMessageBox::Yes); // the same title again: added

    // Closed once the first is added: what was added stays, no more is added, and `done`
    // says how many.
    auto w = window();
    MultigraphWindow& m = *test::ui(*w).multigraph;
    m.show();
    int added = -1;
    m.addResultsFiles(files, [&added](int n) { added = n; });
    QElapsedTimer wait;
    wait.start();
    while (m.series(1).empty() && wait.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    m.close();
    EXPECT_EQ(m.pending(), 0);
    const int kept = added;
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, 12);
    wait.restart();
    while (wait.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    int shown = 0;
    for (int n = 1; n <= MultigraphWindow::SeriesCount; ++n)
        shown += m.series(n).empty() ? 0 : 1;
    EXPECT_EQ(shown, kept);
    EXPECT_EQ(added, kept);
    EXPECT_FALSE(test::ui(m).fileProgress->isVisibleTo(&m));
    // The next files are read as ever.
    EXPECT_EQ(test::MultigraphWindowPeer::addResultsFiles(m, {files[0]}), 1);

    // The whole program closed while they are read: the window goes, nothing is added after.
    added = -1;
    test::ui(*w).multigraph->addResultsFiles(files, [&added](int n) { added = n; });
    w.reset();
    QApplication::processEvents();
    EXPECT_EQ(added, -1);
}

TEST_F(MultigraphTest, TimeAnalysisNamesEachSeriesOverTheRange) {
    auto w = window();
    MultigraphWindow& m = *test::ui(*w).multigraph;
    test::MultigraphWindowPeer::addResultsFiles(m,
                                                {write(mission("Cold room", 10, 40, 80), "a.sav"),
                                                 write(mission("Freezer", 10, 40, 40), "b.sav")});
    messages_.clear();
    test::MultigraphWindowPeer::showTimeAnalysis(m);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_.back().text.startsWith("Cold room\r\n"));
    EXPECT_TRUE(messages_.back().text.contains("Freezer\r\n"));
    // Each series' own run of the time analysis, in plain text.
    EXPECT_EQ(messages_.back().text.count("Report starts: "), 2)
        << messages_.back().text.toStdString();
    EXPECT_FALSE(messages_.back().text.contains("<b>"));
}

TEST_F(MultigraphTest, CursorReadsTheAxes) {
    auto w = window();
    MultigraphWindow& m = *test::ui(*w).multigraph;
    test::MultigraphWindowPeer::addResultsFiles(m,
                                                {write(mission("Cold room", 10, 40, 80), "a.sav")});
    test::MultigraphWindowPeer::cursorMoved(m, at(2024, 3, 12, 11, 30), 4.25, 0);
    EXPECT_EQ(test::ui(m).xValueText->text(), "X: 12/03/2024 11:30:00");
    EXPECT_EQ(test::ui(m).yValueText->text(), "Y: 4.25");
}

TEST_F(MultigraphTest, ThreeDownloadsScreenshot) {
    auto w = window();
    MultigraphWindow& m = *test::ui(*w).multigraph;
    test::MultigraphWindowPeer::addResultsFiles(
        m, {write(mission("Vaccine fridge A", 10, 200, 84), "a.sav"),
            write(mission("Vaccine fridge B", 10, 180, 88, 30), "b.sav"),
            write(mission("Dairy cold room", 15, 120, 92, 20), "c.sav")});
    m.resize(1100, 640);
    m.show();
    QApplication::processEvents();
    save(m, "multigraph_three_downloads.png");
    {
        test::DarkPalette dark;
        QApplication::processEvents();
        save(m, "multigraph_three_downloads_dark.png");
    }
    test::ui(m).show3D->setChecked(true);
    QApplication::processEvents();
    save(m, "multigraph_three_downloads_3d.png");
    // The export page, with the cursor read out.
    m.findChild<QTabWidget*>()->setCurrentIndex(1);
    test::MultigraphWindowPeer::cursorMoved(m, at(2024, 3, 12, 18, 0), 6.5, 0);
    QApplication::processEvents();
    save(m, "multigraph_export_page.png");
}

class MultigraphDownloadTest : public test::SimulatedReaderFixture {};

TEST_F(MultigraphDownloadTest, TickedBoxCopiesEachDownload) {
    settings_->setValue("Global", "AutoexportToMultigraph", "1");
    auto w = window();
    MultigraphWindow& m = *test::ui(*w).multigraph;
    sim::SimLogger* logger = net_->addLogger(sim::Model::DS1921G);
    sim::MissionSetup setup;
    setup.start = int64_t(test::benchStart()) - 86400 * 3;
    setup.rateSeconds = 600;
    setup.running = false;
    setup.samples = 50;
    for (int i = 0; i < 50; ++i)
        setup.temperaturesC.push_back(3.0 + (i % 5));
    logger->recordMission(setup, int64_t(test::benchStart()));
    ASSERT_TRUE(time_->runUntil([&] { return QFileInfo::exists(downloadFile()); }, 120000));
    QApplication::processEvents();
    EXPECT_EQ(m.series(1).x.size(), 50u);
    EXPECT_TRUE(m.isVisible());
}

} // namespace
} // namespace fw::app
