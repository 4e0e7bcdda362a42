#pragma once
// MultigraphWindow ("Multigraph"): series copied from the Log tab's graph, or read from
// results files, overlaid on one time axis for comparison. Its series list shows and hides
// them; the cursor reads x and y; zoom, scroll, grid and 3D as on the Log tab. The export
// resamples every series to one time grid over the chosen range (analysis/resampling.h) and
// writes a workbook or comma-separated text (on the report writer's thread); "Time Analysis"
// runs the time analysis on each series over the range. Results files are read and decoded on a
// thread of the window's own. Nothing of it is saved: series stay until cleared or the end.

#include "analysis/multigraph_range.h"
#include "thermochron/thermochron_options.h"

#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTimer;
class QSpinBox;
class QTimeEdit;

namespace fw::chart {
class MultigraphChart;
}
namespace fw::desk {
class ReportWriter;
class SerialWorker;
} // namespace fw::desk
namespace fw::test {
struct MultigraphWindowPeer;
}

namespace fw::app {

class MultigraphWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int SeriesCount = 13;

    struct Dialogs {
        // A message box; returns the button pressed (empty: a real box).
        std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& text,
                                                  QMessageBox::StandardButtons buttons)>
            message;
        std::function<QStringList(const QString& folder, const QString& filter)> openFiles;
        std::function<QString(const QString& startName, const QString& filter)> saveFile;
        // The options results files are read with (empty: the user's).
        std::function<ThermochronOptions()> options;
        // The time-analysis profile in force (empty: the defaults).
        std::function<TimeAnalysisSettings()> analysisProfile;
        // The report writer the export is written by, after the window's other exports (null:
        // the program is closing, nothing is written; empty: a writer of the window's own).
        std::function<desk::ReportWriter*()> reports;
    };

    explicit MultigraphWindow(QWidget* parent = nullptr);
    ~MultigraphWindow() override;
    void setDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }

    // Copies `source` into series number `toSeries` (1-13) with the bottom axis' title and
    // time format of the graph it came from. Series 1 starts a comparison: the export range
    // and interval are set from it, otherwise widened to include it. A title already on one
    // of the series before it asks first; false when declined or there is no such series.
    bool copySeries(const MultigraphSeries& source, int toSeries, const QString& xTitle,
                    TimeFormat format);
    // Reads results files into the free series in turn, in the order given: each is read and
    // decoded on the window's file thread and added when it comes back, a progress bar counting
    // them meanwhile. A file that cannot be read is said in a message and the next one goes on;
    // with no free series left that is said and the rest are not read. `done` gets how many
    // were added (also when closing the window stopped the reading; never once it is gone).
    void addResultsFiles(const QStringList& files, std::function<void(int added)> done = {});
    // Results files chosen and not yet added, and exports asked and not yet written.
    int pending() const;

    const MultigraphSeries& series(int number) const { return series_[number - 1]; }
    void clearSeries(int number);
    MultigraphRange range() const;
    void setRange(const MultigraphRange& range);

    // Every series resampled over the range at the interval.
    ResampleOutcome resampled() const;
    // The time analysis text of every series with points over the range.
    std::string timeAnalysisText() const;

protected:
    // Closing the window stops the reading of results files (those read stay).
    void closeEvent(QCloseEvent* event) override;

private:
    friend struct fw::test::MultigraphWindowPeer;
    struct FileBatch;
    // A results file read and decoded on the file thread.
    struct DecodedFile {
        bool skipped = false; // not read: the reading stopped, or no series was free
        std::string error;    // why it could not be used (empty: read)
        MultigraphSeries series;
        std::string xTitle;
        TimeFormat format = TimeFormat::Absolute;
    };

    QWidget* buildControls();
    QWidget* buildDisplayPage();
    void seriesChanged(int index);
    void listItemChanged(QListWidgetItem* item);
    void cursorMoved(double x, double leftY, double rightY);
    void exportTable();
    void showTimeAnalysis();
    void addFilesClicked();
    void threeDToggled(bool on);
    void percentChanged(int value);
    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons);
    QString axisText(double x) const;
    desk::ReportWriter* reportWriter();
    // A results file back from the file thread: added in its turn.
    void fileDecoded(const std::shared_ptr<FileBatch>& batch, DecodedFile decoded);
    void addNextFile();
    void addDecoded(FileBatch& batch, DecodedFile& decoded);
    void stopReadingFiles();
    void showFileProgress();

    Dialogs dialogs_;
    std::array<MultigraphSeries, SeriesCount> series_;

    chart::MultigraphChart* logChart_ = nullptr;
    QListWidget* seriesList_ = nullptr;
    QLabel* xValueText_ = nullptr;
    QLabel* yValueText_ = nullptr;
    QDateEdit* xlFromDate_ = nullptr;
    QTimeEdit* xlFromTime_ = nullptr;
    QDateEdit* xlToDate_ = nullptr;
    QTimeEdit* xlToTime_ = nullptr;
    QSpinBox* interval_ = nullptr;
    QComboBox* intervalUom_ = nullptr;
    QSpinBox* addSeries_ = nullptr;
    QCheckBox* showGrid_ = nullptr;
    QCheckBox* show3D_ = nullptr;
    QSpinBox* percent_ = nullptr;
    QProgressBar* fileProgress_ = nullptr;

    // Results files being read: the batches asked, the files back and not yet added (in
    // order), the count still to add and the count of this run.
    std::vector<std::shared_ptr<FileBatch>> batches_;
    std::deque<std::pair<std::shared_ptr<FileBatch>, DecodedFile>> decoded_;
    QTimer* addNext_ = nullptr; // adds the next file back
    bool adding_ = false;       // adding a file back (a message box may let the timer run)
    int filesPending_ = 0;
    int filesInRun_ = 0;
    int exportsPending_ = 0;
    std::unique_ptr<desk::ReportWriter> ownReports_;
    // Last: the file thread stops (and drops what it has not read) before the rest goes.
    std::unique_ptr<desk::SerialWorker> files_;
};

} // namespace fw::app
