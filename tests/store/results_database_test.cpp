// The results database against a SQLite file and a real PostgreSQL server: the usage rules,
// readings stored once, customer lookups, values that look like SQL, and failures that must
// leave nothing half stored.

#include "core/date_time.h"
#include "store/database_address.h"
#include "store/database_recorder.h"
#include "store/results_database.h"
#include "store/test_database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fw {
namespace {

using test::Backend;
using test::TestDatabase;

constexpr const char* Logger = "EA00000012345621";

// `count` readings every 10 minutes from 1 March 2024 10:00, values 4.0, 4.125, ...
std::vector<StoredReading> readingsFrom(int first, int count) {
    const DeviceDateTime start = *encodeDateTime({2024, 3, 1, 10, 0, 0, 0});
    std::vector<StoredReading> r;
    for (int i = first; i < first + count; ++i)
        r.push_back({start + i * 10.0 / (24 * 60), 4.0 + 0.125 * (i % 40)});
    return r;
}

UsageFields fields(int customer, std::string u1 = {}, std::string u2 = {}) {
    UsageFields f;
    f.customerId = customer;
    f.user[0] = std::move(u1);
    f.user[1] = std::move(u2);
    return f;
}

class ResultsDatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        store_ = std::make_unique<TestDatabase>(GetParam());
        if (!store_->available())
            GTEST_SKIP() << "no PostgreSQL server (run under scripts/test-postgres.sh)";
        ASSERT_TRUE(db_.open(store_->address(), store_->password())) << db_.lastError();
    }
    void TearDown() override { db_.close(); }
    long long count(const std::string& table) {
        return std::stoll(store_->scalar("SELECT COUNT(*) FROM " + table));
    }

    std::unique_ptr<TestDatabase> store_;
    ResultsDatabase db_;
};

TEST_P(ResultsDatabaseTest, FirstSightThenTheSameFileTwiceAndANewerOne) {
    const auto first = readingsFrom(0, 100);
    const int usage = db_.saveFile(Logger, "/data/0001.sav", fields(0, "Fridge 3"), first);
    ASSERT_GT(usage, 0) << db_.lastError();
    EXPECT_EQ(count("ThermocronTbl"), 1);
    EXPECT_EQ(count("UsageTbl"), 1);
    EXPECT_EQ(store_->scalar("SELECT Serial_Number FROM ThermocronTbl"), Logger);

    // The same file again, however its name is spelt: nothing added.
    EXPECT_EQ(db_.saveFile(Logger, "/data/0001.sav", fields(0, "Fridge 3"), first), usage);
    EXPECT_EQ(db_.saveFile(Logger, "/data/./old/../0001.sav", fields(0, "Fridge 3"), first), usage);
    EXPECT_EQ(count("FileTbl"), 1);
    EXPECT_EQ(store_->scalar("SELECT FileName FROM FileTbl"), "/data/0001.sav");
    EXPECT_EQ(count("ReadingTbl"), 100);

    // The mission went on: only the newer readings are added.
    EXPECT_EQ(db_.saveFile(Logger, "/data/0002.sav", fields(0, "Fridge 3"), readingsFrom(0, 150)),
              usage);
    const std::vector<StoredReading> back = db_.readings(usage);
    ASSERT_EQ(back.size(), 150u);
    const auto expected = readingsFrom(0, 150);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(databaseDateTime(back[i].when), databaseDateTime(expected[i].when)) << i;
        EXPECT_DOUBLE_EQ(back[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(db_.saveUsage(usage, expected), 0);

    const auto list = db_.usages(Logger);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].readings, 150);
    EXPECT_EQ(list[0].files, 2);
    EXPECT_EQ(list[0].user[0], "Fridge 3");
    EXPECT_TRUE(db_.usages("0000000000000000").empty());
}

