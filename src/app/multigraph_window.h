#pragma once
// MultigraphWindow ("Multigraph"): series copied from the Log tab's graph, or read from
// results files, overlaid on one time axis for comparison. Its series list shows and hides
// them; the cursor reads x and y; zoom, scroll, grid and 3D as on the Log tab. The export
// resamples every series to one time grid over the chosen range (analysis/resampling.h) and
// writes a workbook or comma-separated text; "Time Analysis" runs the time analysis on each
// series over the range. Nothing of it is saved: series stay until cleared or the end.

#include "analysis/multigraph_range.h"
#include "thermochron/thermochron_options.h"

#include <QMessageBox>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class QTimeEdit;

namespace fw::chart {
class MultigraphChart;
}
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
    // Reads results files into the free series in turn; returns how many were added. A file
    // that cannot be read, or no free series left, is said in a message.
    int addResultsFiles(const QStringList& files);

    const MultigraphSeries& series(int number) const { return series_[number - 1]; }
    void clearSeries(int number);
    MultigraphRange range() const;
    void setRange(const MultigraphRange& range);

    // Every series resampled over the range at the interval.
    ResampleOutcome resampled() const;
    // The time analysis text of every series with points over the range.
    std::string timeAnalysisText() const;

private:
    friend struct fw::test::MultigraphWindowPeer;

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
};

} // namespace fw::app
