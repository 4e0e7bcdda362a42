#pragma once
// LogGraphPanel: the graph side of the Log tab and the Histogram and Alarms tabs' charts.
//
// The Log tab's graph with its limits slider and labels, the toolbar (colours, fill styles,
// grid, 3D, width, humidity axis buttons, copy and save), tags, cursor read-out, zoom and
// scroll, the HACCP tests and the statistics panel with its RI setup window. The number work
// is in analysis/; the drawing in chart/. The main window hands it each decoded mission and
// reaches the readings table through Hooks.

#include "analysis/graph_data.h"
#include "analysis/graph_tags.h"
#include "analysis/log_colours.h"
#include "analysis/multigraph_range.h"
#include "analysis/statistics.h"
#include "analysis/time_analysis.h"
#include "thermochron/readings_table.h"
#include "thermochron/results_record.h"
#include "thermochron/thermochron_options.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QCustomPlot;

namespace fw {
class IniFile;
}
namespace fw::chart {
class LogChart;
}
namespace fw::test {
struct LogGraphPanelPeer;
}

namespace fw::app {

class LimitSlider;
class RiSetupDialog;

class LogGraphPanel : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<IniFile*()> settings;                             // the user settings file
        std::function<const ReadingsTable*()> table;                    // the readings table
        std::function<std::pair<int, int>()> selectedRows;              // first, last (-1: none)
        std::function<void(int first, int last)> selectRows;            // select reading rows
        std::function<void()> refreshTable;                             // after a recolouring
        std::function<std::optional<QColor>(const QColor&)> pickColour; // the colour dialog
        std::function<QString(const QString& start, const QString& filter)> saveFile;
        std::function<void(const QString& message)> tellError;
        // "Copy to multigraph": the series and the multigraph series number (1-14) it goes
        // to; true when it was copied.
        std::function<bool(const MultigraphSeries& source, int toSeries, const QString& xTitle,
                           TimeFormat format)>
            copyToMultigraph;
        // "Time Analysis" / "6D Listeria": a check over the graph's series (time in days, °C);
        // "Configure": the profile's options.
        std::function<void(AnalysisType type, std::span<const HaccpPoint> series)> runAnalysis;
        std::function<void()> configureAnalysis;
    };

    explicit LogGraphPanel(QWidget* parent = nullptr);
    ~LogGraphPanel() override;
    void setHooks(Hooks hooks);
    // Reads the colour set, the RI setup and the toolbar's kept state from the settings.
    void loadSettings();

    // Puts the histogram and alarm charts (each with its copy button) on their tabs.
    void attachTabs(QWidget* histogramTab, QWidget* alarmTab);

    // A decoded mission: fills the graph and resets the slider to its thresholds. The
    // histogram and the alarm periods are decoded after the readings: each fills its chart.
    void showMission(const ResultsRecord& record, const ThermochronOptions& options);
    void showHistogram(const ResultsRecord& record);
    // Readings that come without a mission (another logger family): x and y as given, in
    // the normal colour, against the slider's present limits.
    void showReadings(GraphData data);
    void showAlarms(const ResultsRecord& record);
    // The histogram and alarm charts drawn again from the mission on screen with `options`
    // (the options window was put away: its histogram format is in force at once).
    void redrawTabCharts(const ResultsRecord& record, const ThermochronOptions& options);

    // The limit recolouring the 5-second timer runs (public for the window's tests).
    void recolourByLimits();
    // The statistics over table rows first..last (writes the panel).
    void analyseRows(int first, int last);
    // "All": the statistics over every reading of the table.
    void analyseAll();
    const Statistics& statistics() const { return statistics_; }
    // The slider's limits in the display unit (low, high) and the colour set: what the
    // spreadsheet and word-processor exports draw and bold by.
    std::pair<double, double> limits() const { return displayLimits(); }
    const LogColours& colours() const { return colours_; }
    // The graph as shown (the printed report draws it with the same axis ranges).
    chart::LogChart* chart() const { return chart_; }

    // The graph's series number `fromSeries` as a multigraph series (untitled): 1 the
    // temperatures, 2 the humidity, 3 to 6 empty; nullopt for any other number.
    std::optional<MultigraphSeries> multigraphSource(int fromSeries) const;
    // "Copy to multigraph" with the page's "From Series" and "To series"; on success the
    // next copy goes to the next series.
    bool copyToMultigraph();

