/*
 * Keeps the results database on Qt SQL, either as a SQLite file or on a PostgreSQL server. Loggers
 * go in ThermocronTbl, their usages in UsageTbl, and files, readings and audit entries in FileTbl,
 * ReadingTbl and AuditTrailTbl. open parses the address, picks the driver, connects, and creates
 * the tables and any added columns in one transaction. Every public operation then runs through
 * transact: it reconnects a connection marked lost, begins a transaction, and runs Impl work that
 * throws DatabaseFailure at the first failed statement. It then commits or rolls back and leaves
 * the outcome in error_ and the log.
 */
#include "store/results_database.h"

#include "core/log.h"
#include "store/database_address.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace fw {

namespace {

// A failed statement: what to tell, with the driver's own words.
struct DatabaseFailure {
    // The driver's text, made non-empty by errorText.
    std::string message;
    // Statement unless fail or the caller sets another kind. fail gives Connection only for a
    // PostgreSQL connection error.
    DatabaseErrorKind kind = DatabaseErrorKind::Statement;
};

std::string_view kindText(DatabaseErrorKind kind) {
    switch (kind) {
    case DatabaseErrorKind::None:
        return "none";
    case DatabaseErrorKind::BadAddress:
        return "bad address";
    case DatabaseErrorKind::DriverMissing:
        return "driver missing";
    case DatabaseErrorKind::PasswordRequired:
        return "password required";
    case DatabaseErrorKind::Connection:
        return "connection";
    case DatabaseErrorKind::NotOpen:
        return "not open";
    case DatabaseErrorKind::NoSuchField:
        return "no such field";
    case DatabaseErrorKind::Statement:
        return "statement";
    }
    return "?";
}

// A failed operation goes to the log as it is told to the caller (the server's words, never
// a password: none is in them).
void logError(const DatabaseError& e) {
    // Nothing is written when e tests false or when the Store tag's warnings are off.
    if (!e || !log::enabled(log::Tag::Store, log::Level::Warning)) return;
    const std::string_view kind = kindText(e.kind);
    // %.*s is used because a string_view need not end in a NUL.
    log::writef(log::Tag::Store, log::Level::Warning, "%.*s: %s", static_cast<int>(kind.size()),
                kind.data(), e.message.c_str());
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

std::string errorText(const QSqlError& e) {
    std::string t = e.text().trimmed().toStdString();
    if (t.empty()) t = "unknown error";
    return t;
}

// A connection that could not be made: a server that wants a password (the client library
// says so in words only when none was given; the server's refusal carries SQLSTATE 28P01)
// or any other reason.
DatabaseError connectionError(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    // Either the native code or the word "password" anywhere in the text, in any case, marks the
    // failure as PasswordRequired.
    const bool password = code == QLatin1String("28P01") ||
                          e.text().contains(QLatin1String("password"), Qt::CaseInsensitive);
    return {password ? DatabaseErrorKind::PasswordRequired : DatabaseErrorKind::Connection,
            errorText(e)};
}

// Readings go in this many to a statement (4 values each, inside both engines' limits: an
// older SQLite takes at most 999).
constexpr int ReadingsPerInsert = 240;

// Every statement uses IF NOT EXISTS, so running the whole list on each open leaves an existing
// database's tables as they are. INTEGER PRIMARY KEY columns are numbered by SQLite itself.
// AuditTrailTbl.Seq is not numbered by the engine: appendAuditEntry supplies it.
const char* const SqliteSchema[] = {
    "CREATE TABLE IF NOT EXISTS CustomerTbl (Customer_ID INTEGER PRIMARY KEY, ID TEXT)",
    "CREATE INDEX IF NOT EXISTS CustomerTbl_ID ON CustomerTbl (ID)",
    "CREATE TABLE IF NOT EXISTS ThermocronTbl (Thermocron_ID INTEGER PRIMARY KEY, "
    "Serial_Number TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS UsageTbl (Usage_ID INTEGER PRIMARY KEY, "
    "Thermocron_ID INTEGER NOT NULL REFERENCES ThermocronTbl (Thermocron_ID), "
    "Customer_ID INTEGER NOT NULL DEFAULT 0, Running INTEGER, StartDate TIMESTAMP, "
    "EndDate TIMESTAMP, User_1 TEXT, User_2 TEXT, User_3 TEXT, User_4 TEXT, "
    "MissionStart TIMESTAMP)",
    "CREATE INDEX IF NOT EXISTS UsageTbl_Thermocron ON UsageTbl (Thermocron_ID)",
    "CREATE TABLE IF NOT EXISTS FileTbl (File_ID INTEGER PRIMARY KEY, "
    "Usage_ID INTEGER NOT NULL REFERENCES UsageTbl (Usage_ID), FileName TEXT)",
    "CREATE TABLE IF NOT EXISTS ReadingTbl (Reading_ID INTEGER PRIMARY KEY, "
    "Usage_ID INTEGER NOT NULL REFERENCES UsageTbl (Usage_ID), \"When\" TIMESTAMP NOT NULL, "
    "\"Value\" DOUBLE PRECISION, Humidity DOUBLE PRECISION)",
    "CREATE INDEX IF NOT EXISTS ReadingTbl_Usage_When ON ReadingTbl (Usage_ID, \"When\")",
    "CREATE TABLE IF NOT EXISTS Purchase_TypeTbl (Purchase_Type_ID INTEGER PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS PurchaseTbl (Purchase_ID INTEGER PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS AuditTrailTbl (Seq BIGINT PRIMARY KEY, Entry TEXT NOT NULL)",
};

// The same tables as SqliteSchema, with SERIAL and BIGSERIAL numbering. PostgreSQL folds these
// unquoted names to lower case, which is why upgrade and getCustomerField look up lower-case table
// names.
const char* const PostgresSchema[] = {
    "CREATE TABLE IF NOT EXISTS CustomerTbl (Customer_ID SERIAL PRIMARY KEY, ID TEXT)",
    "CREATE INDEX IF NOT EXISTS CustomerTbl_ID ON CustomerTbl (ID)",
    "CREATE TABLE IF NOT EXISTS ThermocronTbl (Thermocron_ID SERIAL PRIMARY KEY, "
    "Serial_Number TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS UsageTbl (Usage_ID SERIAL PRIMARY KEY, "
    "Thermocron_ID INTEGER NOT NULL REFERENCES ThermocronTbl (Thermocron_ID), "
    "Customer_ID INTEGER NOT NULL DEFAULT 0, Running INTEGER, StartDate TIMESTAMP, "
    "EndDate TIMESTAMP, User_1 TEXT, User_2 TEXT, User_3 TEXT, User_4 TEXT, "
    "MissionStart TIMESTAMP)",
    "CREATE INDEX IF NOT EXISTS UsageTbl_Thermocron ON UsageTbl (Thermocron_ID)",
    "CREATE TABLE IF NOT EXISTS FileTbl (File_ID SERIAL PRIMARY KEY, "
    "Usage_ID INTEGER NOT NULL REFERENCES UsageTbl (Usage_ID), FileName TEXT)",
    "CREATE TABLE IF NOT EXISTS ReadingTbl (Reading_ID BIGSERIAL PRIMARY KEY, "
    "Usage_ID INTEGER NOT NULL REFERENCES UsageTbl (Usage_ID), \"When\" TIMESTAMP NOT NULL, "
    "\"Value\" DOUBLE PRECISION, Humidity DOUBLE PRECISION)",
    "CREATE INDEX IF NOT EXISTS ReadingTbl_Usage_When ON ReadingTbl (Usage_ID, \"When\")",
    "CREATE TABLE IF NOT EXISTS Purchase_TypeTbl (Purchase_Type_ID SERIAL PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS PurchaseTbl (Purchase_ID SERIAL PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS AuditTrailTbl (Seq BIGINT PRIMARY KEY, Entry TEXT NOT NULL)",
};

// Columns later versions added, with their types: a database made before gets them when
// it is opened (every row keeps what it holds; the new columns start empty).
struct AddedColumn {
    // These three names are placed directly into an ALTER TABLE statement by upgrade.
    const char* table;
    const char* column;
    const char* type;
};
// Both columns are also in the schemas, so on a newly made database upgrade finds them present and
// adds nothing.
constexpr AddedColumn AddedColumns[] = {
    {"UsageTbl", "MissionStart", "TIMESTAMP"},
    {"ReadingTbl", "Humidity", "DOUBLE PRECISION"},
};

struct UsageRow {
    int usageId = 0;
    int customerId = 0;
    // 1 while the usage runs and 2 once it has ended, as the statements below set it.
    int running = 0;
    std::array<std::string, 4> user;
    // Formatted through databaseDateTime, so it compares as text with
    // databaseDateTime(mission.start).
    std::string missionStart; // "" when not set
    // The number of FileTbl rows that point at this usage.
    long long files = 0;
};

// A file name as it is stored: absolute, without "." or "..", symbolic links resolved
// where the file is there.
std::string normalisedFileName(const std::string& fileName) {
    std::error_code ec;
    // Resolves the part of the path that exists. If that fails, the name is made absolute and
    // normalised lexically; if that fails too, the name is stored as given.
    std::filesystem::path p = std::filesystem::weakly_canonical(fileName, ec);
    if (ec) p = std::filesystem::absolute(fileName, ec).lexically_normal();
    return ec ? fileName : p.string();
}

} // namespace

struct ResultsDatabase::Impl {
    // Registered under connection_, the name the constructor picks.
    QSqlDatabase db;
    // Chooses between the two engines' statements and transaction handling.
    bool postgres = false;
    // Set by fail on a connection error. The next transact call then opens the connection again
    // before it begins.
    bool lost = false;
    // Tells fail whether a rollback is still owed. It is set only after a successful begin.
    bool inTransaction = false;

