// The results database served on its own thread: saves, lookups and mission records off the
// main thread with their answers on it, calls made while it opens, and a server that takes the
// connection and never answers.
#include "desk/database_service.h"
#include "desk_test_app.h"

#include "store/database_recorder.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fw::desk {
namespace {

using test::application;
using test::serveUntil;

const std::string Logger = "6A00000012345621";

std::vector<StoredReading> readings(int count) {
    std::vector<StoredReading> out;
    for (int i = 0; i < count; ++i)
        out.push_back({DeviceDateTime(1000 + 600 * i), 4.0 + 0.5 * i});
    return out;
}

MissionRecord record(const std::string& customer = {}) {
    MissionRecord r;
    r.registration = Logger;
    r.customerKey = customer;
    return r;
}

// Waits for the answer a call gives to `done`.
template <class T> struct Answer {
    std::optional<T> value;
    auto receiver() {
        return [this](const T& v) { value = v; };
    }
    const T& wait() {
        serveUntil([this] { return value.has_value(); });
        EXPECT_TRUE(value.has_value()) << "no answer";
        if (!value) value = T{};
        return *value;
    }
};

class DatabaseServiceTest : public ::testing::Test {
protected:
    void SetUp() override { application(); }
    std::string address() const { return "sqlite:" + dir_.file("results.db").string(); }
    fw::test::TempDir dir_;
    QObject receiver_;
};

TEST_F(DatabaseServiceTest, SavesLooksUpAndRecordsOffTheMainThread) {
    {
        ResultsDatabase made;
        ASSERT_TRUE(made.open(address()));
        QSqlQuery q(QSqlDatabase::database(QString::fromStdString(made.connectionName())));
        ASSERT_TRUE(q.exec("ALTER TABLE CustomerTbl ADD COLUMN Address TEXT"));
        ASSERT_TRUE(q.exec("INSERT INTO CustomerTbl (ID, Address) VALUES ('C7', 'Ward 4')"));
    }
    DatabaseService service(&receiver_);
    Answer<DatabaseError> opened;
    service.open(address(), {}, 2, opened.receiver());
    EXPECT_EQ(service.state(), DatabaseService::State::Opening);
    EXPECT_FALSE(opened.wait()) << opened.wait().message;
    EXPECT_TRUE(service.isOpen());

    std::vector<std::string> failures;
    auto recorder = service.recorder([&](const std::string& why) { failures.push_back(why); });
    recorder->missionStarted(record("C7"));
    Answer<DatabaseError> saved;
    service.saveFile(record("C7"), dir_.file("a.sav").string(), readings(12), {}, saved.receiver());
    EXPECT_FALSE(saved.wait()) << saved.wait().message;

    Answer<CustomerLookup> found;
    service.findCustomer("C7", {"address", "Phone"}, found.receiver());
    EXPECT_TRUE(found.wait().found);
    EXPECT_EQ(found.wait().values,
              (std::vector<std::pair<std::string, std::string>>{{"address", "Ward 4"}}));
    Answer<CustomerLookup> missing;
    service.findCustomer("C8", {"address"}, missing.receiver());
    EXPECT_FALSE(missing.wait().found);
    EXPECT_FALSE(missing.wait().error);

    // Every call ran on the database's thread, and what it stored is there.
    Answer<std::pair<bool, std::vector<UsageSummary>>> stored;
    service.with<std::pair<bool, std::vector<UsageSummary>>>(
        [](ResultsDatabase& db) {
            return std::pair{QThread::currentThread() != QCoreApplication::instance()->thread(),
                             db.usages()};
        },
        [&](std::optional<std::pair<bool, std::vector<UsageSummary>>> r) {
            if (r) stored.value = std::move(*r);
        });
    const auto& [offMain, usages] = stored.wait();
    EXPECT_TRUE(offMain);
    ASSERT_EQ(usages.size(), 1u);
    EXPECT_EQ(usages[0].files, 1);
    EXPECT_EQ(usages[0].readings, 12);
    EXPECT_NE(usages[0].customerId, 0);
    EXPECT_TRUE(failures.empty());
}

// Closed while a save waits its turn behind a slow call: the save is still written before the
// database's thread ends (a results record is not lost at close); a lookup queued beside it is
// dropped.
TEST_F(DatabaseServiceTest, ASaveQueuedAtCloseIsWrittenAndALookupDropped) {
    std::atomic<bool> release = false;
    std::atomic<bool> lookedUp = false;
    std::thread releaser;
    {
        DatabaseService service(&receiver_);
        service.open(address(), {}, 2, {});
        service.with<int>(
            [&](ResultsDatabase&) {
                while (!release)
                    QThread::yieldCurrentThread();
                return 0;
            },
            {});
        service.saveFile(record("C7"), dir_.file("a.sav").string(), readings(5), {}, {});
        service.with<int>(
            [&](ResultsDatabase&) {
                lookedUp = true;
                return 0;
            },
            {}, SerialWorker::AtClose::Drop);
        // Let go of the slow call once the service is being closed.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            release = true;
        });
    }
    releaser.join();
    EXPECT_FALSE(lookedUp);
    ResultsDatabase db;
    ASSERT_TRUE(db.open(address()));
    const auto usages = db.usages();
    ASSERT_EQ(usages.size(), 1u);
    EXPECT_EQ(usages[0].files, 1);
    EXPECT_EQ(usages[0].readings, 5);
}

