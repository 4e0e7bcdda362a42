/*
 * Runs all results-database work as steps on one serial worker thread and answers on the
 * receiver's thread. A shared Connection holds the database and whether it opened. open(),
 * connect() and close() post steps that change it, and each write or lookup queued after them
 * finds whatever they left. A generation counter lets only the latest open or close set state_.
 * connect() can hold the worker thread while a password is asked on the main thread through a
 * PasswordAsk. Mission starts and ends reach the same queue through recorder().
 */
#include "desk/database_service.h"

#include "store/database_commands.h"
#include "store/database_recorder.h"
#include "thermochron/conversion.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <mutex>

namespace fw::desk {

namespace {

// A write with no database open to take it has nothing to report.
std::function<void(std::optional<DatabaseError>)>
noneWhenClosed(std::function<void(const DatabaseError&)> done) {
    // A nullopt error, meaning no database was open, reaches done as a default DatabaseError.
    return [done = std::move(done)](std::optional<DatabaseError> error) {
        if (done) done(error.value_or(DatabaseError{}));
    };
}

// A write whose open failed answers with the open's error.
DatabaseError openFailed(const DatabaseError& open) {
    // Passes the open's error on unchanged, so a write queued after a failed open reports why the
    // open failed.
    return open;
}

} // namespace

// Steps capture the connection's shared pointer rather than this, so each step keeps the
// connection alive while it runs on the worker.
DatabaseService::DatabaseService(QObject* receiver)
    : receiver_(receiver), connection_(std::make_shared<Connection>()),
      worker_("results database") {}

// The password a connect() asks for on the main thread while its open waits for it on the
// database's thread (and with it every call queued behind that open).
struct DatabaseService::PasswordAsk {
    // The first answer counts; nullopt: declined, or no longer wanted.
    void answer(std::optional<std::string> password) {
        const std::lock_guard lock(mutex);
        // Only the first answer is stored; later ones, including the nullopt from
        // dropPasswordAsk(), are ignored.
        if (answered) return;
        answered = true;
        given = std::move(password);
        changed.notify_all();
    }
    bool isAnswered() {
        const std::lock_guard lock(mutex);
        return answered;
    }
    std::optional<std::string> wait() {
        std::unique_lock lock(mutex);
        // Blocks the worker thread until an answer exists; the predicate also covers an answer
        // given before the wait began.
        changed.wait(lock, [this] { return answered; });
        return given;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    std::optional<std::string> given;
};

DatabaseService::~DatabaseService() {
    dropPasswordAsk(); // an open waiting for it would keep the thread from ending
    worker_.finish([connection = connection_] {
        connection->opened = false;
        connection->database.close();
    });
}

void DatabaseService::dropPasswordAsk() {
    // Answering nullopt wakes a waiting open, which then returns its PasswordRequired error
    // without trying again.
    if (passwordAsk_) passwordAsk_->answer(std::nullopt);
    passwordAsk_.reset();
}

void DatabaseService::open(const std::string& address, const std::string& password,
                           int connectSeconds, std::function<void(const DatabaseError&)> done) {
    openAsking(address, password, connectSeconds, nullptr, std::move(done));
}

void DatabaseService::connect(const std::string& address, int connectSeconds,
                              std::function<std::optional<std::string>()> askPassword,
                              std::function<void(const DatabaseError&)> done) {
    // connect() first tries the password kept from an earlier asked password that worked.
    openAsking(address, password_, connectSeconds, std::move(askPassword), std::move(done));
}

void DatabaseService::openAsking(const std::string& address, const std::string& password,
                                 int connectSeconds,
                                 std::function<std::optional<std::string>()> askPassword,
                                 std::function<void(const DatabaseError&)> done) {
    dropPasswordAsk();
    state_ = State::Opening;
    // Each open takes a new generation, and its reply sets state_ only if no open or close came
    // after it. For example, open (1) then close (2): the reply for 1 leaves state_ Closed.
    const int generation = ++generation_;
    // Without askPassword no PasswordAsk exists, so a PasswordRequired error is returned as it is.
    auto ask = askPassword ? std::make_shared<PasswordAsk>() : nullptr;
    passwordAsk_ = ask;
    struct Opened {
        DatabaseError error;
        std::optional<std::string> asked; // the password asked and tried
    };
    worker_.post<Opened>(
        [connection = connection_, address, known = password, connectSeconds, ask,
         askPassword = std::move(askPassword), guard = receiver_] {
            const auto tryOpen = [&](const std::string& password) {
                // Runs on the worker; opened and openError are stored on the shared connection for
                // the steps queued behind.
                connection->opened = connection->database.open(address, password, connectSeconds);
                connection->openError = connection->database.error();
                return connection->openError;
            };
            Opened out{tryOpen(known), std::nullopt};
            // Only a PasswordRequired failure with an ask available goes on to prompt.
            if (out.error.kind != DatabaseErrorKind::PasswordRequired || !ask) return out;
            // Asked on the main thread; this thread (and so every call queued behind this
            // open) waits for the answer.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [ask, askPassword, guard] {
                    // If the receiver is gone or the ask was already answered, nullopt is given so
                    // the waiting worker is released.
                    if (!guard || ask->isAnswered()) return ask->answer(std::nullopt);
                    ask->answer(askPassword());
                },
                Qt::QueuedConnection);
            out.asked = ask->wait();
            // A declined ask keeps the first error; a given password is tried once and its result
            // replaces that error.
            if (out.asked) out.error = tryOpen(*out.asked);
            return out;
        },
        receiver_,
        [this, generation, done = std::move(done)](const Opened& opened) {
            // A later open() or close() has the last word on the state.
            if (generation == generation_) {
                state_ = opened.error ? State::Closed : State::Open;
                passwordAsk_.reset();
            }
            // A password is kept for the run once it worked.
            if (opened.asked) password_ = opened.error ? std::string() : *opened.asked;
            if (done) done(opened.error);
        },
        SerialWorker::AtClose::Finish);
}