TEST_P(ResultsDatabaseTest, MissionsStartEndAndChangeOfCustomer) {
    store_->execute("INSERT INTO CustomerTbl (ID) VALUES ('ACME-1')");
    store_->execute("INSERT INTO CustomerTbl (ID) VALUES ('O''Brien; DROP TABLE UsageTbl; --')");
    store_->execute("INSERT INTO CustomerTbl (ID) VALUES ('42')");
    const int acme = db_.findCustomer("ACME-1");
    const int quoted = db_.findCustomer("O'Brien; DROP TABLE UsageTbl; --");
    EXPECT_GT(acme, 0);
    EXPECT_GT(quoted, 0);
    EXPECT_NE(acme, quoted);
    EXPECT_GT(db_.findCustomer("42"), 0);
    EXPECT_EQ(db_.findCustomer("042"), 0);
    EXPECT_EQ(db_.findCustomer(""), 0);
    EXPECT_EQ(db_.findCustomer("nobody"), 0);

    // A start: a running usage; a second start ends it and opens another.
    const int u1 = db_.startThermochron(Logger, fields(acme, "Fridge 1"));
    ASSERT_GT(u1, 0) << db_.lastError();
    const int u2 = db_.startThermochron(Logger, fields(acme, "Fridge 2"));
    ASSERT_GT(u2, u1);
    auto list = db_.usages(Logger);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].running, 2);
    EXPECT_NE(list[0].endDate, "");
    EXPECT_EQ(list[1].running, 1);
    EXPECT_EQ(list[1].user[0], "Fridge 2");

    // A file with the same customer and fields goes under the running usage; changed user
    // fields end it and start a new one; no customer files under the last.
    EXPECT_EQ(db_.saveFile(Logger, "a.sav", fields(acme, "Fridge 2"), readingsFrom(0, 5)), u2);
    const int u3 =
        db_.saveFile(Logger, "b.sav", fields(quoted, "It's \"cold\"; --"), readingsFrom(0, 5));
    ASSERT_GT(u3, u2);
    EXPECT_EQ(db_.saveFile(Logger, "c.sav", fields(0), readingsFrom(5, 5)), u3);
    list = db_.usages(Logger);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].running, 2);
    EXPECT_EQ(list[2].customerId, quoted);
    EXPECT_EQ(list[2].user[0], "It's \"cold\"; --");
    EXPECT_EQ(list[2].readings, 10);

    // A stop ends the running usage of that customer.
    EXPECT_EQ(db_.endThermochron(Logger, fields(quoted)), u3);
    list = db_.usages(Logger);
    EXPECT_EQ(list[2].running, 2);
    EXPECT_EQ(count("ThermocronTbl"), 1);
}

TEST_P(ResultsDatabaseTest, CustomerColumnsByNameWithoutRegardToCase) {
    store_->execute("ALTER TABLE CustomerTbl ADD COLUMN Address TEXT");
    store_->execute("INSERT INTO CustomerTbl (ID, Address) VALUES ('C7', '1 Frost Lane; ''B''')");
    EXPECT_EQ(db_.getCustomerField("C7", "address"), "1 Frost Lane; 'B'");
    EXPECT_EQ(db_.getCustomerField("C7", "ADDRESS"), "1 Frost Lane; 'B'");
    EXPECT_EQ(db_.getCustomerField("C7", "Phone"), std::nullopt);
    EXPECT_EQ(db_.error().kind, DatabaseErrorKind::NoSuchField);
    // A field name is matched against the table's columns, never put into the SQL.
    EXPECT_EQ(db_.getCustomerField("C7", "Address FROM CustomerTbl; DROP TABLE CustomerTbl; --"),
              std::nullopt);
    EXPECT_EQ(db_.error().kind, DatabaseErrorKind::NoSuchField);
    EXPECT_EQ(db_.getCustomerField("nobody", "Address"), "");
    EXPECT_EQ(db_.error().kind, DatabaseErrorKind::None);
    EXPECT_EQ(count("CustomerTbl"), 1);
}