    // Prepares and runs `sql` with `values` bound in order; throws DatabaseFailure.
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // fail throws, so the statement never runs after a failed prepare.
        if (!q.prepare(sql)) fail(q.lastError());
        // Bound by position, one value for each "?" in order.
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) fail(q.lastError());
        return q;
    }
    // A statement without values (the tables, the engine's settings).
    void execute(const char* sql) {
        QSqlQuery q(db);
        // Runs without a prepare, for table definitions and engine settings.
        if (!q.exec(QString::fromLatin1(sql))) fail(q.lastError());
    }
    // The first column of the first row as an integer (0 when there is no row).
    int integer(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = run(sql, values);
        // A NULL value also gives 0.
        return q.next() ? q.value(0).toInt() : 0;
    }
    // Rolls back at once, while the failed statement still exists (a server frees it only
    // outside the failed transaction), and throws.
    [[noreturn]] void fail(const QSqlError& e) {
        // Marked lost on SQLite as well, so transact reopens the file on the next call.
        if (e.type() == QSqlError::ConnectionError) lost = true;
        // inTransaction is cleared here, so the catch blocks in open and transact do not roll back
        // a second time.
        if (inTransaction) {
            rollback();
            inTransaction = false;
        }
        // (The SQLite driver calls a refused step a connection error too.)
        throw DatabaseFailure{errorText(e), postgres && e.type() == QSqlError::ConnectionError
                                                ? DatabaseErrorKind::Connection
                                                : DatabaseErrorKind::Statement};
    }

    // Begins a transaction; on SQLite as a writer at once (BEGIN IMMEDIATE), so that it waits
    // for another writer's lock instead of failing when it first writes after reading.
    // begin() and commit() leave what went wrong in txError.
    bool begin() { return transactionStatement("BEGIN IMMEDIATE", &QSqlDatabase::transaction); }
    bool commit() { return transactionStatement("COMMIT", &QSqlDatabase::commit); }
    void rollback() { transactionStatement("ROLLBACK", &QSqlDatabase::rollback); }
    // PostgreSQL uses QSqlDatabase's own transaction calls. SQLite runs the given statement text,
    // so its begin can be BEGIN IMMEDIATE.
    bool transactionStatement(const char* sqlite, bool (QSqlDatabase::*server)()) {
        if (postgres) {
            const bool ok = (db.*server)();
            txError = db.lastError();
            return ok;
        }
        QSqlQuery q(db);
        const bool ok = q.exec(QString::fromLatin1(sqlite));
        txError = q.lastError();
        return ok;
    }
    // The error of the last transaction statement. open and transact read it after a failed begin
    // or commit.
    QSqlError txError;

    // Adds the columns an earlier version's tables lack.
    void upgrade() {
        for (const AddedColumn& c : AddedColumns) {
            // On PostgreSQL the folded lower-case table name is the one the driver finds.
            const QString table =
                postgres ? QString::fromLatin1(c.table).toLower() : QString::fromLatin1(c.table);
            const QSqlRecord columns = db.record(table);
            bool present = false;
            // Compared without regard to case, because the server reports the folded names.
            for (int i = 0; i < columns.count(); ++i)
                present = present || columns.fieldName(i).compare(QString::fromLatin1(c.column),
                                                                  Qt::CaseInsensitive) == 0;
            if (!present) {
                // Names from the list above, never from outside; a server prepares no ALTER.
                QSqlQuery q(db);
                if (!q.exec(QString("ALTER TABLE %1 ADD COLUMN %2 %3")
                                .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column),
                                     QString::fromLatin1(c.type))))
                    fail(q.lastError());
            }
        }
    }

    static QVariant text(const std::string& s) { return QVariant(qs(s)); }
    // The local time now, in the text form every TIMESTAMP column holds.
    static QVariant now() { return QVariant(qs(databaseDateTime(nowLocal()))); }

    // Finds the logger's row or inserts one. RETURNING gives the new id in the same statement, and
    // Serial_Number is UNIQUE, so a logger never gets two rows.
    int findThermochron(const std::string& registration) {
        const QVariantList key{text(registration)};
        if (const int id = integer("SELECT Thermocron_ID FROM ThermocronTbl WHERE "
                                   "Serial_Number = ?",
                                   key))
            return id;
        return integer("INSERT INTO ThermocronTbl (Serial_Number) VALUES (?) "
                       "RETURNING Thermocron_ID",
                       key);
    }

    // Rows come oldest first (by Usage_ID), so back() is the latest usage.
    std::vector<UsageRow> usagesOf(int thermochronId) {
        QSqlQuery q = run("SELECT Usage_ID, Customer_ID, Running, User_1, User_2, User_3, User_4, "
                          "CAST(MissionStart AS TEXT), (SELECT COUNT(*) FROM FileTbl f WHERE "
                          "f.Usage_ID = u.Usage_ID) FROM UsageTbl u WHERE Thermocron_ID = ? "
                          "ORDER BY Usage_ID",
                          {thermochronId});
        std::vector<UsageRow> rows;
        while (q.next()) {
            UsageRow r;
            r.usageId = q.value(0).toInt();
            r.customerId = q.value(1).toInt();
            r.running = q.value(2).toInt();
            for (int i = 0; i < 4; ++i)
                r.user[size_t(i)] = q.value(3 + i).toString().toStdString();
            if (!q.value(7).isNull())
                r.missionStart = databaseDateTime(
                    parseDatabaseDateTime(q.value(7).toString().toStdString()).value_or(0));
            r.files = q.value(8).toLongLong();
            rows.push_back(std::move(r));
        }
        return rows;
    }

    // A new usage starts running (1) with StartDate now and no MissionStart.
    int insertUsage(int thermochronId, const UsageFields& f) {
        return integer("INSERT INTO UsageTbl (Thermocron_ID, Customer_ID, Running, StartDate, "
                       "User_1, User_2, User_3, User_4) VALUES (?, ?, 1, ?, ?, ?, ?, ?) "
                       "RETURNING Usage_ID",
                       {thermochronId, f.customerId, now(), text(f.user[0]), text(f.user[1]),
                        text(f.user[2]), text(f.user[3])});
    }

    void endUsage(int usageId) {
        // Overwrites any EndDate already set.
        run("UPDATE UsageTbl SET Running = 2, EndDate = ? WHERE Usage_ID = ?", {now(), usageId});
    }

    // The usage of a downloaded mission (see ResultsDatabase::saveFile), its state brought to
    // what the logger said.
    int missionUsage(int thermochronId, const std::vector<UsageRow>& rows, const UsageFields& f,
                     const FiledMission& mission) {
        // Chooses the usage for a mission whose start the logger reported. A usage with the same
        // MissionStart is taken first. Otherwise the latest usage is taken if it is still running
        // with no mission start and no files, as startThermochron leaves it. Failing both, a new
        // usage is inserted. Its state then follows mission.running.
        const std::string start = databaseDateTime(mission.start);
        int usage = 0;
        // When several rows match, the latest one wins.
        for (const UsageRow& r : rows)
            if (r.missionStart == start) usage = r.usageId;
        if (usage == 0 && !rows.empty() && rows.back().missionStart.empty() &&
            rows.back().files == 0 && rows.back().running == 1) {
            // Started here: the mission the start wrote.
            usage = rows.back().usageId;
            run("UPDATE UsageTbl SET MissionStart = ?, StartDate = ? WHERE Usage_ID = ?",
                {text(start), text(start), usage});
        }
        if (usage == 0) {
            // A mission not seen before: whatever ran on the logger before ended by its start.
            run("UPDATE UsageTbl SET EndDate = COALESCE(EndDate, ?), Running = 2 WHERE "
                "Thermocron_ID = ? AND Running = 1 AND (MissionStart IS NULL OR "
                "MissionStart < ?)",
                {text(start), thermochronId, text(start)});
            usage = integer("INSERT INTO UsageTbl (Thermocron_ID, Customer_ID, Running, "
                            "StartDate, MissionStart, User_1, User_2, User_3, User_4) VALUES "
                            "(?, ?, 1, ?, ?, ?, ?, ?, ?) RETURNING Usage_ID",
                            {thermochronId, f.customerId, text(start), text(start), text(f.user[0]),
                             text(f.user[1]), text(f.user[2]), text(f.user[3])});
        }
        // A running mission reopens the usage even if it was ended before. A stopped one is ended
        // at the logger's clock when that is known, or at now, keeping an EndDate already set.
        if (mission.running)
            run("UPDATE UsageTbl SET Running = 1, EndDate = NULL WHERE Usage_ID = ?", {usage});
        else
            run("UPDATE UsageTbl SET Running = 2, EndDate = COALESCE(EndDate, ?) WHERE "
                "Usage_ID = ?",
                {mission.seenAt > 0 ? text(databaseDateTime(mission.seenAt)) : now(), usage});
        return usage;
    }

    // A logger with no usage gets one. A single usage is returned whatever its state or customer.
    // Otherwise running usages are scanned.
    int findThermochronUsage(const std::string& registration, const UsageFields& f) {
        const int b = findThermochron(registration);
        if (b == 0) return 0;
        std::vector<UsageRow> rows = usagesOf(b);
        if (rows.empty()) return insertUsage(b, f);
        if (rows.size() == 1) return rows.front().usageId;
        int taken = 0;
        for (const UsageRow& r : rows) {
            if (r.running != 1) continue;
            // With no customer given, any running usage matches. Otherwise a running usage of
            // another customer is ended. Among the matches the latest wins, and if none match a
            // new usage is inserted.
            if (f.customerId <= 0 || r.customerId == f.customerId) {
                taken = r.usageId;
            } else {
                endUsage(r.usageId);
            }
        }
        return taken != 0 ? taken : insertUsage(b, f);
    }

    // Adds only readings later than the newest one stored, comparing whole seconds, and each must
    // be later than the one accepted before it. For example, with 10:00:00 stored, readings at
    // 09:50, 10:00, 10:10 and 10:10 add just one 10:10. Returns the number added.
    int saveUsage(int usageId, std::span<const StoredReading> readings) {
        QSqlQuery q =
            run("SELECT CAST(MAX(\"When\") AS TEXT) FROM ReadingTbl WHERE Usage_ID = ?", {usageId});
        DeviceDateTime last = 0;
        if (q.next() && !q.value(0).isNull())
            last = parseDatabaseDateTime(q.value(0).toString().toStdString()).value_or(0);
        // Frees the query before the inserts run on the same connection.
        q.finish();
        // Whole seconds are stored: compare what is stored.
        std::string lastText = last > 0 ? databaseDateTime(last) : std::string();
        std::vector<std::pair<QString, const StoredReading*>> fresh;
        fresh.reserve(readings.size());
        for (const StoredReading& r : readings) {
            std::string when = databaseDateTime(r.when);
            // lastText moves with every reading accepted, so readings out of order or within the
            // same second are dropped. With no stored readings the first one is always taken.
            if (!lastText.empty() && when <= lastText) continue;
            fresh.emplace_back(qs(when), &r);
            lastText = std::move(when);
        }
        insertReadings(usageId, fresh);
        return int(fresh.size());
    }

    void insertReadings(int usageId,
                        const std::vector<std::pair<QString, const StoredReading*>>& rows) {
        // full is prepared once and reused for every batch of ReadingsPerInsert rows. part is
        // prepared for the shorter last batch.
        QSqlQuery full(db), part(db);
        const auto statement = [](size_t n) {
            QString sql =
                "INSERT INTO ReadingTbl (Usage_ID, \"When\", \"Value\", Humidity) VALUES ";
            for (size_t i = 0; i < n; ++i)
                sql += i == 0 ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
            return sql;
        };
        bool fullPrepared = false;
        // For example, 500 rows go as 240 and 240 through full, then 20 through part. No rows
        // means no statement is run.
        for (size_t at = 0; at < rows.size(); at += ReadingsPerInsert) {
            const size_t n = std::min<size_t>(ReadingsPerInsert, rows.size() - at);
            QSqlQuery& q = n == ReadingsPerInsert ? full : part;
            if (&q == &part || !fullPrepared) {
                if (!q.prepare(statement(n))) fail(q.lastError());
                if (&q == &full) fullPrepared = true;
            }
            for (size_t i = 0; i < n; ++i) {
                q.addBindValue(usageId);
                const StoredReading& r = *rows[at + i].second;
                q.addBindValue(rows[at + i].first);
                q.addBindValue(r.value);
                // A reading without humidity is bound as a NULL double.
                q.addBindValue(r.humidity ? QVariant(*r.humidity)
                                          : QVariant(QMetaType(QMetaType::Double)));
            }
            if (!q.exec()) fail(q.lastError());
        }
    }
};