void DatabaseService::close() {
    dropPasswordAsk();
    state_ = State::Closed;
    ++generation_;
    // Queued like any other step, so writes posted before close() still run against the open
    // database.
    worker_.post(
        [connection = connection_] {
            connection->opened = false;
            connection->openError = {};
            connection->database.close();
        },
        SerialWorker::AtClose::Finish);
}

void DatabaseService::saveFile(const MissionRecord& record, const std::string& fileName,
                               std::vector<StoredReading> readings, const FiledMission& mission,
                               std::function<void(const DatabaseError&)> done) {
    write<DatabaseError>(
        [record, fileName, readings = std::move(readings), mission](ResultsDatabase& db) {
            const UsageFields fields = db.usageFields(record);
            db.saveFile(record.registration, fileName, fields, readings, mission);
            return db.error();
        },
        openFailed, noneWhenClosed(std::move(done)));
}

void DatabaseService::saveResults(const ThermochronImages& images,
                                  const DescriptionSlots& descriptions,
                                  const ResultsRecord& results, const std::string& fileName,
                                  std::function<void(const DatabaseError&)> done) {
    std::vector<std::string> texts;
    // Slots are numbered from 1, and each slot's current text is passed in that order.
    for (int n = 1; n <= descriptions.numberSlots(); ++n)
        texts.push_back(descriptions.slot(n).currentValue);
    saveFile(missionRecord(imageRegistration(images), descriptions, texts), fileName,
             storedReadings(results), filedMission(images), std::move(done));
}

void DatabaseService::registerFile(const std::filesystem::path& file,
                                   const ThermochronOptions& options,
                                   std::function<void(const DatabaseError&)> done) {
    write<DatabaseError>(
        [file, options](ResultsDatabase& db) {
            const LoadedResults loaded = loadResults(file, options);
            // A positive count from registerResultsFile means success and answers with an empty
            // error.
            if (registerResultsFile(db, file.string(), loaded) > 0) return DatabaseError{};
            // A file that could not be read says so although the database had nothing to say.
            if (!db.error()) return DatabaseError{DatabaseErrorKind::Statement, "unknown error"};
            return db.error();
        },
        openFailed, noneWhenClosed(std::move(done)));
}

