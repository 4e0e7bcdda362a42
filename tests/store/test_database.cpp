#include "store/test_database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace fw::test {

namespace {

// A connection to `database` of the test server (or the SQLite file) for the test's own SQL.
QSqlDatabase connect(const std::string& name, Backend backend, const std::string& target) {
    if (QSqlDatabase::contains(QString::fromStdString(name)))
        return QSqlDatabase::database(QString::fromStdString(name));
    QSqlDatabase db;
    if (backend == Backend::Sqlite) {
        db = QSqlDatabase::addDatabase("QSQLITE", QString::fromStdString(name));
        db.setDatabaseName(QString::fromStdString(target));
    } else {
        const QUrl url(QString::fromUtf8(std::getenv("FW_TEST_PG_ADDRESS")));
        db = QSqlDatabase::addDatabase("QPSQL", QString::fromStdString(name));
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        db.setPassword(QString::fromUtf8(std::getenv("FW_TEST_PG_PASSWORD")));
        db.setDatabaseName(QString::fromStdString(target));
    }
    if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery(db).exec("SET client_min_messages TO warning");
    return db;
}

void run(QSqlDatabase db, const std::string& sql, std::string* first = nullptr) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromStdString(sql)))
        throw std::runtime_error(sql + ": " + q.lastError().text().toStdString());
    if (first) *first = q.next() ? q.value(0).toString().toStdString() : std::string();
}

} // namespace

const char* backendName(Backend backend) {
    return backend == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

TestDatabase::TestDatabase(Backend backend) : backend_(backend) {
    static std::atomic<int> counter{0};
    const int n = ++counter;
    if (backend == Backend::Sqlite) {
        address_ = "sqlite:" + dir_.file("results.db").string();
        name_ = dir_.file("results.db").string();
        admin_ = "test-sqlite-" + std::to_string(n);
        return;
    }
    const char* address = std::getenv("FW_TEST_PG_ADDRESS");
    const char* password = std::getenv("FW_TEST_PG_PASSWORD");
    if (!address || !*address || !password) return;
    name_ = "fw_test_" + std::to_string(getpid()) + "_" + std::to_string(n);
    admin_ = "test-pg-admin-" + std::to_string(n);
    {
        QSqlDatabase db = connect(admin_ + "-create", backend, "postgres");
        run(db, "CREATE DATABASE " + name_);
        db.close();
    }
    QSqlDatabase::removeDatabase(QString::fromStdString(admin_ + "-create"));
    std::string base = address;
    base = base.substr(0, base.rfind('/') + 1);
    address_ = base + name_;
    password_ = password;
}

TestDatabase::~TestDatabase() {
    if (QSqlDatabase::contains(QString::fromStdString(admin_))) {
        QSqlDatabase::database(QString::fromStdString(admin_)).close();
        QSqlDatabase::removeDatabase(QString::fromStdString(admin_));
    }
    if (backend_ == Backend::Postgres && available()) {
        try {
            QSqlDatabase db = connect(admin_ + "-drop", backend_, "postgres");
            run(db, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
            db.close();
        } catch (const std::exception&) {
        }
        QSqlDatabase::removeDatabase(QString::fromStdString(admin_ + "-drop"));
    }
}

void TestDatabase::execute(const std::string& sql) const {
    run(connect(admin_, backend_, name_), sql);
}

std::string TestDatabase::scalar(const std::string& sql) const {
    std::string first;
    run(connect(admin_, backend_, name_), sql, &first);
    return first;
}

} // namespace fw::test