// Qt keys connections by name, so each object gets its own name. The atomic counter keeps names
// distinct even when objects are made on several threads.
ResultsDatabase::ResultsDatabase() : impl_(std::make_unique<Impl>()) {
    static std::atomic<int> counter{0};
    char name[48];
    std::snprintf(name, sizeof name, "frostwick-results-%d", ++counter);
    connection_ = name;
}

ResultsDatabase::~ResultsDatabase() {
    // The connection is closed and Impl's handle destroyed before removeDatabase runs once more,
    // so no handle to the named connection remains.
    close();
    impl_.reset();
    QSqlDatabase::removeDatabase(qs(connection_));
}

void ResultsDatabase::close() {
    if (impl_->db.isValid()) impl_->db.close();
    // Drops this object's handle before the named connection is removed.
    impl_->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(qs(connection_));
}

bool ResultsDatabase::isOpen() const {
    return impl_->db.isValid() && impl_->db.isOpen();
}

bool ResultsDatabase::connectionLost() const {
    return impl_->lost;
}

// connectSeconds applies only to PostgreSQL; SQLite waits up to 5 s for a busy lock instead.
bool ResultsDatabase::open(const std::string& addressText, const std::string& password,
                           int connectSeconds) {
    // Closing first lets open be called again on the same object. The error and the lost flag
    // start cleared.
    close();
    error_ = {};
    impl_->lost = false;
    std::string why;
    const auto address = parseDatabaseAddress(addressText, why);
    if (!address) {
        error_ = {DatabaseErrorKind::BadAddress, why};
        logError(error_);
        return false;
    }
    impl_->postgres = address->kind == DatabaseAddress::Kind::Postgres;
    const char* driver = impl_->postgres ? "QPSQL" : "QSQLITE";
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        error_ = {DatabaseErrorKind::DriverMissing,
                  impl_->postgres ? "PostgreSQL support is not installed (libqt6sql6-psql)."
                                  : "SQLite support is not installed (libqt6sql6-sqlite)."};
        logError(error_);
        return false;
    }
    impl_->db = QSqlDatabase::addDatabase(driver, qs(connection_));
    QSqlDatabase& db = impl_->db;
    if (impl_->postgres) {
        // Fields left empty are not set, so the client library's own defaults apply.
        if (!address->host.empty()) db.setHostName(qs(address->host));
        if (address->port > 0) db.setPort(address->port);
        if (!address->user.empty()) db.setUserName(qs(address->user));
        if (!address->database.empty()) db.setDatabaseName(qs(address->database));
        if (!password.empty()) db.setPassword(qs(password));
        // The client library takes no less than 2 s.
        db.setConnectOptions(QString("connect_timeout=%1").arg(std::max(2, connectSeconds)));
    } else {
        std::error_code ec;
        // A folder is refused before SQLite tries it. If the check itself fails (ec), the path
        // goes on to be opened.
        if (std::filesystem::is_directory(address->path, ec)) {
            error_ = {DatabaseErrorKind::Connection,
                      "The database file is a folder: " + address->path};
            logError(error_);
            return false;
        }
        db.setDatabaseName(qs(address->path));
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
    }
    if (!db.open()) {
        // Classified by connectionError as PasswordRequired or Connection.
        error_ = connectionError(db.lastError());
        close();
        logError(error_);
        return false;
    }
    try {
        if (!impl_->postgres) {
            // SQLite enforces foreign keys only when this is switched on for a connection, so the
            // REFERENCES clauses take effect only after it.
            impl_->execute("PRAGMA foreign_keys = ON");
            impl_->execute("PRAGMA journal_mode = WAL");
        } else {
            impl_->execute("SET client_min_messages TO warning"); // no "already exists" notes
        }
        // A failed begin goes through fail and is caught below.
        if (!impl_->begin()) impl_->fail(impl_->txError);
        impl_->inTransaction = true;
        try {
            if (impl_->postgres)
                for (const char* sql : PostgresSchema)
                    impl_->execute(sql);
            else
                for (const char* sql : SqliteSchema)
                    impl_->execute(sql);
            // Runs inside the same transaction as the tables, so a failure leaves neither behind.
            impl_->upgrade();
        } catch (...) {
            // fail has usually rolled back already. This rolls back only when inTransaction is
            // still set.
            if (impl_->inTransaction) impl_->rollback();
            impl_->inTransaction = false;
            throw;
        }
        // Cleared before the commit, so a failing commit throws through fail without a rollback.
        impl_->inTransaction = false;
        if (!impl_->commit()) impl_->fail(impl_->txError);
    } catch (const DatabaseFailure& f) {
        // Tables that cannot be made or read: the file or server cannot be used.
        error_ = {DatabaseErrorKind::Connection, f.message};
        close();
        logError(error_);
        return false;
    }
    return true;
}

