#pragma once
// ResultsDatabase: the loggers, their missions ("usages"), the customers they serve, the
// results files written and their readings, in a SQLite file or on a PostgreSQL server.
//
// Tables (created on first use, column names as sites' own queries know them):
//   CustomerTbl   Customer_ID (key), ID (the customer's own identifier), further columns a
//                 site adds (looked up by name, without regard to case)
//   ThermocronTbl Thermocron_ID (key), Serial_Number (the registration text, unique)
//   UsageTbl      Usage_ID (key), Thermocron_ID, Customer_ID (0: none), Running (1 running,
//                 2 ended), StartDate, EndDate, User_1 .. User_4, MissionStart (the logger's
//                 mission start the usage is; empty for a usage started here and not yet
//                 downloaded)
//   FileTbl       File_ID (key), Usage_ID, FileName (the normalised absolute path, once)
//   ReadingTbl    Reading_ID (key), Usage_ID, "When", "Value" (°C), Humidity (%RH, empty
//                 without); index (Usage_ID, "When")
//
// Every value goes in as a bound parameter; each operation is one transaction, so a failure
// (a server gone, a full disk, a constraint) leaves nothing half stored and says why in
// error() (lastError() its sentence). A write transaction takes the write lock when it begins, so
// that writers of one SQLite file wait for each other (up to 5 s) instead of failing. Opening a
// database made by an earlier version adds the missing columns; nothing stored is changed.
//
// Date-times are stored as wall-clock "yyyy-mm-dd hh:nn:ss" without a zone: readings, a
// downloaded mission's start and the end of a mission seen stopped are the logger's clock;
// a usage started or ended here without a download is the workstation's local clock.

#include "core/date_time.h"
#include "reader/mission_record.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw {

// The usage columns a mission carries besides its logger.
struct UsageFields {
    int customerId = 0;
    std::array<std::string, 4> user; // User_1 .. User_4
};

struct StoredReading {
    DeviceDateTime when = 0;
    double value = 0;                    // °C
    std::optional<double> humidity = {}; // %RH (DS1923)
};

// The mission a results file holds, as the logger told it at the download.
struct FiledMission {
    DeviceDateTime start = 0;  // mission start on the logger's clock; 0: not known
    bool running = true;       // the logger's status said the mission was running
    DeviceDateTime seenAt = 0; // the logger's clock when it was read
};

// What kind of failure the last operation met; the sentence says it to a person, the kind
// tells a caller what to do about it.
enum class DatabaseErrorKind {
    None,
    BadAddress,       // the address is not one (database_address.h)
    DriverMissing,    // the SQL driver for that kind of database is not installed
    PasswordRequired, // the server wants a password, or refused the one given
    Connection,       // the server or the file cannot be reached or used
    NotOpen,          // nothing is open
    NoSuchField,      // a customer column that the table does not have
    Statement,        // the engine refused a statement (a constraint, a full disk, ...)
};

struct DatabaseError {
    DatabaseErrorKind kind = DatabaseErrorKind::None;
    std::string message; // one sentence, the server's words appended; "" when none
    explicit operator bool() const { return kind != DatabaseErrorKind::None; }
};

struct UsageSummary {
    int usageId = 0;
    std::string serialNumber;
    int customerId = 0;
    int running = 0;
    std::string startDate, endDate; // "" when not set
    std::array<std::string, 4> user;
    long long readings = 0;
    long long files = 0;
};

class ResultsDatabase {
public:
    ResultsDatabase();
    ~ResultsDatabase();
    ResultsDatabase(const ResultsDatabase&) = delete;
    ResultsDatabase& operator=(const ResultsDatabase&) = delete;

    // Opens `address` (database_address.h), creating a missing SQLite file and any missing
    // table. `password`: for a server that asks for one (kept in memory only; empty: the
    // client library's ~/.pgpass or PGPASSWORD). `connectSeconds`: how long a server may take
    // to answer before the connection is given up. False with error() set.
    bool open(const std::string& address, const std::string& password = {},
              int connectSeconds = DefaultConnectSeconds);
    static constexpr int DefaultConnectSeconds = 10;
    void close();
    bool isOpen() const;
    // What the last failed operation met; None after a success.
    const DatabaseError& error() const { return error_; }
    // Its sentence (the server's words appended); "" after a success.
    const std::string& lastError() const { return error_.message; }
    // True when the last failure was the connection itself (server gone, file unusable).
    bool connectionLost() const;

    // Customer_ID of the customer whose ID is `id`; 0 when absent (nothing inserted).
    int findCustomer(const std::string& id);
    // The column `fieldName` (any case) of the customer `id`: its text, "" when there is no
    // such customer; nullopt on failure, with error() NoSuchField when the table has no such
    // column.
    std::optional<std::string> getCustomerField(const std::string& id,
                                                const std::string& fieldName);
    // Thermocron_ID of the logger, added on first sight; 0 on failure.
    int findThermochron(const std::string& registration);
    // The usage of the logger's running mission for that customer (a new one when none).
    int findThermochronUsage(const std::string& registration, const UsageFields& fields);
    // A mission was written: running usages of the logger end, a new one starts. Returns
    // the new Usage_ID, 0 on failure.
    int startThermochron(const std::string& registration, const UsageFields& fields);
    // A mission was stopped: its usage ends. Usage_ID ended, <= 0 on failure.
    int endThermochron(const std::string& registration, const UsageFields& fields);
    // A results file was written: the logger, its usage, the file (once) and the readings
    // newer than those stored, in one transaction. With the mission known, the usage is that
    // mission's: the usage with its start, else the usage a start recorded here left without
    // a file, else a new one (running usages of the logger end); its Running and EndDate
    // follow the logger's status. Without it, the last usage (a new one when the customer or
    // the user fields changed). Usage_ID the file was filed under, 0 on failure (nothing
    // stored).
    int saveFile(const std::string& registration, const std::string& fileName,
                 const UsageFields& fields, std::span<const StoredReading> readings,
                 const FiledMission& mission = {});
    // Readings of `usageId` later than its last stored one; the number added, -1 on failure.
    int saveUsage(int usageId, std::span<const StoredReading> readings);

    // The usage columns of a mission record: its customer key looked up, its fields in order.
    UsageFields usageFields(const MissionRecord& record);

    // Usages (with their logger's registration and reading count), of one logger when
    // `registration` is given, in Usage_ID order. Empty with lastError() set on failure.
    std::vector<UsageSummary> usages(const std::string& registration = {});
    // One usage's readings in time order.
    std::vector<StoredReading> readings(int usageId);

    // The audit trail's table (AuditTrailTbl): each entry kept under its number as the one
    // line of JSON the trail's file holds. `next` is given the last entry's number and line
    // (0 and "" while there is none) and makes the next entry's number and line; reading the last
    // and adding the next are one transaction that keeps other writers waiting. False with error()
    // set.
    bool appendAuditEntry(const std::function<std::pair<long long, std::string>(
                              long long lastSeq, const std::string& last)>& next);
    // Every entry's line in the order of their numbers; nullopt with error() set on failure.
    std::optional<std::vector<std::string>> auditEntries();

    // The connection's name for QSqlDatabase::database() (tests reach the tables with it).
    const std::string& connectionName() const { return connection_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string connection_;
    DatabaseError error_;
};

// The text a date-time is stored as, and back (nullopt for anything else).
std::string databaseDateTime(DeviceDateTime value);
std::optional<DeviceDateTime> parseDatabaseDateTime(const std::string& text);

} // namespace fw
