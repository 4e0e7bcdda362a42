#pragma once
// The audit trail window: the trail in use (the results database's table, else the user's
// audit.log) as a table, filtered by a UTC date range, a logger and an action; a line that
// says whether the chain holds and, in red, where it breaks (that entry's row red too); and
// "Print", which lays the listing out as a report and shows it for printing or a PDF.

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace fw::chart {
class ReportDocument;
}
namespace fw::evidence {
class AuditStore;
}

namespace fw::app {

class AuditTrailWindow : public QWidget {
    Q_OBJECT
public:
    // `trail`: where the trail is read, each time the listing is refreshed. `showReport`:
    // shows a printed report (the window's print preview).
    AuditTrailWindow(std::function<std::unique_ptr<evidence::AuditStore>()> trail,
                     std::function<void(chart::ReportDocument&)> showReport,
                     QWidget* parent = nullptr);
    ~AuditTrailWindow() override;

    // Reads the trail again and lists what the filter keeps; false when a date is not one
    // (said in the window, the listing unchanged).
    bool refresh();
    // "Print": the listing as it shows, as a report.
    void print();

    // The filter's fields: dates as "YYYY-MM-DD" (or with a UTC time), empty for none.
    QLineEdit* fromEdit() const { return from_; }
    QLineEdit* toEdit() const { return to_; }
    QComboBox* registrationBox() const { return registration_; }
    QComboBox* actionBox() const { return action_; }
    QTableWidget* table() const { return table_; }
    QLabel* chainLabel() const { return chain_; }

private:
    std::function<std::unique_ptr<evidence::AuditStore>()> trail_;
    std::function<void(chart::ReportDocument&)> showReport_;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QComboBox* registration_ = nullptr;
    QComboBox* action_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* chain_ = nullptr;
    QLabel* problem_ = nullptr;
    struct Shown;
    std::unique_ptr<Shown> shown_; // the listing on screen and its filter
};

} // namespace fw::app