namespace {

// Runs `work` in one transaction; on any failure everything is rolled back, `error` is set
// and `failed` returned.
template <typename T, typename Work>
T transact(ResultsDatabase::Impl& impl, DatabaseError& error, T failed, Work work) {
    error = {};
    // A database never opened, or closed since, is not reopened here.
    if (!impl.db.isValid()) {
        error = {DatabaseErrorKind::NotOpen, "The database is not open."};
        logError(error);
        return failed;
    }
    if (impl.lost || !impl.db.isOpen()) {
        // The server went away since the last call: connect again (same address and
        // password) before giving up.
        impl.db.close();
        // Reopens with the settings kept in db.
        if (!impl.db.open()) {
            error = connectionError(impl.db.lastError());
            logError(error);
            return failed;
        }
        impl.lost = false;
        // The result is not checked; it only quiets the notices again.
        if (impl.postgres) QSqlQuery(impl.db).exec("SET client_min_messages TO warning");
    }
    if (!impl.begin()) {
        // A failed begin is a Connection error only on PostgreSQL and only with a connection-type
        // error, as in fail.
        error = {impl.postgres && impl.txError.type() == QSqlError::ConnectionError
                     ? DatabaseErrorKind::Connection
                     : DatabaseErrorKind::Statement,
                 errorText(impl.txError)};
        logError(error);
        return failed;
    }
    impl.inTransaction = true;
    try {
        T result = work();
        // Cleared before the commit. A failed commit is rolled back here and reported with the
        // default Statement kind.
        impl.inTransaction = false;
        if (!impl.commit()) {
            const std::string why = errorText(impl.txError);
            impl.rollback();
            throw DatabaseFailure{why};
        }
        return result;
    } catch (const DatabaseFailure& f) {
        if (impl.inTransaction) impl.rollback();
        impl.inTransaction = false;
        error = {f.kind, f.message};
        // Was it the connection? Then the next call connects again.
        if (impl.postgres && !QSqlQuery(impl.db).exec("SELECT 1")) {
            impl.lost = true;
            error.kind = DatabaseErrorKind::Connection;
        }
        logError(error);
        return failed;
    }
}

} // namespace

