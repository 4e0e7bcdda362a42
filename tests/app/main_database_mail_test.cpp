// The main window with the results database and e-mail: every save recorded (readings once),
// a database that cannot be used said while the program works on, and results mailed from
// the "eMail results" window and automatically after a save, through the tests' SMTP server.
#include "app/main_window_peer.h"

#include "app/mail_dialog.h"
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "evidence/file_evidence.h"
#include "evidence/sha256.h"
#include "main_window_fixture.h"
#include "screenshots.h"
#include "store/audit_trail_store.h"
#include "store/results_database.h"
#include "support/results_file_builder.h"
#include "support/silent_server.h"
#include "support/smtp_test_server.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

namespace fs = std::filesystem;
using test::ResultsFileBuilder;
using test::ui;

class MainDatabaseMailTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        set("ThePort", "-1");
        set("OptAutoSave", "1");
        set("ChkConfirmLocation", "0");
    }
    void set(const char* key, const std::string& value) {
        settings_->setValue("FormControl", key, value);
    }
    std::unique_ptr<MainWindow> window() {
        auto w = std::make_unique<MainWindow>("Frostwick", environment());
        QCoreApplication::processEvents(); // the database is opened once the window is up
        test::MainWindowPeer::settle(*w);
        return w;
    }
    void reloadAndSave(MainWindow& w) {
        w.files().reloadFile(QString::fromStdString(
            test::withDescription("Fridge 3").writeIn(tmp_, "in.sav").string()));
        w.session().hasSaved = false;
        w.files().checkSave();
        test::MainWindowPeer::settle(w); // the database and the mail server answer
    }
    std::vector<fs::path> saved() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(saves()))
            files.push_back(e.path());
        return files;
    }
};

TEST_F(MainDatabaseMailTest, EverySaveIsRecordedWithItsReadingsOnce) {
    const std::string db = tmp_.file("results.db").string();
    set("UseDatabase", "1");
    set("DatabaseName", db);
    auto w = window();
    ASSERT_TRUE(test::MainWindowPeer::databaseOpen(*w)) << texts().join("\n").toStdString();
    EXPECT_TRUE(w->insertFlow().recorder);
    reloadAndSave(*w);
    reloadAndSave(*w);
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();

    ResultsDatabase check;
    ASSERT_TRUE(check.open("sqlite:" + db));
    const auto usages = check.usages();
    ASSERT_EQ(usages.size(), 1u);
    EXPECT_EQ(usages[0].serialNumber.size(), 16u);
    EXPECT_EQ(usages[0].files, 2);
    EXPECT_EQ(usages[0].readings, w->session().results().readingCount);
    EXPECT_EQ(usages[0].readings, 20);

    // A database that refuses the readings: the file is saved all the same, the window says
    // the database was not written, and nothing of that file is in it.
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(check.connectionName())));
    ASSERT_TRUE(q.exec("CREATE TRIGGER Refuse BEFORE INSERT ON FileTbl BEGIN "
                       "SELECT RAISE(ABORT, 'disk full'); END"));
    messages_.clear();
    fs::remove_all(saves());
    fs::create_directories(saves());
    reloadAndSave(*w);
    EXPECT_EQ(saved().size(), 1u);
    EXPECT_TRUE(texts().join("\n").contains(
        "The results file was saved, but the database could not be written: "))
        << texts().join("\n").toStdString();
    EXPECT_EQ(check.usages()[0].files, 2);
}

// "Find": the customer's columns into the description edits of the slots that name them.
TEST_F(MainDatabaseMailTest, CustomerLookupFillsTheDescriptions) {
    const std::string db = tmp_.file("results.db").string();
    {
        ResultsDatabase made;
        ASSERT_TRUE(made.open("sqlite:" + db));
        QSqlQuery q(QSqlDatabase::database(QString::fromStdString(made.connectionName())));
        ASSERT_TRUE(q.exec("ALTER TABLE CustomerTbl ADD COLUMN Address TEXT"));
        ASSERT_TRUE(q.exec("INSERT INTO CustomerTbl (ID, Address) VALUES ('C7', 'Ward 4; ''B''')"));
    }
    settings_->setValue("Global", "MemoryStructure",
                        "S:20:1:Description::0\x1CS:10:1:Customer:ID:1\x1CS:30:1:Address:address:1"
                        "\x1CS:20:1:Fridge:Fridge:0");
    set("UseDatabase", "1");
    set("DatabaseName", db);
    auto w = window();
    ASSERT_TRUE(test::MainWindowPeer::databaseOpen(*w));
    EXPECT_FALSE(ui(*w).findBtn->isHidden());
    MissionSettingsPanel& panel = *ui(*w).missionPanel;
    panel.descriptionEdit(4)->setText("Vaccines");
    test::MainWindowPeer::findCustomer(*w, "C7");
    test::MainWindowPeer::settle(*w);
    EXPECT_EQ(panel.descriptionEdit(2)->text(), "C7");
    EXPECT_EQ(panel.descriptionEdit(3)->text(), "Ward 4; 'B'");
    EXPECT_EQ(panel.descriptionEdit(4)->text(), "Vaccines");
    EXPECT_TRUE(texts().isEmpty()) << texts().join("\n").toStdString();
    test::MainWindowPeer::findCustomer(*w, "C8' OR '1'='1");
    test::MainWindowPeer::settle(*w);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().front().startsWith("ID not found.")) << texts().front().toStdString();
    EXPECT_EQ(panel.descriptionEdit(3)->text(), "Ward 4; 'B'");
}