TEST_P(ResultsDatabaseTest, RecorderMarksUsagesAtStartAndStop) {
    store_->execute("INSERT INTO CustomerTbl (ID) VALUES ('C9')");
    auto shared = std::make_shared<ResultsDatabase>();
    ASSERT_TRUE(shared->open(store_->address(), store_->password()));
    DatabaseRecorder recorder(shared);
    std::string failure;
    recorder.onFailure = [&](const std::string& why) { failure = why; };
    MissionRecord r;
    r.registration = Logger;
    r.customerKey = "C9";
    r.fields = {{"Site", "Ward 4"}, {"Fridge", "Vaccines"}};
    recorder.missionStarted(r);
    auto list = db_.usages(Logger);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].running, 1);
    EXPECT_EQ(list[0].customerId, db_.findCustomer("C9"));
    EXPECT_EQ(list[0].user[1], "Vaccines");
    recorder.missionEnded(r);
    list = db_.usages(Logger);
    EXPECT_EQ(list[0].running, 2);
    EXPECT_EQ(failure, "");
}

DeviceDateTime at(int day, int hour) {
    return *encodeDateTime({2024, 3, day, hour, 0, 0, 0});
}

FiledMission mission(DeviceDateTime start, bool running, DeviceDateTime seenAt) {
    return FiledMission{start, running, seenAt};
}

// Each downloaded mission is its own usage, from the mission's start; it ends when the logger
// says the mission stopped. A usage started here becomes the mission it wrote.
TEST_P(ResultsDatabaseTest, EachMissionIsItsOwnUsage) {
    const auto r = readingsFrom(0, 5);
    const int u1 =
        db_.saveFile(Logger, "/m/1a.sav", fields(0), r, mission(at(1, 9), true, at(2, 9)));
    ASSERT_GT(u1, 0) << db_.lastError();
    EXPECT_EQ(db_.saveFile(Logger, "/m/1b.sav", fields(0), r, mission(at(1, 9), false, at(3, 9))),
              u1);
    auto list = db_.usages(Logger);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].startDate.substr(0, 19), "2024-03-01 09:00:00");
    EXPECT_EQ(list[0].endDate.substr(0, 19), "2024-03-03 09:00:00");
    EXPECT_EQ(list[0].running, 2);

    // The logger's next mission.
    const int u2 =
        db_.saveFile(Logger, "/m/2.sav", fields(0), r, mission(at(5, 12), true, at(6, 0)));
    EXPECT_GT(u2, u1);
    // Written here, then downloaded: the usage the start recorded.
    const int u3 = db_.startThermochron(Logger, fields(0, "Fridge 7"));
    ASSERT_GT(u3, u2);
    EXPECT_EQ(db_.saveFile(Logger, "/m/3.sav", fields(0, "Fridge 7"), r,
                           mission(at(9, 8), true, at(10, 8))),
              u3);
    // The earlier mission's file read again files under its own usage.
    EXPECT_EQ(db_.saveFile(Logger, "/m/1c.sav", fields(0), r, mission(at(1, 9), false, at(3, 9))),
              u1);
    list = db_.usages(Logger);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].running, 2); // ended when the next one started
    EXPECT_EQ(list[1].startDate.substr(0, 19), "2024-03-05 12:00:00");
    EXPECT_EQ(list[2].running, 1);
    EXPECT_EQ(list[2].startDate.substr(0, 19), "2024-03-09 08:00:00");
    EXPECT_EQ(list[2].endDate, "");
    EXPECT_EQ(list[2].files, 1);
    EXPECT_EQ(list[0].files, 3);
}