// The lowest Customer_ID with that ID, or 0 when there is none or the call failed.
int ResultsDatabase::findCustomer(const std::string& id) {
    return transact(*impl_, error_, 0, [&] {
        return impl_->integer("SELECT Customer_ID FROM CustomerTbl WHERE ID = ? ORDER BY "
                              "Customer_ID",
                              {Impl::text(id)});
    });
}

// The field name is matched against the table's real columns without regard to case, and the
// driver quotes the column it finds. An unknown name gives NoSuchField and nullopt. A customer
// with no row gives "".
std::optional<std::string> ResultsDatabase::getCustomerField(const std::string& id,
                                                             const std::string& fieldName) {
    return transact(
        *impl_, error_, std::optional<std::string>(), [&]() -> std::optional<std::string> {
            // The column as the table spells it: a name is never taken from the caller.
            const QSqlRecord columns =
                impl_->db.record(impl_->postgres ? "customertbl" : "CustomerTbl");
            QString column;
            for (int i = 0; i < columns.count(); ++i)
                if (columns.fieldName(i).compare(qs(fieldName), Qt::CaseInsensitive) == 0)
                    column = columns.fieldName(i);
            if (column.isEmpty())
                throw DatabaseFailure{"The customer table has no column " + fieldName + ".",
                                      DatabaseErrorKind::NoSuchField};
            const QString quoted =
                impl_->db.driver()->escapeIdentifier(column, QSqlDriver::FieldName);
            QSqlQuery q =
                impl_->run("SELECT CAST(" + quoted +
                               " AS TEXT) FROM CustomerTbl WHERE ID = ? ORDER BY Customer_ID",
                           {Impl::text(id)});
            return q.next() ? q.value(0).toString().toStdString() : std::string();
        });
}

