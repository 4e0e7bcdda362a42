#pragma once
// The results database as the desktop program uses it: opened, read and written on a thread of
// its own (a database connection is used only on the thread that opened it), so that a server
// that is slow or gone, or a SQLite file another program holds locked, never stops the window.
// Every answer comes back on the main thread, to a callback that is not called once the
// receiver given at construction is gone.

#include "desk/serial_worker.h"
#include "reader/mission_record.h"
#include "store/results_database.h"
#include "thermochron/description_slots.h"
#include "thermochron/memory_image.h"
#include "thermochron/results_record.h"
#include "thermochron/thermochron_options.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fw::desk {

// What a customer lookup found: whether the customer is there, and for each field asked the
// text of that column (a field the table lacks, or that could not be read, is left out).
struct CustomerLookup {
    bool found = false;
    DatabaseError error;                                     // set when the lookup itself failed
    std::vector<std::pair<std::string, std::string>> values; // (field asked, text)
};

class DatabaseService : public FinishedAtClose {
public:
    enum class State { Closed, Opening, Open };

    // `receiver`: the main-thread object whose life bounds the answers.
    explicit DatabaseService(QObject* receiver);
    // Runs the opens and writes not yet run (each at most its own time-out), skips the lookups
    // and closes the database on its thread; no answer comes any more.
    ~DatabaseService() override;
    DatabaseService(const DatabaseService&) = delete;
    DatabaseService& operator=(const DatabaseService&) = delete;

    // Opens `address`; `done` is told how it went (kind None: open). Calls made while it opens
    // wait for it; if it fails, a write answers with the open's error (the record is not
    // written) and any other call does nothing.
    void open(const std::string& address, const std::string& password, int connectSeconds,
              std::function<void(const DatabaseError&)> done);
    // Opens `address` with the password given earlier in this run; a server that wants one
    // (none known, or the one known refused) has it asked once through `askPassword` (on the
    // main thread), kept for the run when it worked. Calls made meanwhile wait until the
    // password is given and tried, or declined. `done` as for open().
    void connect(const std::string& address, int connectSeconds,
                 std::function<std::optional<std::string>()> askPassword,
                 std::function<void(const DatabaseError&)> done);
    // Closes the database; calls not yet run do nothing (a password still to be asked is not).
    void close();
    State state() const { return state_; }
    bool isOpen() const { return state_ == State::Open; }

    // A saved results file with its readings and mission, filed under the usage its record
    // names. `done` is told the failure (also the open's, when the open it waited for failed),
    // or kind None (also when no database is open or opening).
    void saveFile(const MissionRecord& record, const std::string& fileName,
                  std::vector<StoredReading> readings, const FiledMission& mission,
                  std::function<void(const DatabaseError&)> done);
    // The same for the results the window shows: the logger of `images`, the usage its
    // description slots name, the readings of `results`.
    void saveResults(const ThermochronImages& images, const DescriptionSlots& descriptions,
                     const ResultsRecord& results, const std::string& fileName,
                     std::function<void(const DatabaseError&)> done);
    // A results file written by another program (a collector), read and filed.
    void registerFile(const std::filesystem::path& file, const ThermochronOptions& options,
                      std::function<void(const DatabaseError&)> done);
    // The customer `id` and the columns `fields` of its row; `done` is not called when no
    // database is open.
    void findCustomer(const std::string& id, const std::vector<std::string>& fields,
                      std::function<void(CustomerLookup)> done);
    // The customer `id` and the columns the description slots in use take from the customer
    // table (slots 1 to 14); each value found is named by its slot's number in `filled`.
    void findCustomer(
        const std::string& id, const DescriptionSlots& descriptions,
        std::function<void(CustomerLookup, std::vector<std::pair<int, std::string>> filled)> done);

    // Mission starts and ends recorded as usages, on the database's thread; `failed` is told
    // the database's sentence on the main thread when one could not be recorded (also when
    // the open it waited for failed).
    std::shared_ptr<MissionRecorder> recorder(std::function<void(const std::string&)> failed);

    // Runs `job` with the open database on its thread and hands its result to `done` (tests
    // and the rarer lookups); nullopt when no database was open to run it (at once when none
    // is open or opening). A write asked for is run even when the program closes; a lookup
    // (AtClose::Drop) is not.
    template <class Result>
    void with(std::function<Result(ResultsDatabase&)> job,
              std::function<void(std::optional<Result>)> done,
              SerialWorker::AtClose atClose = SerialWorker::AtClose::Finish) {
        postJob<Result>(std::move(job), {}, std::move(done), atClose);
    }
    // As with(), for a record asked for: when the open it waited for failed (or the password
    // was declined), `notWritten` makes the answer from the open's error, so that the caller
    // can say the record was not written.
    template <class Result>
    void write(std::function<Result(ResultsDatabase&)> job,
               std::function<Result(const DatabaseError&)> notWritten,
               std::function<void(std::optional<Result>)> done) {
        postJob<Result>(std::move(job), std::move(notWritten), std::move(done),
                        SerialWorker::AtClose::Finish);
    }

    // Calls posted and not yet answered.
    int pending() const { return worker_.pending(); }

    // At close the opens and writes asked for still run and answer (a save queued behind an
    // open waits for it); the lookups not yet run are dropped.
    void beginClosing() override { worker_.beginClosing(); }
    int pendingToFinish() const override { return worker_.pendingToFinish(); }
    void afterJobsToFinish(std::function<void()> done) override {
        worker_.afterJobsToFinish(receiver_, std::move(done));
    }

private:
    // Made here, used and closed only on the worker's thread.
    struct Connection {
        ResultsDatabase database;
        bool opened = false;
        DatabaseError openError; // why the last open failed
    };
    struct PasswordAsk;

    // Opens `address` with `password`; a server that wants another has it asked through
    // `askPassword` (when given) while the calls queued behind wait.
    void openAsking(const std::string& address, const std::string& password, int connectSeconds,
                    std::function<std::optional<std::string>()> askPassword,
                    std::function<void(const DatabaseError&)> done);
    // Lets an open waiting for a password go on without one.
    void dropPasswordAsk();

    // with() and write(): `notWritten` (may be empty) answers when the open failed.
    template <class Result>
    void postJob(std::function<Result(ResultsDatabase&)> job,
                 std::function<Result(const DatabaseError&)> notWritten,
                 std::function<void(std::optional<Result>)> done, SerialWorker::AtClose atClose) {
        if (state_ == State::Closed) { // nothing to wait for
            if (done) done(std::nullopt);
            return;
        }
        worker_.post<std::optional<Result>>(
            [connection = connection_, job = std::move(job),
             notWritten = std::move(notWritten)]() -> std::optional<Result> {
                // Opened once: a connection lost since is made again by the call itself.
                if (!connection->opened) {
                    if (notWritten && connection->openError)
                        return notWritten(connection->openError);
                    return std::nullopt;
                }
                return job(connection->database);
            },
            receiver_,
            [done = std::move(done)](std::optional<Result> r) {
                if (done) done(std::move(r));
            },
            atClose);
    }

    QPointer<QObject> receiver_;
    std::shared_ptr<Connection> connection_;
    State state_ = State::Closed;
    std::string password_;                     // asked once per run, never stored
    int generation_ = 0;                       // which open() the state belongs to
    std::shared_ptr<PasswordAsk> passwordAsk_; // the last connect()'s, while it may ask
    SerialWorker worker_;
};

} // namespace fw::desk
