// Evidence in the window: a download saved from the window is sealed at once and verifies
// with frostwick-cli, its save is in the audit trail, and an opened file says what it is
// against its seal (an altered or unsealed file in red).
#include "app/main_window_peer.h"
#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "app/audit_trail_window.h"
#include "app/evidence_status.h"
#include "app/main_window.h"
#include "app/sign_dialog.h"
#include "evidence/audit_trail.h"
#include "evidence/file_evidence.h"
#include "evidence/seal.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"
#include "screenshots.h"
#include "store/audit_trail_store.h"
#include "support/results_file_builder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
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
    // In a window as narrow as a 1920x1080 screen at 200 %, the status text is whole; the seal
    // line gives way, its whole text in its tooltip.
    w->show();
    w->resize(960, 500);
    QApplication::processEvents();
    const auto* statusLine = w->findChild<QLabel*>("StatusBar1");
    EXPECT_TRUE(statusLine->text().contains("Results saved in file:"))
        << statusLine->text().toStdString();
    EXPECT_GE(statusLine->width(), statusLine->fontMetrics().horizontalAdvance(statusLine->text()))
        << statusLine->text().toStdString();
    EXPECT_EQ(sealLine(*w)->toolTip(), sealLine(*w)->text());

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

    w->files().reloadFile(saved);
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
    test::MainWindowPeer::settle(*w); // laid out on the report thread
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
    w->files().reloadFile(saved);
    EXPECT_EQ(sealLine(*w)->text(), "Altered since it was downloaded");
    EXPECT_TRUE(sealLine(*w)->styleSheet().contains("color"));
    EXPECT_EQ(cli({"verify", saved}).first, 1);

    auto b = test::ResultsFileBuilder::forModel(model::DS1921G);
    w->files().reloadFile(QString::fromStdString(b.writeIn(tmp_, "unsealed.sav").string()));
    EXPECT_EQ(sealLine(*w)->text(), "No seal: origin unknown");
    EXPECT_TRUE(sealLine(*w)->styleSheet().contains("color"));
}

// "Sign..." signs through the same call as frostwick-cli sign: a wrong passphrase or a revoked
// signer is said in the dialog with every field kept; a good one is kept with the seal, in the
// trail, and verify lists it valid.
TEST_F(MainEvidenceTest, SignFromTheWindowIsWhatVerifyLists) {
    auto w = window();
    const QString saved = downloaded(*w);
    setenv("FROSTWICK_SIGN_PASSPHRASE", "correct horse", 1);
    ASSERT_EQ(cli({"signer", "add", "Ann Smith"}).first, 0);
    ASSERT_EQ(cli({"signer", "add", "Bob Jones"}).first, 0);
    ASSERT_EQ(cli({"signer", "revoke", "Bob Jones"}).first, 0);
    unsetenv("FROSTWICK_SIGN_PASSPHRASE");

    auto* action = w->findChild<QAction*>("DoSign");
    ASSERT_TRUE(action);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    auto* dialog = w->findChild<SignDialog*>();
    ASSERT_TRUE(dialog);
    auto* signer = dialog->findChild<QComboBox*>("SignSigner");
    auto* meaning = dialog->findChild<QComboBox*>("SignMeaning");
    auto* reason = dialog->findChild<QLineEdit*>("SignReason");
    auto* passphrase = dialog->findChild<QLineEdit*>("SignPassphrase");
    ASSERT_EQ(signer->count(), 2);
    EXPECT_EQ(passphrase->echoMode(), QLineEdit::Password);
    meaning->setCurrentIndex(meaning->findData("approved"));
    reason->setText("batch released");

    struct Refusal {
        const char* signer;
        const char* passphrase;
        const char* said;
    } refusals[] = {{"Ann Smith", "wrong horse", "wrong passphrase"},
                    {"Bob Jones", "correct horse", "was revoked"}};
    for (const Refusal& r : refusals) {
        signer->setCurrentIndex(signer->findData(r.signer));
        passphrase->setText(r.passphrase);
        EXPECT_FALSE(dialog->sign());
        EXPECT_TRUE(dialog->problem().contains(r.said)) << dialog->problem().toStdString();
        EXPECT_EQ(reason->text(), "batch released");
        EXPECT_EQ(meaning->currentData().toString(), "approved");
        EXPECT_TRUE(evidence::readSeal(saved.toStdString())->signatures.empty());
    }
    const auto before = trail().size();

    signer->setCurrentIndex(signer->findData("Ann Smith"));
    passphrase->setText("correct horse");
    dialog->grab().save(test::screenshotFolder() + "/sign_dialog.png");
    EXPECT_TRUE(dialog->sign());
    EXPECT_TRUE(dialog->problem().isEmpty());

    const auto [status, out] = cli({"verify", saved, "--json"});
    EXPECT_EQ(status, 0) << out;
    const QJsonArray signatures =
        QJsonDocument::fromJson(QByteArray::fromStdString(out)).object()["signatures"].toArray();
    ASSERT_EQ(signatures.size(), 1) << out;
    const QJsonObject s = signatures[0].toObject();
    EXPECT_EQ(s["signer"].toString(), "Ann Smith");
    EXPECT_EQ(s["meaning"].toString(), "approved");
    EXPECT_EQ(s["reason"].toString(), "batch released");
    EXPECT_TRUE(s["valid"].toBool());
    const auto entries = trail();
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_EQ(entries.back().action, "sign");
    EXPECT_EQ(entries.back().reason, "batch released");
    EXPECT_EQ(entries.back().registration, registration_);
    EXPECT_TRUE(sealLine(*w)->text().startsWith("Original as downloaded on "));
    EXPECT_NE(
        w->findChild<EvidenceStatus*>()->reportEvidence(saved).find("Approved by Ann Smith on "),
        std::string::npos);
}