// Runs in a transaction because a logger not yet known is inserted.
int ResultsDatabase::findThermochron(const std::string& registration) {
    return transact(*impl_, error_, 0, [&] { return impl_->findThermochron(registration); });
}

int ResultsDatabase::findThermochronUsage(const std::string& registration,
                                          const UsageFields& fields) {
    return transact(*impl_, error_, 0,
                    [&] { return impl_->findThermochronUsage(registration, fields); });
}

// Ends every running usage of the logger (at now, unless EndDate is already set) and returns the
// new usage's id.
int ResultsDatabase::startThermochron(const std::string& registration, const UsageFields& fields) {
    return transact(*impl_, error_, 0, [&] {
        const int b = impl_->findThermochron(registration);
        if (b == 0) return 0;
        impl_->run("UPDATE UsageTbl SET EndDate = COALESCE(EndDate, ?), Running = 2 WHERE "
                   "Thermocron_ID = ? AND Running = 1",
                   {Impl::now(), b});
        return impl_->insertUsage(b, fields);
    });
}

// findThermochronUsage may create the usage it returns, so a logger with no usage gets one that is
// ended at once.
int ResultsDatabase::endThermochron(const std::string& registration, const UsageFields& fields) {
    return transact(*impl_, error_, 0, [&] {
        const int u = impl_->findThermochronUsage(registration, fields);
        if (u > 0) impl_->endUsage(u);
        return u;
    });
}