// Calls made while it opens wait for it; when it cannot be opened the open says why, by kind,
// and the records that waited answer with that error (not written, and said so).
TEST_F(DatabaseServiceTest, CallsWaitForTheOpenAndSayWhenItFailed) {
    struct Case {
        std::string address;
        DatabaseErrorKind kind;
    };
    const Case cases[] = {
        {"sqlite:" + dir_.file("missing/results.db").string(), DatabaseErrorKind::Connection},
        {"postgresql://frostwick@127.0.0.1:1/results\nx", DatabaseErrorKind::BadAddress},
    };
    for (const Case& c : cases) {
        DatabaseService service(&receiver_);
        Answer<DatabaseError> opened;
        service.open(c.address, {}, 2, opened.receiver());
        Answer<DatabaseError> saved;
        service.saveFile(record(), "x.sav", readings(3), {}, saved.receiver());
        std::vector<std::string> failures;
        service.recorder([&](const std::string& why) { failures.push_back(why); })
            ->missionEnded(record());
        bool lookedUp = false;
        service.findCustomer("C7", {}, [&](const CustomerLookup&) { lookedUp = true; });
        EXPECT_EQ(opened.wait().kind, c.kind) << c.address << ": " << opened.wait().message;
        EXPECT_EQ(saved.wait().kind, c.kind) << c.address;
        EXPECT_EQ(saved.wait().message, opened.wait().message);
        serveUntil([&] { return service.pending() == 0; });
        EXPECT_FALSE(service.isOpen());
        EXPECT_EQ(failures, std::vector<std::string>{opened.wait().message}) << c.address;
        EXPECT_FALSE(lookedUp);
        // Once it is known closed, a save has nothing to wait for and nothing to say.
        Answer<DatabaseError> later;
        service.saveFile(record(), "y.sav", readings(3), {}, later.receiver());
        EXPECT_TRUE(later.value.has_value());
        EXPECT_FALSE(later.wait());
    }
}

