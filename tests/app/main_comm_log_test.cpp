// Help > "Save communication log...": after a download on the simulated network the file
// chosen in the save dialog holds the newest whole lines of the log (the wire trace, the status
// lines, the ports opened) under a line naming the program; a cancelled dialog writes nothing
// and a file that cannot be written is told.
#include "app/main_window_peer.h"
#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "app/main_window.h"
#include "core/log.h"
#include "core/log_sinks.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace fw::app {
namespace {

constexpr size_t RingBytes = 16 * 1024; // a download logs far more than this

class MainCommLogTest : public test::SimulatedReaderFixture {
protected:
    MainCommLogTest() { log::setLevel(log::Level::Trace); }

    std::unique_ptr<MainWindow> window() {
        MainWindowEnvironment env = simulatedEnvironment();
        env.communicationLog = ring_;
        env.dialogs.saveFile = [this](const QString& start, const QString& filter) {
            asked_ << start + "|" + filter;
            return answer_;
        };
        auto w = std::make_unique<MainWindow>("Frostwick", env);
        w->reader().events.busTimeSource = [n = net_] { return n->busTimeMicros(); };
        w->readerBinding().connectReader();
        time_->advance(200);
        return w;
    }
    // Puts a stopped DS1921G with 200 readings on the reader and waits for its results file.
    void download() {
        sim::SimLogger* logger = net_->addLogger(sim::Model::DS1921G);
        sim::MissionSetup m;
        m.start = int64_t(test::benchStart()) - 86400 * 10;
        m.rateSeconds = 600;
        m.running = false;
        m.samples = 200;
        m.temperaturesC.assign(200, 4.5);
        logger->recordMission(m, int64_t(test::benchStart()));
        ASSERT_TRUE(time_->runUntil([&] { return QFileInfo::exists(downloadFile()); }, 120000));
    }

    std::shared_ptr<log::RingSink> ring_ = std::make_shared<log::RingSink>(RingBytes);
    log::ScopedSink scope_{ring_};
    QStringList asked_;
    QString answer_;
};

TEST_F(MainCommLogTest, HelpMenuSavesTheNewestLinesOfTheLogToTheChosenFile) {
    auto w = window();
    // Reachable from the keyboard: Alt+H, then S (no other Help entry uses S).
    EXPECT_TRUE(w->menuBar()->actions().contains(fw::test::ui(*w).help1->menuAction()));
    EXPECT_TRUE(fw::test::ui(*w).help1->actions().contains(fw::test::ui(*w).saveCommLog1));
    EXPECT_EQ(fw::test::ui(*w).saveCommLog1->text(), "&Save communication log...");
    for (QAction* a : fw::test::ui(*w).help1->actions()) {
        if (a != fw::test::ui(*w).saveCommLog1) {
            EXPECT_FALSE(a->text().startsWith("&S")) << a->text().toStdString();
        }
    }

    download();
    const QString path = QString::fromStdString(tmp_.file("comms.txt").string());
    answer_ = path;
    fw::test::ui(*w).saveCommLog1->trigger();
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_TRUE(asked_[0].endsWith("/communication-log.txt|Text files (*.txt)"))
        << asked_[0].toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().join("|").toStdString();
    EXPECT_EQ(fw::test::ui(*w).statusText->text(), "Status: Communication log saved in " + path);

    const std::string text = test::readFileText(tmp_.file("comms.txt"));
    std::istringstream lines(text);
    std::string header;
    std::getline(lines, header);
    EXPECT_TRUE(header.starts_with("Frostwick 9.15 communication log, saved ")) << header;
    EXPECT_LE(text.size() - header.size() - 1, RingBytes);
    EXPECT_GT(text.size() - header.size() - 1, RingBytes - 200); // one line short at most
    const std::regex line(R"( *[0-9]+\.[0-9]{3} ms  (wire|reader|onewire|cli|sim|app) +\S.*)");
    int count = 0, blocks = 0;
    for (std::string l; std::getline(lines, l); ++count) {
        EXPECT_TRUE(std::regex_match(l, line)) << l; // whole lines only
        blocks += l.find("wire     recv block ") != std::string::npos;
    }
    EXPECT_GT(count, 100);
    EXPECT_GT(blocks, 10); // the end of the download's page reads
    EXPECT_TRUE(text.ends_with("\n"));
}

TEST_F(MainCommLogTest, CancelledDialogWritesNothingAndAFailedWriteIsTold) {
    auto w = window();
    answer_.clear();
    fw::test::ui(*w).saveCommLog1->trigger();
    EXPECT_EQ(asked_.size(), 1);
    EXPECT_TRUE(messages_.empty());

    const QString blocked =
        QString::fromStdString((tmp_.file("no-such-folder") / "c.txt").string());
    answer_ = blocked;
    fw::test::ui(*w).saveCommLog1->trigger();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith("Failed to write to file. " + blocked + "\n"))
        << errors()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(blocked));
}

} // namespace
} // namespace fw::app
