#pragma once
// frostwick-cli db import --db ADDRESS FILE.sav...  registers results files and their readings
// frostwick-cli db usages --db ADDRESS [--serial REGISTRATION] [--json]  lists the usages
// download ... --db ADDRESS registers the file it wrote the same way.
//
// ADDRESS is "sqlite:PATH" or "postgresql://USER@HOST:PORT/DATABASE"; a server's password
// comes from ~/.pgpass or PGPASSWORD, as for the PostgreSQL tools. Exit 4 when the database
// cannot be opened or written (nothing half stored; a file already written stays).

#include "cli/cli.h"

#include <span>
#include <string>
#include <vector>

namespace fw::cli {

inline constexpr int ExitDatabase = 4;

int runDb(std::span<const std::string> args, std::ostream& out, std::ostream& err);

struct DbArgs {
    std::string what;               // import or usages
    std::string address;            // --db, required
    std::string serial;             // --serial (usages)
    bool json = false;              // --json (usages)
    std::vector<std::string> files; // import: at least one
};
// The command line of db; false with the reason written to `err` when it is bad.
bool parseDbArgs(std::span<const std::string> args, DbArgs& parsed, std::ostream& err);

// Registers `files` in the database at `address` (download --db).
int importIntoDatabase(const std::string& address, std::span<const std::string> files,
                       std::ostream& out, std::ostream& err);

} // namespace fw::cli