TEST_F(MainDatabaseMailTest, ADatabaseThatCannotBeUsedIsSaidAndTheResultsAreStillSaved) {
    test::writeFileText(tmp_.file("notes.db"), "not a database");
    set("UseDatabase", "1");
    set("DatabaseName", tmp_.file("notes.db").string());
    {
        auto w = window();
        EXPECT_FALSE(test::MainWindowPeer::databaseOpen(*w));
        ASSERT_FALSE(texts().isEmpty());
        EXPECT_TRUE(texts().front().startsWith("Failed to connect to database. Feature disabled."))
            << texts().front().toStdString();
        reloadAndSave(*w);
        EXPECT_EQ(saved().size(), 1u);
    }
    // A server that cannot be reached: one sentence on the status line, no box.
    messages_.clear();
    set("DatabaseName", "postgresql://frostwick@127.0.0.1:1/results");
    auto w = window();
    EXPECT_FALSE(test::MainWindowPeer::databaseOpen(*w));
    EXPECT_TRUE(texts().isEmpty()) << texts().join("\n").toStdString();
    EXPECT_TRUE(ui(*w).statusText->text().contains("cannot be reached"))
        << ui(*w).statusText->text().toStdString();
}

TEST_F(MainDatabaseMailTest, ResultsMailedAutomaticallyAndFromTheWindow) {
    test::SmtpTestServer server;
    set("AutoEmail", "qa@example.org");
    set("SmtpServer", server.url());
    set("SmtpFrom", "frost@example.org");
    auto w = window();
    ui(*w).useOutlook->setChecked(true);
    reloadAndSave(*w);
    ASSERT_EQ(server.messages(), 1) << texts().join("\n").toStdString();
    auto got = server.received(1);
    EXPECT_EQ(got["to"], nlohmann::json::array({"qa@example.org"}));
    EXPECT_EQ(got["subject"], "Log results: Fridge 3");
    const auto files = saved();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(server.attachment(1, files[0].filename().string()), test::readFileBytes(files[0]));

    // The "Email" button: a results file of its own, sent from the window.
    test::MainWindowPeer::emailResults(*w);
    MailDialog* dialog = ui(*w).mailDialog;
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    const QString attachment = test::MainWindowPeer::theAttachment(*dialog)->text();
    EXPECT_TRUE(QFileInfo::exists(attachment)) << attachment.toStdString();
    test::MainWindowPeer::receiverEmail(*dialog)->setText("lab@example.org");
    test::MainWindowPeer::sendDirectly(*dialog)->setChecked(true);
    test::MainWindowPeer::attachCsv(*dialog)->setChecked(true); // the readings as text too
    dialog->grab().save(test::screenshotFolder() + "/mail_dialog.png");
    test::MainWindowPeer::sendMail(*dialog);
    test::MainWindowPeer::settle(*w);
    ASSERT_EQ(server.messages(), 2) << texts().join("\n").toStdString();
    got = server.received(2);
    EXPECT_EQ(got["to"], nlohmann::json::array({"lab@example.org"}));
    const std::filesystem::path sent = fsPath(attachment);
    const std::filesystem::path csv = std::filesystem::path(sent).replace_extension(".csv");
    EXPECT_EQ(server.attachment(2, sent.filename().string()), test::readFileBytes(sent));
    EXPECT_EQ(server.attachment(2, csv.filename().string()), test::readFileBytes(csv));
    const std::string text = test::readFileText(csv);
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 10) << text; // a line per reading
    EXPECT_FALSE(dialog->isVisible());
    // Every file mailed is in the audit trail with its hash.
    std::vector<std::pair<std::string, std::string>> mailed, sentFiles;
    for (const auto& e : AuditTrailStore::inUse().entries(nullptr))
        if (e.action == "email") mailed.emplace_back(e.file, e.sha256);
    for (const std::filesystem::path& f : {files[0], sent, csv})
        sentFiles.emplace_back(evidence::absoluteName(f.string()),
                               evidence::sha256OfFile(f, nullptr).value_or("?"));
    std::sort(mailed.begin(), mailed.end());
    std::sort(sentFiles.begin(), sentFiles.end());
    EXPECT_EQ(mailed, sentFiles);

    // A refused send says why; the window stays open and the file stays.
    set("SmtpServer", "smtp://127.0.0.1:1");
    dialog->show();
    test::MainWindowPeer::receiverEmail(*dialog)->setText("lab@example.org");
    test::MainWindowPeer::attachCsv(*dialog)->setChecked(false);
    test::MainWindowPeer::sendMail(*dialog);
    test::MainWindowPeer::settle(*w);
    ASSERT_FALSE(errors().isEmpty());
    EXPECT_TRUE(errors().back().startsWith("Error trying to send message."));
    EXPECT_TRUE(errors().back().contains("could not be reached")) << errors().back().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(QFileInfo::exists(attachment));
    dialog->close();
}