// A server that wants a password none is known for: a save made while it opens waits until
// the password is asked and tried, and is written with it; declined or wrong, the save says
// the open's error instead of passing unwritten in silence. A password that worked is kept
// for the run. (Run under scripts/test-postgres.sh; skipped without a server.)
TEST_F(DatabaseServiceTest, ASaveMadeWhileThePasswordIsAskedWaitsForIt) {
    const char* address = std::getenv("FW_TEST_PG_ADDRESS");
    const char* secret = std::getenv("FW_TEST_PG_PASSWORD");
    if (!address || !*address || !secret) GTEST_SKIP() << "no PostgreSQL server";
    const QByteArray pgpass = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", QByteArray::fromStdString(dir_.file("no-pgpass").string()));
    const auto filesOf = [&](const std::string& file) {
        ResultsDatabase check;
        EXPECT_TRUE(check.open(address, secret)) << check.lastError();
        QSqlQuery q(QSqlDatabase::database(QString::fromStdString(check.connectionName())));
        q.prepare("SELECT COUNT(*) FROM FileTbl WHERE FileName = ?");
        q.addBindValue(QString::fromStdString(std::filesystem::weakly_canonical(file).string()));
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    struct Case {
        const char* name;
        std::optional<std::string> given; // nullopt: declined
    };
    const Case cases[] = {{"declined", std::nullopt},
                          {"wrong", std::string("not the password")},
                          {"right", std::string(secret)}};
    for (const Case& c : cases) {
        const std::string file = dir_.file(std::string(c.name) + ".sav").string();
        DatabaseService service(&receiver_);
        int asked = 0;
        Answer<DatabaseError> opened;
        service.connect(
            address, 5,
            [&]() -> std::optional<std::string> {
                ++asked;
                return c.given;
            },
            opened.receiver());
        Answer<DatabaseError> saved;
        service.saveFile(record(), file, readings(4), {}, saved.receiver());
        std::vector<std::string> failures;
        service.recorder([&](const std::string& why) { failures.push_back(why); })
            ->missionStarted(record());
        const DatabaseError& save = saved.wait();
        serveUntil([&] { return service.pending() == 0; });
        QCoreApplication::processEvents(); // the last answers
        EXPECT_EQ(asked, 1) << c.name;
        if (c.given == std::string(secret)) {
            EXPECT_FALSE(opened.wait()) << opened.wait().message;
            EXPECT_FALSE(save) << save.message;
            EXPECT_TRUE(failures.empty()) << failures.front();
            EXPECT_EQ(filesOf(file), 1);
            // Opened again in the same run: the password kept is used, nothing asked.
            Answer<DatabaseError> again;
            service.connect(
                address, 5,
                [&]() -> std::optional<std::string> {
                    ++asked;
                    return std::nullopt;
                },
                again.receiver());
            EXPECT_FALSE(again.wait()) << again.wait().message;
            EXPECT_EQ(asked, 1);
        } else {
            EXPECT_EQ(opened.wait().kind, DatabaseErrorKind::PasswordRequired) << c.name;
            EXPECT_EQ(save.kind, DatabaseErrorKind::PasswordRequired) << c.name;
            EXPECT_EQ(failures.size(), 1u) << c.name;
            EXPECT_EQ(filesOf(file), 0) << c.name;
        }
    }
    // Closed while the password is being asked: the service ends at once, nothing asked later.
    bool asked = false;
    {
        DatabaseService service(&receiver_);
        service.connect(address, 5,
                        [&]() -> std::optional<std::string> {
                            asked = true;
                            return std::nullopt;
                        },
                        {});
        service.saveFile(record(), "z.sav", readings(2), {}, {});
        QThread::msleep(200); // the first open has failed and waits for the password
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    if (pgpass.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", pgpass);
}

// A server that takes the connection and never answers: the main thread goes on at once, the
// open gives up after its time-out and says so; a service closed while it waits neither
// answers nor waits for more than that call.
TEST_F(DatabaseServiceTest, ASilentServerIsGivenUpAfterItsTimeOut) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) GTEST_SKIP() << "no PostgreSQL driver";
    fw::test::SilentServer server;
    const std::string address =
        "postgresql://frostwick@127.0.0.1:" + std::to_string(server.port()) + "/results";
    {
        DatabaseService service(&receiver_);
        Answer<DatabaseError> opened;
        service.open(address, "pw", 2, opened.receiver());
        EXPECT_FALSE(opened.value.has_value());
        EXPECT_EQ(opened.wait().kind, DatabaseErrorKind::Connection) << opened.wait().message;
        EXPECT_FALSE(opened.wait().message.empty());
        EXPECT_EQ(service.state(), DatabaseService::State::Closed);
    }
    bool answered = false;
    {
        DatabaseService service(&receiver_);
        service.open(address, "pw", 2, [&](const DatabaseError&) { answered = true; });
        service.findCustomer("C7", {}, [&](const CustomerLookup&) { answered = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace fw::desk