TEST_P(ResultsDatabaseTest, HumidityIsStoredBesideTheTemperature) {
    auto r = readingsFrom(0, 300);
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i].humidity = 40 + 0.25 * double(i % 100);
    const int u = db_.saveFile(Logger, "/m/h.sav", fields(0), r, mission(at(1, 9), true, at(2, 9)));
    ASSERT_GT(u, 0) << db_.lastError();
    const auto back = db_.readings(u);
    ASSERT_EQ(back.size(), r.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        ASSERT_TRUE(back[i].humidity.has_value()) << i;
        EXPECT_DOUBLE_EQ(*back[i].humidity, *r[i].humidity) << i;
    }
    const int plain = db_.saveFile("EA00000099999921", "/m/t.sav", fields(0), readingsFrom(0, 3));
    for (const StoredReading& s : db_.readings(plain))
        EXPECT_FALSE(s.humidity.has_value());
}

// A database an earlier version made is opened as it is: the new columns are added, every
// row stays, and files go on being stored in it.
TEST_P(ResultsDatabaseTest, AnEarlierDatabaseIsUpgradedInPlace) {
    db_.close();
    const bool pg = GetParam() == Backend::Postgres;
    for (const char* table : {"ReadingTbl", "FileTbl", "UsageTbl", "ThermocronTbl"})
        store_->execute(std::string("DROP TABLE ") + table);
    const std::string key = pg ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY";
    store_->execute("CREATE TABLE ThermocronTbl (Thermocron_ID " + key +
                    ", Serial_Number TEXT NOT NULL UNIQUE)");
    store_->execute("CREATE TABLE UsageTbl (Usage_ID " + key +
                    ", Thermocron_ID INTEGER NOT NULL, Customer_ID INTEGER NOT NULL DEFAULT 0, "
                    "Running INTEGER, StartDate TIMESTAMP, EndDate TIMESTAMP, User_1 TEXT, "
                    "User_2 TEXT, User_3 TEXT, User_4 TEXT)");
    store_->execute("CREATE TABLE FileTbl (File_ID " + key +
                    ", Usage_ID INTEGER NOT NULL, FileName TEXT)");
    store_->execute("CREATE TABLE ReadingTbl (Reading_ID " + key +
                    ", Usage_ID INTEGER NOT NULL, \"When\" TIMESTAMP NOT NULL, \"Value\" "
                    "DOUBLE PRECISION)");
    store_->execute(std::string("INSERT INTO ThermocronTbl (Serial_Number) VALUES ('") + Logger +
                    "')");
    store_->execute("INSERT INTO UsageTbl (Thermocron_ID, Running, StartDate, User_1) VALUES "
                    "(1, 1, '2024-02-01 10:00:00', 'Old fridge')");
    store_->execute("INSERT INTO FileTbl (Usage_ID, FileName) VALUES (1, '/old/a.sav')");
    store_->execute("INSERT INTO ReadingTbl (Usage_ID, \"When\", \"Value\") VALUES "
                    "(1, '2024-02-01 10:10:00', 3.5)");

    ASSERT_TRUE(db_.open(store_->address(), store_->password())) << db_.lastError();
    auto list = db_.usages(Logger);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].user[0], "Old fridge");
    EXPECT_EQ(list[0].readings, 1);
    EXPECT_EQ(list[0].files, 1);
    auto r = readingsFrom(0, 2);
    r[0].humidity = 55;
    const int u =
        db_.saveFile(Logger, "/new/b.sav", fields(0), r, mission(at(1, 9), true, at(2, 9)));
    EXPECT_GT(u, 1) << db_.lastError(); // the old usage has files: not this mission
    ASSERT_EQ(db_.readings(u).size(), 2u);
    EXPECT_EQ(db_.readings(u)[0].humidity, 55);
    EXPECT_EQ(db_.readings(1).size(), 1u);
    // Opening it again changes nothing more.
    db_.close();
    ASSERT_TRUE(db_.open(store_->address(), store_->password())) << db_.lastError();
    EXPECT_EQ(db_.usages(Logger).size(), 2u);
}

