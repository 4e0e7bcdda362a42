#include "cli/cli_db.h"

#include <ostream>
#include <vector>

namespace fw::cli {

namespace {

DatabaseCommands& commands() {
    static DatabaseCommands c;
    return c;
}

int unavailable(std::ostream& err) {
    err << "frostwick-cli: the database is not available in this build\n";
    return ExitDatabase;
}

} // namespace

void setDatabaseCommands(const DatabaseCommands& c) { commands() = c; }

int importIntoDatabase(const std::string& address, std::span<const std::string> files,
                       std::ostream& out, std::ostream& err) {
    if (!commands().importFiles) return unavailable(err);
    return commands().importFiles(address, files, out, err);
}

int runDb(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.empty() || (args[0] != "import" && args[0] != "usages")) {
        err << "frostwick-cli db: give import or usages\n";
        return ExitUsage;
    }
    const std::string& what = args[0];
    std::string address, serial;
    bool json = false;
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                err << "frostwick-cli db " << what << ": " << a << " needs a value\n";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--db") {
            if (!value(address)) return ExitUsage;
        } else if (!optionsEnded && what == "usages" && a == "--serial") {
            if (!value(serial)) return ExitUsage;
        } else if (!optionsEnded && what == "usages" && a == "--json") {
            json = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            err << "frostwick-cli db " << what << ": unknown option " << a << '\n';
            return ExitUsage;
        } else if (what == "import") {
            files.push_back(a);
        } else {
            err << "frostwick-cli db usages: unexpected argument " << a << '\n';
            return ExitUsage;
        }
    }
    if (address.empty()) {
        err << "frostwick-cli db " << what << ": --db ADDRESS is required\n";
        return ExitUsage;
    }
    if (what == "import") {
        if (files.empty()) {
            err << "frostwick-cli db import: no results file given\n";
            return ExitUsage;
        }
        return importIntoDatabase(address, files, out, err);
    }
    if (!commands().listUsages) return unavailable(err);
    return commands().listUsages(address, serial, json, out, err);
}

} // namespace fw::cli