// The trail window lists the trail, filters it, prints it through the window's report
// preview, and says in red where a tampered trail breaks.
TEST_F(MainEvidenceTest, TheTrailWindowListsFiltersPrintsAndShowsABrokenChain) {
    auto w = window();
    const QString saved = downloaded(*w);
    w->files().reloadFile(saved);
    auto* open = w->findChild<QAction*>("DoAuditTrail");
    ASSERT_TRUE(open);
    open->trigger();
    auto* t = w->findChild<AuditTrailWindow*>();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isVisible());
    const auto entries = trail();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(t->table()->rowCount(), int(entries.size()));
    EXPECT_EQ(
        t->chainLabel()->text(),
        QString("The audit trail holds: %1 entries, none changed or removed").arg(entries.size()));

    t->actionBox()->setCurrentIndex(t->actionBox()->findData("save"));
    ASSERT_EQ(t->table()->rowCount(), 1);
    EXPECT_EQ(t->table()->item(0, 3)->text(), "save");
    EXPECT_EQ(t->table()->item(0, 4)->text(), QString::fromStdString(registration_));
    t->fromEdit()->setText("2001-01-01");
    t->toEdit()->setText("2001-12-31");
    EXPECT_TRUE(t->refresh());
    EXPECT_EQ(t->table()->rowCount(), 0);
    t->toEdit()->setText("yesterday");
    EXPECT_FALSE(t->refresh());
    t->fromEdit()->clear();
    t->toEdit()->clear();
    ASSERT_TRUE(t->refresh());
    ASSERT_EQ(t->table()->rowCount(), 1);

    t->print();
    EXPECT_EQ(reportsShown_, 1);

    // The save entry edited in the file: the chain breaks there, in red.
    const auto log = dataHome_.file("frostwick/audit.log");
    std::string text;
    {
        std::ifstream in(log);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = text.rfind("\"file\":\"");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 8, "x");
    std::ofstream(log, std::ios::trunc) << text;
    ASSERT_TRUE(t->refresh());
    EXPECT_TRUE(t->chainLabel()->text().startsWith(
        QString("The audit trail is broken at line %1 (entry %1): ").arg(entries.size())))
        << t->chainLabel()->text().toStdString();
    EXPECT_TRUE(t->chainLabel()->styleSheet().contains("color"));
    EXPECT_EQ(t->table()->item(0, 0)->foreground().color(), QColor(0xc0, 0x00, 0x00));
    t->grab().save(test::screenshotFolder() + "/audit_trail_window.png");
    EXPECT_EQ(cli({"audit", "verify"}).first, 1);
}