// A statement that fails among the readings (a constraint the site added) rolls the whole
// file back: no logger, usage, file or reading of it stays.
TEST_P(ResultsDatabaseTest, AFailureAmongTheReadingsStoresNothingOfTheFile) {
    if (GetParam() == Backend::Sqlite) {
        // SQLite cannot add a constraint to a table: a trigger does the same.
        store_->execute("CREATE TRIGGER NoHeatTrigger BEFORE INSERT ON ReadingTbl WHEN "
                        "NEW.\"Value\" >= 100 BEGIN SELECT RAISE(ABORT, 'too hot'); END");
    } else {
        store_->execute("ALTER TABLE ReadingTbl ADD CONSTRAINT NoHeat CHECK (\"Value\" < 100)");
    }
    auto readings = readingsFrom(0, 1000);
    readings[700].value = 150;
    EXPECT_EQ(db_.saveFile(Logger, "hot.sav", fields(0), readings), 0);
    EXPECT_NE(db_.lastError(), "");
    EXPECT_EQ(db_.error().kind, DatabaseErrorKind::Statement);
    EXPECT_EQ(count("ThermocronTbl"), 0);
    EXPECT_EQ(count("UsageTbl"), 0);
    EXPECT_EQ(count("FileTbl"), 0);
    EXPECT_EQ(count("ReadingTbl"), 0);
    // The connection is still good for the next file.
    readings[700].value = 5;
    EXPECT_GT(db_.saveFile(Logger, "ok.sav", fields(0), readings), 0) << db_.lastError();
    EXPECT_EQ(count("ReadingTbl"), 1000);
}

INSTANTIATE_TEST_SUITE_P(Backends, ResultsDatabaseTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return test::backendName(info.param); });

