// The main window's side of the results database: opening it at start, the usages of mission
// starts and stops, every saved results file with its readings, and the customer lookup.

#include "app/main_window.h"
#include "app/mission_settings_panel.h"
#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "desk/database_service.h"
#include "store/database_address.h"
#include "store/results_database.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

namespace fw::app {

namespace {

// A translated sentence that ends in ": " (language files lose the trailing blank).
QString lead(const char* text, const char* key) {
    // Example: if a language file turns "…: " into "…:", a blank is added back, so the reason
    // appended after it does not run into the colon.
    QString s = tx(text, key);
    if (!s.endsWith(' ')) s += ' ';
    return s;
}

} // namespace

// With the dialog in env_ its optional is returned as is; with the Qt dialog, Cancel gives
// nullopt, while OK on an empty field gives an empty string.
std::optional<QString> MainWindow::askPassword(const QString& prompt) {
    if (env_.dialogs.text) return env_.dialogs.text(productName_, prompt, {});
    bool ok = false;
    const QString p =
        QInputDialog::getText(this, productName_, prompt, QLineEdit::Password, {}, &ok);
    if (!ok) return std::nullopt;
    return p;
}

// This only writes the status panel; it neither closes the database nor drops the recorder.
void MainWindow::databaseFailed(const std::string& why) {
    setStatusPanel(lead("The results database cannot be reached; working on without it: ",
                        "RSDatabaseUnreachable") +
                   qs(why));
}

// The close, the recorder reset and the hidden Find controls come first, so every early return
// below leaves the window without a database. The controls reappear only when a connect succeeds.
void MainWindow::openTheDatabase() {
    database_->close();
    insert_->recorder.reset();
    if (findBtn_) findBtn_->setVisible(false);
    if (findEdit_) findEdit_->setVisible(false);
    if (!optFlag("UseDatabase", false)) return;
    const std::string name = readIniString("FormControl", "DatabaseName", ini(), "");
    std::string why;
    const auto address = parseDatabaseAddress(name, why);
    if (!address) {
        tell(QMessageBox::Warning,
             tx("Failed to connect to database. Feature disabled.", "RSFailedConnectDatabase") +
                 "\n" + qs(why));
        return;
    }
    // Any address other than Postgres is treated as a file path.
    const bool server = address->kind == DatabaseAddress::Kind::Postgres;
    if (!server) {
        // A new file is made on first use, in a folder that exists.
        const auto folder = fsPath(qs(address->path)).parent_path();
        std::error_code ec;
        // A bare file name has an empty parent and passes. is_directory with an error_code does
        // not throw, and an error counts as no folder.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            tell(QMessageBox::Warning,
                 tx("Database not found. Feature disabled.", "RSDatabaseNotFound"));
            return;
        }
    }
    // Mission starts and stops made while it opens wait for it on the database's thread.
    insert_->recorder =
        database_->recorder([this](const std::string& why) { databaseFailed(why); });
    const int seconds =
        readIniInteger("FormControl", "DatabaseConnectTimeout", ini(),
                       ResultsDatabase::DefaultConnectSeconds); // no control: set by hand
    // Name is captured by value for the password prompt. Cancel becomes nullopt, and the ask is
    // passed only for a server.
    const auto ask = [this, name]() -> std::optional<std::string> {
        const auto password = askPassword(tx("Password", "RSPassword") + " (" + qs(name) + ")");
        if (!password) return std::nullopt;
        return password->toStdString();
    };
    // On a failed connect, a server only reports to the status panel, while a file database also
    // raises a warning box. On success the Find controls are shown.
    database_->connect(name, seconds, server ? std::function(ask) : nullptr,
                       [this, server](const DatabaseError& error) {
                           if (!error) {
                               if (findBtn_) findBtn_->setVisible(true);
                               if (findEdit_) findEdit_->setVisible(true);
                               return;
                           }
                           insert_->recorder.reset();
                           if (server) {
                               databaseFailed(error.message); // the program works on without it
                           } else {
                               tell(QMessageBox::Warning,
                                    tx("Failed to connect to database. Feature disabled.",
                                       "RSFailedConnectDatabase") +
                                        "\n" + qs(error.message));
                           }
                       });
}

// next runs whether or not the write failed, so the chained steps after a save go on all the same.
void MainWindow::recordSavedFile(const QString& fileName, std::function<void()> next) {
    database_->saveResults(images(), session_->descriptions(), session_->results(),
                           fileName.toStdString(), [this, next](const DatabaseError& error) {
                               if (error) databaseNotWritten(error.message);
                               if (next) next();
                           });
}

// A failure here is reported, but nothing follows the registration.
void MainWindow::recordCollectorFile(const std::filesystem::path& file) {
    database_->registerFile(file, session_->options(), [this](const DatabaseError& error) {
        if (error) databaseNotWritten(error.message);
    });
}

// The reason goes both to the status panel, through databaseFailed, and to a warning box.
void MainWindow::databaseNotWritten(const std::string& why) {
    databaseFailed(why);
    tell(QMessageBox::Warning,
         lead("The results file was saved, but the database could not be written: ",
              "RSDatabaseNotWritten") +
             qs(why));
}

void MainWindow::buildCustomerFind(QBoxLayout* row) {
    findEdit_ = named(new QLineEdit, "FindEdit");
    findEdit_->setPlaceholderText("ID");
    findBtn_ = named(new QPushButton(tx("Find", "RSFind")), "FindBtn");
    row->addWidget(findEdit_);
    row->addWidget(findBtn_);
    // The controls start hidden; openTheDatabase shows them only after a successful connect.
    findEdit_->setVisible(false);
    findBtn_->setVisible(false);
    // The button and Return in the field run the same lookup with the field's text.
    connect(findBtn_, &QPushButton::clicked, this, [this] { findCustomer(findEdit_->text()); });
    connect(findEdit_, &QLineEdit::returnPressed, this,
            [this] { findCustomer(findEdit_->text()); });
}

void MainWindow::findCustomer(const QString& id) {
    // With no open database the lookup is skipped silently, and the button stays as it was.
    if (!database_->isOpen()) return;
    if (findBtn_) findBtn_->setEnabled(false); // one lookup at a time
    database_->findCustomer(
        id.trimmed().toStdString(), session_->descriptions(),
        [this](const desk::CustomerLookup& found,
               const std::vector<std::pair<int, std::string>>& filled) {
            if (findBtn_) findBtn_->setEnabled(true);
            if (found.error) {
                databaseFailed(found.error.message);
            } else if (!found.found) {
                tell(QMessageBox::Warning,
                     tx("ID not found. Please check to ensure it is correct and the customer is "
                        "in the database.",
                        "RSIDNotFound"));
            }
            // Each pair is a description number and its value. These are applied whatever the
            // outcome above, and a number with no edit on the mission panel is skipped.
            for (const auto& [n, value] : filled)
                if (QLineEdit* edit = missionPanel_->descriptionEdit(n)) edit->setText(qs(value));
        });
}

} // namespace fw::app