int ResultsDatabase::saveFile(const std::string& registration, const std::string& fileName,
                              const UsageFields& fields, std::span<const StoredReading> readings,
                              const FiledMission& mission) {
    return transact(*impl_, error_, 0, [&] {
        const int a = impl_->findThermochron(registration);
        std::vector<UsageRow> rows = impl_->usagesOf(a);
        int usage = 0;
        // With a mission start known, the usage follows the mission. Otherwise the choice depends
        // on the existing rows and the file's fields.
        if (mission.start > 0) {
            usage = impl_->missionUsage(a, rows, fields, mission);
        } else if (rows.empty()) {
            // A logger seen for the first time: its first usage, with this file's fields.
            usage = impl_->insertUsage(a, fields);
        } else if (rows.size() == 1 || fields.customerId < 1) {
            usage = rows.back().usageId;
        } else {
            const UsageRow& last = rows.back();
            // Same customer and the same four user fields keep the latest usage. Anything else
            // ends it if it is running and starts a new one.
            if (last.customerId == fields.customerId && last.user == fields.user) {
                usage = last.usageId;
            } else {
                if (last.running == 1) impl_->endUsage(last.usageId);
                usage = impl_->insertUsage(a, fields);
            }
        }
        const QVariant name = Impl::text(normalisedFileName(fileName));
        // A file name is registered only once across all usages. A name already present keeps its
        // first usage, but the readings still go into the usage chosen here.
        if (impl_->integer("SELECT COUNT(*) FROM FileTbl WHERE FileName = ?", {name}) == 0)
            impl_->run("INSERT INTO FileTbl (Usage_ID, FileName) VALUES (?, ?)", {usage, name});
        // The count of readings added is not returned; the Usage_ID is.
        impl_->saveUsage(usage, readings);
        return usage;
    });
}

int ResultsDatabase::saveUsage(int usageId, std::span<const StoredReading> readings) {
    // -1 on failure, so that it differs from 0 readings added.
    return transact(*impl_, error_, -1, [&] { return impl_->saveUsage(usageId, readings); });
}

UsageFields ResultsDatabase::usageFields(const MissionRecord& record) {
    UsageFields f;
    // findCustomer runs its own transaction; on failure customerId stays 0 and lastError() holds
    // why.
    if (!record.customerKey.empty()) f.customerId = findCustomer(record.customerKey);
    // Only the first four fields are used; missing ones stay empty.
    for (size_t i = 0; i < record.fields.size() && i < 4; ++i)
        f.user[i] = record.fields[i].second;
    return f;
}

