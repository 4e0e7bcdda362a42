/*
 * Connects the main window to the results database served by desk::DatabaseService. open() reads
 * the stored settings, checks the address, gives the insert flow a recorder and starts a connect
 * whose callback shows the Find controls or reports the failure. Saved results files and collector
 * downloads are handed to the service with callbacks that report any error through the host.
 * findCustomer fills the description edits from a lookup. The Find controls may not be built yet,
 * so each use of them checks for null first. stop() destroys the service and its thread.
 */
#include "app/results_database_link.h"

#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "core/settings_areas.h"
#include "desk/database_service.h"
#include "desk/insert_flow.h"
#include "desk/results_session.h"
#include "store/database_address.h"
#include "store/results_database.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace fw::app {

namespace {

// A translated sentence that ends in ": " (language files lose the trailing blank).
QString lead(const char* text, const char* key) {
    // Translations may lose the trailing blank, so one is added when missing: "cannot be reached:"
    // becomes "cannot be reached: ", and the reason appended after it stays separated.
    QString s = tx(text, key);
    if (!s.endsWith(' ')) s += ' ';
    return s;
}

} // namespace

ResultsDatabaseLink::ResultsDatabaseLink(QObject* parent, DatabaseHost& host,
                                         desk::InsertFlow& insert, desk::ResultsSession& session,
                                         ThermochronImages& images)
    : QObject(parent), host_(host), insert_(insert), session_(session), images_(images),
      database_(std::make_unique<desk::DatabaseService>(this)) {}

ResultsDatabaseLink::~ResultsDatabaseLink() = default;

// Destroying the service ends its thread; this object stays, but database_ is then empty.
void ResultsDatabaseLink::stop() {
    database_.reset();
}

// Goes to the status line rather than a box, so the program carries on without the database.
void ResultsDatabaseLink::failed(const std::string& why) {
    host_.databaseStatus(lead("The results database cannot be reached; working on without it: ",
                              "RSDatabaseUnreachable") +
                         qs(why));
}

void ResultsDatabaseLink::open() {
    // A reopen starts from nothing: the old connection is closed, the recorder dropped and Find
    // hidden until a new connect succeeds.
    database_->close();
    insert_.recorder.reset();
    if (findBtn_) findBtn_->setVisible(false);
    if (findEdit_) findEdit_->setVisible(false);
    // Without "Use Database" the database stays closed and nothing is recorded.
    if (!host_.databaseInUse()) return;
    const DatabaseSettings stored = DatabaseSettings::load(host_.databaseSettings());
    const std::string name = stored.name;
    std::string why;
    // On failure `why` holds the reason shown on the second line of the warning.
    const auto address = parseDatabaseAddress(name, why);
    if (!address) {
        host_.tellDatabase(
            QMessageBox::Warning,
            tx("Failed to connect to database. Feature disabled.", "RSFailedConnectDatabase") +
                "\n" + qs(why));
        return;
    }
    // Only a Postgres address counts as a server; any other address is treated as a file path.
    const bool server = address->kind == DatabaseAddress::Kind::Postgres;
    if (!server) {
        // A new file is made on first use, in a folder that exists.
        const auto folder = fsPath(qs(address->path)).parent_path();
        std::error_code ec;
        // A bare file name has an empty parent and passes. The error_code keeps is_directory from
        // throwing on an unreadable path.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            host_.tellDatabase(QMessageBox::Warning,
                               tx("Database not found. Feature disabled.", "RSDatabaseNotFound"));
            return;
        }
    }
    // Mission starts and stops made while it opens wait for it on the database's thread.
    insert_.recorder = database_->recorder([this](const std::string& why) { failed(why); });
    const int seconds =
        stored.connectTimeoutSeconds.value_or(ResultsDatabase::DefaultConnectSeconds);
    // Captures the name by value, since the prompt may be shown after open() has returned; a
    // declined prompt gives nullopt.
    const auto ask = [this, name]() -> std::optional<std::string> {
        const auto password =
            host_.askPassword(tx("Password", "RSPassword") + " (" + qs(name) + ")");
        if (!password) return std::nullopt;
        return password->toStdString();
    };
    // Only a server gets the password callback; a file database gets nullptr.
    database_->connect(name, seconds, server ? std::function(ask) : nullptr,
                       [this, server](const DatabaseError& error) {
                           if (!error) {
                               if (findBtn_) findBtn_->setVisible(true);
                               if (findEdit_) findEdit_->setVisible(true);
                               return;
                           }
                           // On failure the recorder is dropped, so later mission starts and stops
                           // are no longer sent. A server failure only goes to the status line,
                           // while a file failure gets a warning box.
                           insert_.recorder.reset();
                           if (server) {
                               failed(error.message); // the program works on without it
                           } else {
                               host_.tellDatabase(
                                   QMessageBox::Warning,
                                   tx("Failed to connect to database. Feature disabled.",
                                      "RSFailedConnectDatabase") +
                                       "\n" + qs(error.message));
                           }
                       });
}