// The server ends the session in the middle of a file's readings (its own backend killed by a
// trigger): a clear error, nothing of the file stored, and the next open works.
TEST(ResultsDatabaseServer, ServerGoneMidTransactionStoresNothing) {
    TestDatabase store(Backend::Postgres);
    if (!store.available()) GTEST_SKIP() << "no PostgreSQL server";
    ResultsDatabase db;
    ASSERT_TRUE(db.open(store.address(), store.password())) << db.lastError();
    store.execute("CREATE FUNCTION hang_up() RETURNS trigger AS $$ BEGIN "
                  "IF NEW.\"Value\" = 99 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
                  "END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
    store.execute("CREATE TRIGGER hang_up BEFORE INSERT ON ReadingTbl FOR EACH ROW "
                  "EXECUTE FUNCTION hang_up()");
    auto readings = readingsFrom(0, 2000);
    readings[1500].value = 99;
    EXPECT_EQ(db.saveFile(Logger, "x.sav", fields(0), readings), 0);
    EXPECT_NE(db.lastError(), "");
    EXPECT_EQ(db.error().kind, DatabaseErrorKind::Connection);
    for (const char* table : {"ThermocronTbl", "UsageTbl", "FileTbl", "ReadingTbl"})
        EXPECT_EQ(store.scalar(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    // The next call connects again and works.
    readings[1500].value = 5;
    EXPECT_GT(db.saveFile(Logger, "x.sav", fields(0), readings), 0) << db.lastError();
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM ReadingTbl"), "2000");
}

TEST(ResultsDatabaseServer, WrongPasswordAndPgpassFile) {
    TestDatabase store(Backend::Postgres);
    if (!store.available()) GTEST_SKIP() << "no PostgreSQL server";
    ResultsDatabase db;
    EXPECT_FALSE(db.open(store.address(), "not the password"));
    EXPECT_NE(db.lastError().find("password"), std::string::npos) << db.lastError();
    EXPECT_EQ(db.lastError().find("not the password"), std::string::npos);
    EXPECT_EQ(db.error().kind, DatabaseErrorKind::PasswordRequired);

    // No password given: the client library reads the password file, as the tools do.
    test::TempDir dir;
    const auto pgpass = dir.file("pgpass");
    test::writeFileText(pgpass, "*:*:*:frostwick:" + store.password() + "\n");
    std::filesystem::permissions(pgpass, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
    ::setenv("PGPASSFILE", pgpass.c_str(), 1);
    const bool opened = db.open(store.address());
    ::unsetenv("PGPASSFILE");
    EXPECT_TRUE(opened) << db.lastError();
}

TEST(ResultsDatabaseInput, BadAddressesAndFiles) {
    test::TempDir dir;
    test::writeFileText(dir.file("text.db"), "These are notes, not a database.\n");
    std::filesystem::create_directory(dir.file("folder.db"));
    struct Case {
        std::string address;
        std::string says;
        DatabaseErrorKind kind;
    };
    using enum DatabaseErrorKind;
    const Case cases[] = {
        {"", "No database", BadAddress},
        {"sqlite:", "no file", BadAddress},
        {"sqlite:" + dir.file("text.db").string(), "not a database", Connection},
        {"sqlite:" + dir.file("folder.db").string(), "folder", Connection},
        {"sqlite:" + dir.file("missing/r.db").string(), "", Connection},
        {"sqlite:" + dir.file("a\nb.db").string(), "line break", BadAddress},
        {"postgresql://frostwick@localhost/db\r\nSET x", "line break", BadAddress},
        {"postgresql://frostwick:secret@localhost/db", "password", BadAddress},
        {"postgresql://frostwick@localhost/db?sslmode=disable", "options", BadAddress},
    };
    for (const Case& c : cases) {
        ResultsDatabase db;
        EXPECT_FALSE(db.open(c.address)) << c.address;
        EXPECT_NE(db.lastError().find(c.says), std::string::npos)
            << c.address << ": " << db.lastError();
        EXPECT_EQ(db.error().kind, c.kind) << c.address;
        EXPECT_EQ(db.lastError().find("secret"), std::string::npos);
        EXPECT_EQ(db.saveFile(Logger, "x.sav", fields(0), readingsFrom(0, 3)), 0);
    }
    // The text file is left as it was.
    EXPECT_EQ(test::readFileText(dir.file("text.db")), "These are notes, not a database.\n");
}

TEST(ResultsDatabaseInput, ReadOnlyFileIsNotWritten) {
    test::TempDir dir;
    const std::string path = dir.file("r.db").string();
    {
        ResultsDatabase db;
        ASSERT_TRUE(db.open("sqlite:" + path));
        ASSERT_GT(db.saveFile(Logger, "x.sav", fields(0), readingsFrom(0, 3)), 0);
    }
    const std::string before = test::readFileText(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Refused with a reason, either at the open or at the write.
    auto refused = [&] {
        ResultsDatabase db;
        if (!db.open("sqlite:" + path)) return !db.lastError().empty();
        return db.saveFile(Logger, "y.sav", fields(0), readingsFrom(3, 3)) == 0 &&
               !db.lastError().empty();
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(refused());
    } else {
        // Root writes read-only files: the attempt runs as "nobody" in a child process.
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                setresuid(65534, 65534, 65534) != 0)
                _exit(3);
            _exit(refused() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop to an unprivileged user here";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(test::readFileText(path), before); // nothing stored, not even half
}

TEST(DatabaseAddress, Forms) {
    std::string error;
    auto a = parseDatabaseAddress("postgresql://lab@db.example:5433/cold", error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->kind, DatabaseAddress::Kind::Postgres);
    EXPECT_EQ(a->user, "lab");
    EXPECT_EQ(a->host, "db.example");
    EXPECT_EQ(a->port, 5433);
    EXPECT_EQ(a->database, "cold");
    a = parseDatabaseAddress("/home/lab/results.db", error);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, DatabaseAddress::Kind::Sqlite);
    EXPECT_EQ(a->path, "/home/lab/results.db");
}

} // namespace
} // namespace fw
