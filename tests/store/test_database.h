#pragma once
// A fresh, empty results database for a test: a SQLite file in a temporary folder, or a
// database of its own on the throwaway PostgreSQL server that scripts/test-postgres.sh runs
// (FW_TEST_PG_ADDRESS, FW_TEST_PG_PASSWORD), dropped afterwards.

#include "support/temp_dir.h"

#include <string>

namespace fw::test {

enum class Backend { Sqlite, Postgres };

class TestDatabase {
public:
    // For Postgres without a server, available() is false (the test skips).
    explicit TestDatabase(Backend backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool available() const { return !address_.empty(); }
    Backend backend() const { return backend_; }
    const std::string& address() const { return address_; }
    const std::string& password() const { return password_; }
    // Runs SQL as the server's superuser (or on the SQLite file) outside the program's code;
    // throws std::runtime_error on failure.
    void execute(const std::string& sql) const;
    // The first column of the first row, as text ("" when none).
    std::string scalar(const std::string& sql) const;

private:
    Backend backend_;
    TempDir dir_;
    std::string address_, password_, name_, admin_;
};

const char* backendName(Backend backend);

} // namespace fw::test
