#pragma once
// The main window's side of the results database: opening it once the window is up (a SQLite
// file, created on first use, or a postgresql:// address, its password asked once per run when
// ~/.pgpass has none), the usages of mission starts and stops, every saved results file with
// its readings, the collector's files, and the customer lookup ("Find") that fills the
// description edits. The database is served on its own thread (desk::DatabaseService); a
// failure is said and the program works on without it.

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QBoxLayout;
class QLineEdit;
class QPushButton;

namespace fw {
class IniFile;
struct ThermochronImages;
} // namespace fw
namespace fw::desk {
class DatabaseService;
class InsertFlow;
class ResultsSession;
} // namespace fw::desk

namespace fw::app {

// What the database's side asks of the window.
class DatabaseHost {
public:
    virtual ~DatabaseHost() = default;
    virtual IniFile* databaseSettings() const = 0;
    // "Use Database" is ticked.
    virtual bool databaseInUse() const = 0;
    // Asks for a password (the server's); nullopt when declined.
    virtual std::optional<QString> askPassword(const QString& prompt) = 0;
    virtual void tellDatabase(QMessageBox::Icon icon, const QString& text) = 0;
    virtual void databaseStatus(const QString& text) = 0;
    // The Settings tab's description edit of slot `n`, if any.
    virtual QLineEdit* descriptionEdit(int n) const = 0;
};

class ResultsDatabaseLink : public QObject {
    Q_OBJECT
public:
    ResultsDatabaseLink(QObject* parent, DatabaseHost& host, desk::InsertFlow& insert,
                        desk::ResultsSession& session, ThermochronImages& images);
    ~ResultsDatabaseLink() override;

    // With "Use Database": opens DatabaseName and records mission starts and stops.
    void open();
    // A results file was saved: its logger, usage, file and readings go in (one transaction);
    // a failure is told, the file itself stays saved. Then `next` runs, whatever came of it.
    void recordSavedFile(const QString& fileName, std::function<void()> next);
    // A file the collector downloaded.
    void recordCollectorFile(const std::filesystem::path& file);
    // "Find" with its ID edit on `row`, shown while the database is open.
    void buildCustomerFind(QBoxLayout* row);
    // The customer's columns into the description edits of the slots that name them.
    void findCustomer(const QString& id);

    desk::DatabaseService& service() { return *database_; }
    // Ends a call under way (at most its own time-out) and the database's thread.
    void stop();
    QLineEdit* findEdit() const { return findEdit_; }
    QPushButton* findButton() const { return findBtn_; }

private:
    void failed(const std::string& why);
    // The record of results file `fileName` is not in the database.
    void notWritten(const std::string& why, const QString& fileName);

    DatabaseHost& host_;
    desk::InsertFlow& insert_;
    desk::ResultsSession& session_;
    ThermochronImages& images_;
    std::unique_ptr<desk::DatabaseService> database_;
    QLineEdit* findEdit_ = nullptr;
    QPushButton* findBtn_ = nullptr;
};

} // namespace fw::app
