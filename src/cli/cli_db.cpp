#include "cli/cli_db.h"

#include "cli/cli_analysis.h"
#include "cli/cli_evidence.h"
#include "cli/json_text.h"
#include "store/database_commands.h"
#include "store/results_database.h"
#include "thermochron/conversion.h"

#include <filesystem>
#include <ostream>
#include <vector>

namespace fw::cli {

namespace {

bool openFor(ResultsDatabase& db, const std::string& address, std::ostream& err) {
    if (db.open(address)) return true;
    err << "frostwick-cli: cannot open the database: " << db.lastError() << '\n';
    return false;
}

} // namespace

int importIntoDatabase(const std::string& address, std::span<const std::string> files,
                       std::ostream& out, std::ostream& err) {
    ResultsDatabase db;
    if (!openFor(db, address, err)) return ExitDatabase;
    ThermochronOptions options = loadUserOptions();
    options.tempFormat = TempFormat::Celsius;
    int status = ExitOk;
    for (const std::string& file : files) {
        const LoadedResults loaded = loadResults(file, options);
        if (!loaded.ok()) {
            err << "frostwick-cli: " << loaded.message() << '\n';
            if (status == ExitOk) status = ExitBadFile;
            continue;
        }
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(file, ec);
        if (ec) full = file;
        const int usage = registerResultsFile(db, full.string(), loaded);
        if (usage <= 0) {
            err << "frostwick-cli: " << file << " not stored in the database: " << db.lastError()
                << '\n';
            status = ExitDatabase;
            continue;
        }
        recordAction("db_import", file, {}, err,
                     JsonObject().text("database", address).number("usage", usage).str());
        out << "Stored " << file << " under usage " << usage << " ("
            << loaded.session().results().readingCount << " readings)\n";
    }
    return status;
}

namespace {

// A stored time as the JSON outputs write times; "" stays "".
std::string storedTimeJson(const std::string& stored) {
    const auto t = parseDatabaseDateTime(stored);
    return t ? jsonDateTime(*t) : stored;
}

int listUsages(const std::string& address, const std::string& serial, bool json, std::ostream& out,
               std::ostream& err) {
    ResultsDatabase db;
    if (!openFor(db, address, err)) return ExitDatabase;
    const std::vector<UsageSummary> list = db.usages(serial);
    if (db.error()) {
        err << "frostwick-cli: " << db.lastError() << '\n';
        return ExitDatabase;
    }
    for (const UsageSummary& u : list) {
        if (json) {
            JsonObject o;
            o.number("usage_id", u.usageId)
                .text("serial_number", u.serialNumber)
                .number("customer_id", u.customerId)
                .boolean("running", u.running == 1)
                .text("start_date", storedTimeJson(u.startDate))
                .text("end_date", storedTimeJson(u.endDate))
                .text("user_1", u.user[0])
                .text("user_2", u.user[1])
                .text("user_3", u.user[2])
                .text("user_4", u.user[3])
                .number("files", u.files)
                .number("readings", u.readings);
            out << o.str() << '\n';
        } else {
            out << u.usageId << "  " << u.serialNumber << "  "
                << (u.running == 1 ? "running" : "ended") << "  " << u.readings << " readings  "
                << u.files << " files  " << u.startDate << (u.endDate.empty() ? "" : " - ")
                << u.endDate << '\n';
        }
    }
    return ExitOk;
}

} // namespace

bool parseDbArgs(std::span<const std::string> args, DbArgs& parsed, std::ostream& err) {
    if (args.empty() || (args[0] != "import" && args[0] != "usages")) {
        err << "frostwick-cli db: give import or usages\n";
        return false;
    }
    const std::string& what = parsed.what = args[0];
    std::string& address = parsed.address;
    std::string& serial = parsed.serial;
    bool& json = parsed.json;
    std::vector<std::string>& files = parsed.files;
    bool optionsEnded = false;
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
            if (!value(address)) return false;
        } else if (!optionsEnded && what == "usages" && a == "--serial") {
            if (!value(serial)) return false;
        } else if (!optionsEnded && what == "usages" && a == "--json") {
            json = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            err << "frostwick-cli db " << what << ": unknown option " << a << '\n';
            return false;
        } else if (what == "import") {
            files.push_back(a);
        } else {
            err << "frostwick-cli db usages: unexpected argument " << a << '\n';
            return false;
        }
    }
    if (address.empty()) {
        err << "frostwick-cli db " << what << ": --db ADDRESS is required\n";
        return false;
    }
    if (what == "import" && files.empty()) {
        err << "frostwick-cli db import: no results file given\n";
        return false;
    }
    return true;
}

int runDb(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    DbArgs a;
    if (!parseDbArgs(args, a, err)) return ExitUsage;
    if (a.what == "import") return importIntoDatabase(a.address, a.files, out, err);
    return listUsages(a.address, a.serial, a.json, out, err);
}

} // namespace fw::cli
