// The main window's side of the results database: opening it at start, the usages of mission
// starts and stops, every saved results file with its readings, and the customer lookup.

#include "app/main_window.h"
#include "app/mission_settings_panel.h"
#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "store/database_address.h"
#include "store/database_commands.h"
#include "store/database_recorder.h"
#include "store/results_database.h"
#include "thermochron/conversion.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

namespace fw::app {

namespace {

// A translated sentence that ends in ": " (language files lose the trailing blank).
QString lead(const char* text, const char* key) {
    QString s = tx(text, key);
    if (!s.endsWith(' ')) s += ' ';
    return s;
}

bool asksForPassword(const std::string& error) {
    return error.find("password") != std::string::npos;
}

} // namespace

std::optional<QString> MainWindow::askPassword(const QString& prompt) {
    if (env_.dialogs.text) return env_.dialogs.text(productName_, prompt, {});
    bool ok = false;
    const QString p =
        QInputDialog::getText(this, productName_, prompt, QLineEdit::Password, {}, &ok);
    if (!ok) return std::nullopt;
    return p;
}

void MainWindow::databaseFailed(const std::string& why) {
    setStatusPanel(lead("The results database cannot be reached; working on without it: ",
                        "RSDatabaseUnreachable") +
                   qs(why));
}

void MainWindow::openTheDatabase() {
    database_.reset();
    insert_->recorder.reset();
    if (findBtn) findBtn->setVisible(false);
    if (findEdit) findEdit->setVisible(false);
    if (!optFlag("UseDatabase", false)) return;
    const std::string name = readIniString("FormControl", "DatabaseName", ini(), "");
    std::string why;
    const auto address = parseDatabaseAddress(name, why);
    const bool server = address && address->kind == DatabaseAddress::Kind::Postgres;
    if (address && !server) {
        // A new file is made on first use, in a folder that exists.
        const auto folder = fsPath(qs(address->path)).parent_path();
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            tell(QMessageBox::Warning,
                 tx("Database not found. Feature disabled.", "RSDatabaseNotFound"));
            return;
        }
    }
    auto db = std::make_shared<ResultsDatabase>();
    bool open = address && db->open(name, databasePassword_);
    if (!open && server && asksForPassword(db->lastError())) {
        const auto password = askPassword(tx("Password", "RSPassword") + " (" + qs(name) + ")");
        if (password) {
            databasePassword_ = password->toStdString();
            open = db->open(name, databasePassword_);
            if (!open) databasePassword_.clear();
        }
    }
    if (!open) {
        const std::string reason = address ? db->lastError() : why;
        if (server) {
            databaseFailed(reason); // the program works on without it
        } else {
            tell(QMessageBox::Warning,
                 tx("Failed to connect to database. Feature disabled.", "RSFailedConnectDatabase") +
                     "\n" + qs(reason));
        }
        return;
    }
    database_ = db;
    auto recorder = std::make_shared<DatabaseRecorder>(db);
    recorder->onFailure = [this](const std::string& reason) { databaseFailed(reason); };
    insert_->recorder = recorder;
    if (findBtn) findBtn->setVisible(true);
    if (findEdit) findEdit->setVisible(true);
}

void MainWindow::recordSavedFile(const QString& fileName) {
    if (!database_) return;
    const DescriptionSlots& descriptions = session_->descriptions();
    std::vector<std::string> texts;
    for (int n = 1; n <= descriptions.numberSlots(); ++n)
        texts.push_back(descriptions.slot(n).currentValue);
    const MissionRecord record = missionRecord(imageRegistration(images()), descriptions, texts);
    const UsageFields fields = database_->usageFields(record);
    if (database_->saveFile(record.registration, fileName.toStdString(), fields,
                            storedReadings(session_->results()), filedMission(images())) > 0)
        return;
    databaseNotWritten();
}

void MainWindow::recordCollectorFile(const std::filesystem::path& file) {
    if (!database_) return;
    const LoadedResults loaded = loadResults(file, session_->options());
    if (registerResultsFile(*database_, file.string(), loaded) > 0) return;
    databaseNotWritten();
}

void MainWindow::databaseNotWritten() {
    const QString why = qs(database_->lastError());
    databaseFailed(database_->lastError());
    tell(QMessageBox::Warning,
         lead("The results file was saved, but the database could not be written: ",
              "RSDatabaseNotWritten") +
             why);
}

void MainWindow::buildCustomerFind(QBoxLayout* row) {
    findEdit = named(new QLineEdit, "FindEdit");
    findEdit->setPlaceholderText("ID");
    findBtn = named(new QPushButton(tx("Find", "RSFind")), "FindBtn");
    row->addWidget(findEdit);
    row->addWidget(findBtn);
    findEdit->setVisible(false);
    findBtn->setVisible(false);
    connect(findBtn, &QPushButton::clicked, this, [this] { findCustomer(findEdit->text()); });
    connect(findEdit, &QLineEdit::returnPressed, this, [this] { findCustomer(findEdit->text()); });
}

void MainWindow::findCustomer(const QString& id) {
    if (!database_) return;
    const std::string key = id.trimmed().toStdString();
    if (database_->findCustomer(key) <= 0) {
        if (!database_->lastError().empty()) {
            databaseFailed(database_->lastError());
            return;
        }
        tell(QMessageBox::Warning,
             tx("ID not found. Please check to ensure it is correct and the customer is in the "
                "database.",
                "RSIDNotFound"));
        return;
    }
    const DescriptionSlots& descriptions = session_->descriptions();
    for (int n = 1; n <= descriptions.numberSlots() && n <= 14; ++n) {
        const DescriptionSlot& s = descriptions.slot(n);
        if (!s.inUse() || !s.custTbl || s.field.empty()) continue;
        const std::string value = database_->getCustomerField(key, s.field);
        if (value == "Field not found" || !database_->lastError().empty()) continue;
        if (QLineEdit* edit = missionPanel->descriptionEdit(n)) edit->setText(qs(value));
    }
}

} // namespace fw::app