void ResultsDatabaseLink::recordSavedFile(const QString& fileName, std::function<void()> next) {
    // The images, descriptions and results are handed to the service together. `next` runs in the
    // callback after any error was told, so the caller's chain goes on either way.
    database_->saveResults(images_, session_.descriptions(), session_.results(),
                           fileName.toStdString(),
                           [this, fileName, next](const DatabaseError& error) {
                               if (error) notWritten(error.message, fileName);
                               if (next) next();
                           });
}

void ResultsDatabaseLink::recordCollectorFile(const std::filesystem::path& file) {
    // Nothing runs after this one; an error is told with the file's path as its name.
    database_->registerFile(file, session_.options(), [this, file](const DatabaseError& error) {
        if (error) notWritten(error.message, qs(file.string()));
    });
}

void ResultsDatabaseLink::notWritten(const std::string& why, const QString& fileName) {
    // Told twice: on the status line and in a box naming the file.
    failed(why);
    // Said in a box, which the window waits for when it is closing; the file named, since
    // the box may come after other saves.
    host_.tellDatabase(QMessageBox::Warning,
                       lead("The results file was saved, but the database could not be written: ",
                            "RSDatabaseNotWritten") +
                           qs(why) + "\n" + fileName);
}

void ResultsDatabaseLink::buildCustomerFind(QBoxLayout* row) {
    findEdit_ = named(new QLineEdit, "FindEdit");
    findEdit_->setPlaceholderText("ID");
    findBtn_ = named(new QPushButton(tx("Find", "RSFind")), "FindBtn");
    row->addWidget(findEdit_);
    row->addWidget(findBtn_);
    // Both stay hidden until a connect succeeds (see open()).
    findEdit_->setVisible(false);
    findBtn_->setVisible(false);
    // The button and Return in the edit both start the same lookup with the edit's current text.
    connect(findBtn_, &QPushButton::clicked, this, [this] { findCustomer(findEdit_->text()); });
    connect(findEdit_, &QLineEdit::returnPressed, this,
            [this] { findCustomer(findEdit_->text()); });
}

void ResultsDatabaseLink::findCustomer(const QString& id) {
    // While the database is closed a lookup is ignored without a message.
    if (!database_->isOpen()) return;
    if (findBtn_) findBtn_->setEnabled(false); // one lookup at a time
    // The ID is trimmed first, so " 42 " looks up "42".
    database_->findCustomer(
        id.trimmed().toStdString(), session_.descriptions(),
        [this](const desk::CustomerLookup& found,
               const std::vector<std::pair<int, std::string>>& filled) {
            // Re-enabled here in the reply, so the button stays disabled for the whole lookup.
            if (findBtn_) findBtn_->setEnabled(true);
            if (found.error) {
                failed(found.error.message);
            } else if (!found.found) {
                host_.tellDatabase(
                    QMessageBox::Warning,
                    tx("ID not found. Please check to ensure it is correct and the customer is "
                       "in the database.",
                       "RSIDNotFound"));
            }
            // The filled pairs are applied even after an error or a miss. A slot with no
            // description edit is skipped.
            for (const auto& [n, value] : filled)
                if (QLineEdit* edit = host_.descriptionEdit(n)) edit->setText(qs(value));
        });
}

} // namespace fw::app
