#pragma once
// The Log tab's readings table: copy, select, delete before/after, "Table to file" (its kind
// follows the name; the workbook and the document through the report outputs), and the text
// export with the Actions tab's Export button and its file name. Every file is written on the
// report outputs' thread from a copy of the table.

#include <QMessageBox>
#include <QObject>
#include <QString>

#include "thermochron/text_export.h"

#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class QTableView;
class QWidget;

namespace fw {
class IniFile;
}
namespace fw::desk {
class ResultsSession;
}

namespace fw::app {

class ReadingsTableModel;
class ReportOutputs;

// What the table's actions ask of the window.
class ReadingsHost {
public:
    virtual ~ReadingsHost() = default;
    virtual const desk::ResultsSession& reportSession() const = 0;
    virtual IniFile* reportSettings() const = 0;
    // The logger's description ("Table to file" names the file after it).
    virtual QString reportDescription() const = 0;
    // The Histogram tab shows: the text export takes the histogram too.
    virtual bool histogramShown() const = 0;
    virtual QMessageBox::StandardButton askReadings(QMessageBox::Icon icon, const QString& text,
                                                    QMessageBox::StandardButtons buttons) = 0;
    virtual void reportStatus(const QString& text) = 0;
    // The table was written to `file` ("export"), for the audit trail.
    virtual void outputWritten(const std::string& action, const QString& file) {
        (void)action;
        (void)file;
    }
};

class ReadingsTableActions : public QObject {
    Q_OBJECT
public:
    // `saveFile`: the save dialog (unset: the real one).
    ReadingsTableActions(QWidget* window, ReadingsHost& host, ReadingsTableModel& model,
                         QTableView& view, ReportOutputs& outputs,
                         std::function<QString(const QString&, const QString&)> saveFile);

    void copySelection();
    void selectAllCells();
    void copyAll();
    void deleteBefore();
    void deleteAfter();
    void tableToFile();
    // The text export of the readings (and the histogram when its tab shows), written on the
    // report writer's thread; a failure told, then `done(written)` on the window's thread.
    void exportToFile(const QString& fileName, std::function<void(bool written)> done = {});
    // "Export": to the file named in `location`, which then names the next file.
    void setExportLocation(QLineEdit* location) { fileLocation_ = location; }
    void exportButton();

    // The graph's view of the table: the rows selected (first, last; -1, -1 for none), a
    // range of rows selected and scrolled to, the table painted again.
    std::pair<int, int> selectedRows() const;
    void selectRows(int first, int last);
    void repaint();

private:
    std::optional<HistogramRows> shownHistogram() const;
    void tell(QMessageBox::Icon icon, const QString& text) {
        host_.askReadings(icon, text, QMessageBox::Ok);
    }

    QWidget* window_;
    ReadingsHost& host_;
    ReadingsTableModel& model_;
    QTableView& view_;
    ReportOutputs& outputs_;
    std::function<QString(const QString&, const QString&)> saveFile_;
    QLineEdit* fileLocation_ = nullptr;
};

} // namespace fw::app
