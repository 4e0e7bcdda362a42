// Evidence in the window: a download saved from the window is sealed at once and verifies
// with frostwick-cli, its save is in the audit trail, and an opened file says what it is
// against its seal (an altered or unsealed file in red).
#include "app/main_window_peer.h"
#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "app/evidence_status.h"
#include "app/main_window.h"
#include "evidence/audit_trail.h"
#include "evidence/seal.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"
#include "support/results_file_builder.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

class MainEvidenceTest : public test::SimulatedReaderFixture {
protected:
    // The settings' results database (none here) is read from the user's settings file.
    MainEvidenceTest() { setenv("XDG_CONFIG_HOME", tmp_.file("config").c_str(), 1); }
    ~MainEvidenceTest() override { unsetenv("XDG_CONFIG_HOME"); }

    // frostwick-cli ARGS with this test's data folder: its exit status and output.
    std::pair<int, std::string> cli(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p.start(FW_CLI_PATH, args);
        p.waitForFinished(60000);
        return {p.exitCode(), p.readAllStandardOutput().toStdString()};
    }

    static QLabel* sealLine(MainWindow& w) { return w.findChild<QLabel*>("SealStatus"); }

    std::vector<evidence::AuditEntry> trail() const {
        return evidence::AuditLog(dataHome_.file("frostwick/audit.log")).entries();
    }

    // A logger with a finished mission downloaded and saved by the window.
    QString downloaded(MainWindow& w) {
        sim::SimLogger* logger = net_->addLogger(sim::Model::DS1922L);
        sim::MissionSetup m;
        m.start = int64_t(test::benchStart()) - 86400 * 2;
        m.rateSeconds = 600;
        m.running = false;
        m.samples = 50;
        for (int i = 0; i < 50; ++i)
            m.temperaturesC.push_back(3.0 + (i % 5) * 0.5);
        logger->recordMission(m, int64_t(test::benchStart()));
        registration_ = logger->registrationText();
        const QString saved = downloadFile();
        EXPECT_TRUE(time_->runUntil([&] { return QFileInfo::exists(saved); }, 120000));
        (void)w;
        return saved;
    }
    std::string registration_;
};

TEST_F(MainEvidenceTest, ADownloadSavedByTheWindowIsSealedAndInTheTrail) {
    auto w = window();
    const QString saved = downloaded(*w);
    const std::string file = saved.toStdString();

    const auto seal = evidence::readSeal(file);
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->registration, registration_);
    EXPECT_EQ(seal->port, "sim");
    EXPECT_EQ(seal->adapter, "simulated network");
    EXPECT_TRUE(sealLine(*w)->text().startsWith("Original as downloaded on "))
        << sealLine(*w)->text().toStdString();

    const auto [status, out] = cli({"verify", saved, "--json"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"status\":\"original\""), std::string::npos) << out;

    // The download (with its seal) and then the save, in a chain that holds.
    const auto entries = trail();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2].action, "download");
    EXPECT_EQ(entries.back().action, "save");
    EXPECT_EQ(entries.back().sha256, seal->sha256);
    EXPECT_EQ(entries.back().registration, registration_);
    EXPECT_FALSE(evidence::findChainBreak(entries));
}

// What an opened file is against its seal, shown in the window: the original, the same file
// with one byte changed, and a file that never had a seal.
TEST_F(MainEvidenceTest, AnOpenedFileShowsItsSealStatus) {
    auto w = window();
    const QString saved = downloaded(*w);
    net_->setOnBus(registration_, false);
    ASSERT_TRUE(time_->runUntil([&] { return w->insertFlow().deviceMode == 0; }, 10000));

    w->reloadFile(saved);
    EXPECT_TRUE(sealLine(*w)->text().startsWith("Original as downloaded on "));
    EXPECT_FALSE(sealLine(*w)->styleSheet().contains("color"));

    // A report of it carries its hash and seal status, and printing it is in the trail.
    const auto seal = evidence::readSeal(saved.toStdString());
    ASSERT_TRUE(seal);
    const std::string footer = w->findChild<EvidenceStatus*>()->reportEvidence(saved);
    EXPECT_EQ(footer.rfind("SHA-256 " + seal->sha256 + "\nOriginal as downloaded on ", 0), 0u)
        << footer;
    EXPECT_NE(footer.find("Times on the logger's clock"), std::string::npos);
    test::MainWindowPeer::reportFolder(*w) = QString::fromStdString(
        (std::filesystem::path(FW_SOURCE_DIR) / "data" / "reports").string());
    w->menuBar()->findChild<QMenu*>("Print1")->actions()[2]->trigger();
    EXPECT_EQ(reportsShown_, 1);
    ASSERT_FALSE(trail().empty());
    EXPECT_EQ(trail().back().action, "print");
    EXPECT_NE(trail().back().details.find(seal->sha256), std::string::npos);

    {
        std::fstream f(saved.toStdString(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(200);
        const char c = static_cast<char>(f.get());
        f.seekp(200);
        f.put(static_cast<char>(c ^ 0x01));
    }
    w->reloadFile(saved);
    EXPECT_EQ(sealLine(*w)->text(), "Altered since it was downloaded");
    EXPECT_TRUE(sealLine(*w)->styleSheet().contains("color"));
    EXPECT_EQ(cli({"verify", saved}).first, 1);

    auto b = test::ResultsFileBuilder::forModel(model::DS1921G);
    w->reloadFile(QString::fromStdString(b.writeIn(tmp_, "unsealed.sav").string()));
    EXPECT_EQ(sealLine(*w)->text(), "No seal: origin unknown");
    EXPECT_TRUE(sealLine(*w)->styleSheet().contains("color"));
}

} // namespace
} // namespace fw::app