void DatabaseService::findCustomer(const std::string& id, const std::vector<std::string>& fields,
                                   std::function<void(CustomerLookup)> done) {
    with<CustomerLookup>(
        [id, fields](ResultsDatabase& db) {
            CustomerLookup found;
            // Only a count above zero counts as found; otherwise the lookup carries the database's
            // error and no values.
            found.found = db.findCustomer(id) > 0;
            if (!found.found) {
                found.error = db.error();
                return found;
            }
            for (const std::string& field : fields)
                if (auto value = db.getCustomerField(id, field))
                    found.values.emplace_back(field, std::move(*value));
            return found;
        },
        [done = std::move(done)](std::optional<CustomerLookup> found) {
            // A nullopt result never reaches done.
            if (found && done) done(std::move(*found));
        },
        SerialWorker::AtClose::Drop);
}

void DatabaseService::findCustomer(
    const std::string& id, const DescriptionSlots& descriptions,
    std::function<void(CustomerLookup, std::vector<std::pair<int, std::string>>)> done) {
    // The slots whose customer-table field fills their edit, and those fields.
    std::vector<std::pair<int, std::string>> slotFields;
    std::vector<std::string> fields;
    // Only slots 1 to 14 are looked at, even when there are more.
    for (int n = 1; n <= descriptions.numberSlots() && n <= 14; ++n) {
        const DescriptionSlot& s = descriptions.slot(n);
        // A slot takes part only when it is in use, marked custTbl and names a field.
        if (!s.inUse() || !s.custTbl || s.field.empty()) continue;
        slotFields.emplace_back(n, s.field);
        fields.push_back(s.field);
    }
    findCustomer(id, fields, [slotFields, done = std::move(done)](CustomerLookup found) {
        std::vector<std::pair<int, std::string>> filled;
        // Each slot is matched to every value returned for its field, so two slots naming the same
        // field both get it.
        for (const auto& [n, field] : slotFields)
            for (const auto& [asked, value] : found.values)
                if (asked == field) filled.emplace_back(n, value);
        if (done) done(std::move(found), std::move(filled));
    });
}

namespace {

// Hands the mission starts and ends to the database's thread.
class QueuedRecorder : public MissionRecorder {
public:
    QueuedRecorder(DatabaseService& service, std::function<void(const std::string&)> failed)
        : service_(service), failed_(std::move(failed)) {}
    void missionStarted(const MissionRecord& record) override {
        record_(record, [](ResultsDatabase& db, const MissionRecord& r) {
            return db.startThermochron(r.registration, db.usageFields(r));
        });
    }
    void missionEnded(const MissionRecord& record) override {
        record_(record, [](ResultsDatabase& db, const MissionRecord& r) {
            return db.endThermochron(r.registration, db.usageFields(r));
        });
    }

private:
    template <class Step> void record_(const MissionRecord& record, Step step) {
        service_.write<std::string>(
            [record, step](ResultsDatabase& db) -> std::string {
                // A positive step result is success (an empty string); otherwise the text is the
                // database's last error, or "unknown error" when that is empty.
                if (step(db, record) > 0) return {};
                return db.lastError().empty() ? "unknown error" : db.lastError();
            },
            [](const DatabaseError& open) {
                // When the open failed, its message becomes the failure text.
                return open.message.empty() ? std::string("unknown error") : open.message;
            },
            [failed = failed_](std::optional<std::string> why) {
                // A nullopt or an empty reason stays silent; only a failure text reaches failed.
                if (why && !why->empty() && failed) failed(*why);
            });
    }
    DatabaseService& service_;
    std::function<void(const std::string&)> failed_;
};

} // namespace

std::shared_ptr<MissionRecorder>
DatabaseService::recorder(std::function<void(const std::string&)> failed) {
    // The recorder holds a reference to this service, so it is to be used only while the service
    // exists.
    return std::make_shared<QueuedRecorder>(*this, std::move(failed));
}

} // namespace fw::desk