std::vector<UsageSummary> ResultsDatabase::usages(const std::string& registration) {
    return transact(*impl_, error_, std::vector<UsageSummary>(), [&] {
        QString sql =
            "SELECT u.Usage_ID, t.Serial_Number, u.Customer_ID, u.Running, "
            "CAST(u.StartDate AS TEXT), CAST(u.EndDate AS TEXT), u.User_1, u.User_2, u.User_3, "
            "u.User_4, (SELECT COUNT(*) FROM ReadingTbl r WHERE r.Usage_ID = u.Usage_ID), "
            "(SELECT COUNT(*) FROM FileTbl f WHERE f.Usage_ID = u.Usage_ID) "
            "FROM UsageTbl u JOIN ThermocronTbl t ON t.Thermocron_ID = u.Thermocron_ID";
        QVariantList values;
        // An empty registration lists the usages of every logger.
        if (!registration.empty()) {
            sql += " WHERE t.Serial_Number = ?";
            values.push_back(Impl::text(registration));
        }
        sql += " ORDER BY u.Usage_ID";
        QSqlQuery q = impl_->run(sql, values);
        std::vector<UsageSummary> list;
        while (q.next()) {
            UsageSummary s;
            s.usageId = q.value(0).toInt();
            s.serialNumber = q.value(1).toString().toStdString();
            s.customerId = q.value(2).toInt();
            s.running = q.value(3).toInt();
            s.startDate = q.value(4).toString().toStdString();
            s.endDate = q.value(5).toString().toStdString();
            for (int i = 0; i < 4; ++i)
                s.user[size_t(i)] = q.value(6 + i).toString().toStdString();
            s.readings = q.value(10).toLongLong();
            s.files = q.value(11).toLongLong();
            list.push_back(std::move(s));
        }
        return list;
    });
}

std::vector<StoredReading> ResultsDatabase::readings(int usageId) {
    return transact(*impl_, error_, std::vector<StoredReading>(), [&] {
        QSqlQuery q = impl_->run("SELECT CAST(\"When\" AS TEXT), \"Value\", Humidity FROM "
                                 "ReadingTbl WHERE Usage_ID = ? ORDER BY \"When\"",
                                 {usageId});
        std::vector<StoredReading> list;
        while (q.next()) {
            // A time that does not parse becomes 0.
            StoredReading r{parseDatabaseDateTime(q.value(0).toString().toStdString()).value_or(0),
                            q.value(1).toDouble()};
            if (!q.value(2).isNull()) r.humidity = q.value(2).toDouble();
            list.push_back(r);
        }
        return list;
    });
}

bool ResultsDatabase::appendAuditEntry(const std::function<std::pair<long long, std::string>(
                                           long long lastSeq, const std::string& last)>& next) {
    return transact(*impl_, error_, false, [&] {
        // SQLite's writers already wait for each other (BEGIN IMMEDIATE); a server's are
        // made to, so that no two entries get the same number.
        if (impl_->postgres) impl_->execute("LOCK TABLE AuditTrailTbl IN EXCLUSIVE MODE");
        // The newest entry by Seq. An empty table leaves 0 and "".
        QSqlQuery q = impl_->run("SELECT Seq, Entry FROM AuditTrailTbl ORDER BY Seq DESC LIMIT 1");
        long long lastSeq = 0;
        std::string last;
        if (q.next()) {
            lastSeq = q.value(0).toLongLong();
            last = q.value(1).toString().toStdString();
        }
        // A Seq already in the table fails the INSERT on the primary key, and the whole append is
        // rolled back and returns false.
        const auto [seq, entry] = next(lastSeq, last);
        impl_->run("INSERT INTO AuditTrailTbl (Seq, Entry) VALUES (?, ?)",
                   {QVariant::fromValue<qlonglong>(seq), Impl::text(entry)});
        return true;
    });
}

std::optional<std::vector<std::string>> ResultsDatabase::auditEntries() {
    // nullopt on failure, so a failed read differs from an empty trail.
    return transact(*impl_, error_, std::optional<std::vector<std::string>>(), [&] {
        QSqlQuery q = impl_->run("SELECT Entry FROM AuditTrailTbl ORDER BY Seq");
        std::vector<std::string> lines;
        while (q.next())
            lines.push_back(q.value(0).toString().toStdString());
        return std::optional<std::vector<std::string>>(std::move(lines));
    });
}

std::string databaseDateTime(DeviceDateTime value) {
    // The same text goes into every TIMESTAMP column, and saveUsage and missionUsage compare
    // values in this form.
    return formatDateTime("yyyy-mm-dd hh:nn:ss", value);
}

std::optional<DeviceDateTime> parseDatabaseDateTime(const std::string& text) {
    // Servers may add fractions of a second or a "T": whole seconds are what is stored.
    std::string t = text.substr(0, 19);
    // Keeping 19 characters drops a fraction such as ".123". A 'T' at position 10 becomes the
    // space the format expects.
    if (t.size() > 10 && t[10] == 'T') t[10] = ' ';
    return parseDateTime(t, "yyyy-mm-dd hh:nn:ss");
}

} // namespace fw
