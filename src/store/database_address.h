#pragma once
// Where the results database is: "sqlite:PATH" (a file, created on first use) or
// "postgresql://USER@HOST:PORT/DATABASE" (a server). A password never goes in the address:
// it is asked for, or read from ~/.pgpass (or PGPASSWORD) by the PostgreSQL client library.

#include <optional>
#include <string>
#include <string_view>

namespace fw {

struct DatabaseAddress {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::string path;     // SQLite: the file
    std::string user;     // PostgreSQL: empty for the login name
    std::string host;     // empty: the local socket
    int port = 0;         // 0: the default
    std::string database; // empty: the user's own
};

// Reads an address; nullopt with `error` set (one sentence) when it is not one. A plain path
// without "sqlite:" is taken as a SQLite file, as the options' file field gives it.
std::optional<DatabaseAddress> parseDatabaseAddress(std::string_view text, std::string& error);

} // namespace fw