// Cancel while the message waits on a server that never answers: the send stops, nothing is
// said about it, and the window can send again.
TEST_F(MainDatabaseMailTest, CancelStopsASendUnderWay) {
    test::SilentServer quiet;
    set("SmtpServer", "smtp://127.0.0.1:" + std::to_string(quiet.port()));
    set("SmtpFrom", "frost@example.org");
    auto w = window();
    w->files().reloadFile(
        QString::fromStdString(test::withDescription("Fridge 3").writeIn(tmp_, "in.sav").string()));
    test::MainWindowPeer::emailResults(*w);
    MailDialog* dialog = ui(*w).mailDialog;
    ASSERT_TRUE(dialog);
    test::MainWindowPeer::receiverEmail(*dialog)->setText("lab@example.org");
    test::MainWindowPeer::sendDirectly(*dialog)->setChecked(true);
    test::MainWindowPeer::sendMail(*dialog);
    ASSERT_TRUE(quiet.clientWaiting());
    dialog->reject();
    test::MainWindowPeer::settle(*w);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(texts().isEmpty()) << texts().join("\n").toStdString();

    test::SmtpTestServer server;
    set("SmtpServer", server.url());
    dialog->show();
    test::MainWindowPeer::receiverEmail(*dialog)->setText("lab@example.org");
    test::MainWindowPeer::sendMail(*dialog);
    test::MainWindowPeer::settle(*w);
    EXPECT_EQ(server.messages(), 1) << texts().join("\n").toStdString();
}

// A mail server with a login: the password asked once per run (or taken from the desktop's
// keyring with "Remember"), never written to the settings file.
TEST_F(MainDatabaseMailTest, MailPasswordAskedOnceAndNeverInTheSettings) {
    const auto [cert, key] = test::makeTestCertificate(tmp_);
    const std::string secret = "Pa55 w;rd";
    test::SmtpTestServer server({"--cert", cert, "--key", key, "--login", "lab:" + secret});
    set("AutoEmail", "qa@example.org");
    set("SmtpServer", server.url());
    set("SmtpUser", "lab");
    set("SmtpFrom", "frost@example.org");
    set("SmtpCaFile", cert);
    set("SmtpRemember", "1");
    int asked = 0;
    MainWindowEnvironment env = environment();
    env.dialogs.text = [&](const QString&, const QString&, const QString&) {
        ++asked;
        return std::optional<QString>(QString::fromStdString(secret));
    };
    auto w = std::make_unique<MainWindow>("Frostwick", env);
    ui(*w).useOutlook->setChecked(true);
    reloadAndSave(*w);
    reloadAndSave(*w);
    ASSERT_EQ(server.messages(), 2) << texts().join("\n").toStdString();
    EXPECT_EQ(server.received(2)["login"], "lab");
    EXPECT_LE(asked, 1); // none when the desktop's keyring had it
    settings_->save();
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path())) {
        if (!e.is_regular_file() || e.path().extension() != ".ini") continue;
        EXPECT_EQ(test::readFileText(e.path()).find(secret), std::string::npos) << e.path();
    }
}

// A PostgreSQL server: the password asked once when ~/.pgpass has none, then missions and
// saves go to the server (run under scripts/test-postgres.sh; skipped without a server).
TEST_F(MainDatabaseMailTest, ServerPasswordAskedOnce) {
    const char* address = std::getenv("FW_TEST_PG_ADDRESS");
    const char* password = std::getenv("FW_TEST_PG_PASSWORD");
    if (!address || !password) GTEST_SKIP() << "no PostgreSQL server";
    qputenv("PGPASSFILE", QByteArray::fromStdString(tmp_.file("no-pgpass").string()));
    set("UseDatabase", "1");
    set("DatabaseName", address);
    int asked = 0;
    MainWindowEnvironment env = environment();
    env.dialogs.text = [&](const QString&, const QString&, const QString&) {
        ++asked;
        return std::optional<QString>(QString::fromUtf8(password));
    };
    auto w = std::make_unique<MainWindow>("Frostwick", env);
    QCoreApplication::processEvents();
    test::MainWindowPeer::settle(*w);
    qunsetenv("PGPASSFILE");
    ASSERT_TRUE(test::MainWindowPeer::databaseOpen(*w)) << ui(*w).statusText->text().toStdString();
    EXPECT_EQ(asked, 1);
    ResultsDatabase check;
    ASSERT_TRUE(check.open(address, password)) << check.lastError();
    const auto before = check.usages().size();
    reloadAndSave(*w);
    EXPECT_FALSE(texts().join("\n").contains("database")) << texts().join("\n").toStdString();
    EXPECT_EQ(check.usages().size(), before + 1);
    // Opened again in the same run: the password kept for the run is used.
    test::MainWindowPeer::openTheDatabase(*w);
    test::MainWindowPeer::settle(*w);
    EXPECT_TRUE(test::MainWindowPeer::databaseOpen(*w));
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace fw::app
