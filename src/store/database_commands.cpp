#include "store/database_commands.h"

#include "cli/cli_analysis.h"
#include "cli/cli_db.h"
#include "cli/json_text.h"
#include "store/database_recorder.h"
#include "store/results_database.h"
#include "thermochron/conversion.h"
#include "thermochron/registration.h"

#include <filesystem>
#include <ostream>

namespace fw {

namespace {

bool openFor(ResultsDatabase& db, const std::string& address, std::ostream& err) {
    if (db.open(address)) return true;
    err << "frostwick-cli: cannot open the database: " << db.lastError() << '\n';
    return false;
}

int importFiles(const std::string& address, std::span<const std::string> files,
                std::ostream& out, std::ostream& err) {
    ResultsDatabase db;
    if (!openFor(db, address, err)) return cli::ExitDatabase;
    ThermochronOptions options = loadUserOptions();
    options.tempFormat = TempFormat::Celsius;
    int status = cli::ExitOk;
    for (const std::string& file : files) {
        const LoadedResults loaded = loadResults(file, options);
        if (!loaded.ok()) {
            err << "frostwick-cli: " << loaded.message() << '\n';
            if (status == cli::ExitOk) status = cli::ExitBadFile;
            continue;
        }
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(file, ec);
        if (ec) full = file;
        const int usage = registerResultsFile(db, full.string(), loaded);
        if (usage <= 0) {
            err << "frostwick-cli: " << file << " not stored in the database: " << db.lastError()
                << '\n';
            status = cli::ExitDatabase;
            continue;
        }
        out << "Stored " << file << " under usage " << usage << " ("
            << loaded.session().results().readingCount << " readings)\n";
    }
    return status;
}

// A stored time as the JSON outputs write times; "" stays "".
std::string storedTimeJson(const std::string& stored) {
    const auto t = parseDatabaseDateTime(stored);
    return t ? cli::jsonDateTime(*t) : stored;
}

int listUsages(const std::string& address, const std::string& serial, bool json, std::ostream& out,
               std::ostream& err) {
    ResultsDatabase db;
    if (!openFor(db, address, err)) return cli::ExitDatabase;
    const std::vector<UsageSummary> list = db.usages(serial);
    if (!db.lastError().empty()) {
        err << "frostwick-cli: " << db.lastError() << '\n';
        return cli::ExitDatabase;
    }
    for (const UsageSummary& u : list) {
        if (json) {
            cli::JsonObject o;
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
    return cli::ExitOk;
}

} // namespace

void registerDatabaseCommands() {
    cli::DatabaseCommands c;
    c.importFiles = importFiles;
    c.listUsages = listUsages;
    cli::setDatabaseCommands(c);
}

int registerResultsFile(ResultsDatabase& database, const std::string& fileName,
                        const LoadedResults& loaded) {
    const ThermochronImages& images = loaded.images();
    const bool big = images.familyCode == FamilyDS1922;
    const std::string registration = imageRegistration(images);
    DescriptionSlots slots;
    if (!slots.stringToSlots(loaded.options().memoryStructure)) slots = DescriptionSlots();
    std::span<const uint8_t> memory = big ? std::span<const uint8_t>(images.ds1922.ramPages)
                                          : std::span<const uint8_t>(images.ds1921.ramPages);
    slots.processAll(memory.first(DescriptionSlots::UserMemoryLimit));
    std::vector<std::string> texts;
    for (int n = 1; n <= slots.numberSlots(); ++n) texts.push_back(slots.slot(n).currentValue);
    const MissionRecord record = missionRecord(registration, slots, texts);
    const UsageFields fields = database.usageFields(record);
    return database.saveFile(registration, fileName, fields,
                             storedReadings(loaded.session().results()), filedMission(images));
}

} // namespace fw