// A logger programmed in Berlin in October on summer time (its clock two hours ahead of UTC),
// sampling every 30 minutes across the night the clocks go back, downloaded in December: the
// View menu shows its readings on the logger's clock, in UTC and in local time as
// `export --time` does, keeps the choice, and reports say which.
TEST_F(MainEvidenceTest, TheViewMenuShowsTimesOnEachBasisAcrossTheChangeOfTheClocks) {
    const char* savedZone = std::getenv("TZ");
    const std::optional<std::string> zone =
        savedZone ? std::optional<std::string>(savedZone) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    auto b = test::ResultsFileBuilder::forModel(model::DS1922L);
    Ds1922State& big = b.big();
    big.format = '1';
    big.currentDate = *encodeDateTime(CivilDateTime{2026, 12, 10, 13, 0, 7});
    big.ongoingMission = true;
    big.sampleRate = 30;
    big.missionStartDate = *encodeDateTime(CivilDateTime{2026, 10, 25, 2, 0, 0});
    big.missionCount = big.deviceCount = 5;
    b.log({0x60, 0x61, 0x62, 0x63, 0x64});
    const std::string file = b.writeIn(tmp_, "berlin.sav").string();
    // Downloaded when the clock was two hours and 7 s ahead of UTC.
    evidence::SealPlace place;
    place.registration = b.registrationText();
    place.port = "sim";
    place.clockAheadSeconds = 2 * 3600 + 7;
    std::string error;
    AuditTrailStore store = AuditTrailStore::inUse();
    ASSERT_TRUE(evidence::sealDownloadedFile(file, place, dataHome_.file("frostwick"), store,
                                             &error, nullptr))
        << error;

    auto w = window();
    w->files().reloadFile(QString::fromStdString(file));
    const auto times = [&] {
        std::vector<std::string> all;
        const QAbstractItemModel* m = test::ui(*w).readingsTable->model();
        for (int r = 0; r < m->rowCount(); ++r)
            all.push_back(m->index(r, 0).data().toString().toStdString());
        return all;
    };
    const std::vector<std::string> logger = times();
    ASSERT_EQ(logger.size(), 5u);
    EXPECT_NE(logger[0].find("02:00:00"), std::string::npos) << logger[0];
    EXPECT_NE(logger[2].find("03:00:00"), std::string::npos) << logger[2];
    struct Case {
        const char* action;
        const char* setting;
        std::vector<std::string> times;
        const char* footer;
        const char* clock; // the logger's clock at the download, in the Details
    } cases[] = {
        {"ViewUtcTime",
         "utc",
         {"2026-10-25T00:00:00Z", "2026-10-25T00:30:00Z", "2026-10-25T01:00:00Z",
          "2026-10-25T01:30:00Z", "2026-10-25T02:00:00Z"},
         "Times in UTC",
         "2026-12-10T11:00:07Z"},
        // 02:00 and 02:30 come twice on the clock on the wall, never on the screen.
        {"ViewLocalTime",
         "local",
         {"2026-10-25T02:00:00+02:00", "2026-10-25T02:30:00+02:00", "2026-10-25T02:00:00+01:00",
          "2026-10-25T02:30:00+01:00", "2026-10-25T03:00:00+01:00"},
         "Times in local time (Europe/Berlin)",
         "2026-12-10T12:00:07+01:00"},
        {"ViewLoggerTime", "logger", logger, "Times on the logger's clock", "10/12/2026 13:00:07"}};
    for (const Case& c : cases) {
        auto* action = w->findChild<QAction*>(c.action);
        ASSERT_TRUE(action);
        action->trigger();
        EXPECT_TRUE(action->isChecked());
        EXPECT_EQ(times(), c.times) << c.action;
        EXPECT_EQ(readIniString("Evidence", "TimeBasis", settings_.get(), ""), c.setting);
        const QString details =
            test::ui(*w).detailsTxt->toPlainText() + "\n" + test::ui(*w).resultsTxt->toPlainText();
        EXPECT_TRUE(details.contains(c.clock)) << details.toStdString();
        const std::string footer = test::MainWindowPeer::reportEvidence(*w);
        EXPECT_TRUE(footer.ends_with(c.footer)) << footer;
    }
    if (zone)
        setenv("TZ", zone->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace fw::app