private:
    friend struct fw::test::LogGraphPanelPeer;

    QWidget* buildToolbar();
    std::pair<QWidget*, QHBoxLayout*> toolbarPage(const char* name);
    std::optional<QColor> askColour(const QColor& current);
    QWidget* buildStatisticsPanel();
    void limitsMoved(int low, int high);
    void updateLimitLabels();
    std::pair<double, double> displayLimits() const;
    void changeColour(int which);
    void applyColours();
    void shadeStyleChanged(bool high, int index);
    void threeDToggled(bool on);
    void percentChanged(int value);
    void runHaccp(HaccpTest test);
    void runAnalysis(AnalysisType type);
    void graphToFile();
    void copyChart(QCustomPlot& plot);
    void cursorMoved(double x, double y);
    void pressed(QPoint at, double x, double y);
    void released(QPoint at, double x, double y);
    void placeTag(double x, double y);
    void redrawTags();
    void showAnalysis(bool show);
    QString xText(double x) const;
    int rowAtOrAfter(double time) const;
    void persist(QWidget* control);

    Hooks hooks_;
    GraphData data_;
    ThermochronOptions options_;
    LogColours colours_;
    GraphTags tags_;
    Statistics statistics_;
    bool addTag_ = false;
    bool loading_ = true;
    int pressedRow_ = -1;
    int riProductType_ = 0;
    int riStartingPoint_ = 0;

    chart::LogChart* chart_ = nullptr;
    QCustomPlot* histogramChart_ = nullptr;
    QCustomPlot* alarmChart_ = nullptr;
    LimitSlider* graphSlider_ = nullptr;
    QLabel* limitLow_ = nullptr;
    QLabel* limitHigh_ = nullptr;
    QTimer* recolourTimer_ = nullptr;
    QTabWidget* toolbar_ = nullptr;
    QPushButton* colourButtons_[5] = {};
    QComboBox* lowShadeStyle_ = nullptr;
    QComboBox* highShadeStyle_ = nullptr;
    QCheckBox* showGrid_ = nullptr;
    QCheckBox* show3D_ = nullptr;
    QSpinBox* percent_ = nullptr;
    QWidget* humidityButtons_ = nullptr;
    QLabel* xValueText_ = nullptr;
    QLabel* yValueText_ = nullptr;
    // Tags page.
    QFontComboBox* tagFont_ = nullptr;
    QSpinBox* tagFontSize_ = nullptr;
    QPushButton* tagColour_ = nullptr;
    QColor tagColourValue_ = QColor(0xFF, 0, 0);
    QLineEdit* tagCaption_ = nullptr;
    QCheckBox* tagsShowUser_ = nullptr;
    QCheckBox* tagsShowSystem_ = nullptr;
    // Statistics panel.
    QPushButton* analyseBtn_ = nullptr;
    QWidget* analysePanel_ = nullptr;
    QLabel* countText_ = nullptr;
    QLabel* minValue_ = nullptr;
    QLabel* maxValue_ = nullptr;
    QLabel* avgText_ = nullptr;
    QLabel* mktText_ = nullptr;
    QLabel* riTxt_ = nullptr;
    QLabel* icedaysTxt_ = nullptr;
    QLabel* skippedText_ = nullptr;
    QLabel* xValueText2_ = nullptr;
    QLabel* yValueText2_ = nullptr;
    QLabel* xValueText3_ = nullptr;
    QLabel* xValueText4_ = nullptr;
    QCheckBox* chkZoom_ = nullptr;
    // Multigraph page.
    QSpinBox* fromSeries_ = nullptr;
    QSpinBox* addSeries_ = nullptr;
    std::unique_ptr<RiSetupDialog> riSetup_;
};

} // namespace fw::app
