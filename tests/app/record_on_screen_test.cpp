// The mission on screen: the Histogram and Alarms tabs follow the options as soon as the
// options window is put away, an Alarms chart without alarms says so, and temperatures on the
// window's panes, table and statistics name their unit.

#include "app/form_state.h"
#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "log_graph_panel_peer.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"
#include "screenshots.h"
#include "thermochron/conversion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace fw::app {
namespace {

using test::graphUi;
using test::ResultsFileBuilder;
using test::ui;

// The pictures a reviewer looks at: beside the build's screenshots, and in H2_SHOTS when set.
void shoot(QWidget& w, const QString& name) {
    QApplication::processEvents();
    const QString file = test::screenshotFolder() + "/" + name;
    ASSERT_TRUE(w.grab().save(file)) << file.toStdString();
    if (const QByteArray extra = qgetenv("H2_SHOTS"); !extra.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(extra));
        const QString copy = QString::fromLocal8Bit(extra) + "/" + name;
        QFile::remove(copy);
        QFile::copy(file, copy);
    }
}

class RecordOnScreenTest : public test::MainWindowFixture {
protected:
    void SetUp() override { settings_->setValue("FormControl", "ThePort", "-1"); }

    std::unique_ptr<MainWindow> reloaded(const ResultsFileBuilder& b, const char* name,
                                         MainWindowEnvironment env) {
        auto w = std::make_unique<MainWindow>("Frostwick", std::move(env));
        w->resize(1366, 768);
        w->show();
        w->files().reloadFile(QString::fromStdString(b.writeIn(tmp_, name).string()));
        QApplication::processEvents();
        return w;
    }
    std::unique_ptr<MainWindow> reloaded(const ResultsFileBuilder& b, const char* name) {
        return reloaded(b, name, environment());
    }
    static bool tabShown(MainWindow& w, QWidget* tab) {
        return ui(w).tabControl->isTabVisible(ui(w).tabControl->indexOf(tab));
    }
    static QString noAlarmsNote(QCustomPlot& plot) {
        for (int i = 0; i < plot.itemCount(); ++i)
            if (auto* text = qobject_cast<QCPItemText*>(plot.item(i));
                text && text->objectName() == "NoAlarms")
                return text->text();
        return {};
    }
};

// A DS1921 mission with the memory full: the readings rolled over the log.
ResultsFileBuilder fullDs1921() {
    auto b = test::withDescription("Freezer 3");
    b.state().rolloverEnabled = true;
    b.state().rolloverOccurred = true;
    return b;
}

TEST_F(RecordOnScreenTest, HistogramAndAlarmTabsFollowTheOptionsWhenTheOptionsWindowCloses) {
    OptionsEnvironment optionsEnv;
    optionsEnv.message = [](QMessageBox::Icon, const QString&) {};
    optionsEnv.applyStyle = [](const QString&) {};
    OptionsDialog options(nullptr, optionsEnv);
    options.updateOptions(settings_.get());
    MainWindowEnvironment env = environment();
    env.showOptions = [&options] { options.show(); };
    auto w = reloaded(test::ds1923Mission(60), "humid.sav", std::move(env));
    auto& histogramTab = ui(*w).histogramTab;
    auto& alarmTab = ui(*w).alarmTab;
    // Off by default.
    EXPECT_FALSE(tabShown(*w, histogramTab));
    EXPECT_FALSE(tabShown(*w, alarmTab));

    auto choose = [&](bool histogram, bool alarms, int format, bool save) {
        w->findChild<QAction*>("DoOptions")->trigger();
        ASSERT_TRUE(options.isVisible());
        options.findChild<QCheckBox*>("ShowHistogram")->setChecked(histogram);
        options.findChild<QCheckBox*>("ShowAlarms")->setChecked(alarms);
        options.optHistogramFormat->findChildren<QRadioButton*>()[format]->click();
        if (save)
            options.saveAndClose();
        else
            options.cancelAndClose();
        QApplication::processEvents();
    };
    // Ticked and saved: both tabs at once, without another download; the DS1923's histogram
    // is counted from its readings, by the format chosen.
    choose(true, true, 2, true);
    EXPECT_TRUE(tabShown(*w, histogramTab));
    EXPECT_TRUE(tabShown(*w, alarmTab));
    QCustomPlot& histogram = *graphUi(*ui(*w).logGraph).histogramChart;
    int bars = 0;
    for (int i = 0; i < histogram.plottableCount(); ++i)
        if (auto* b = qobject_cast<QCPBars*>(histogram.plottable(i))) bars += b->dataCount();
    // One bar per 2 °C bin the readings (in °C on the graph) fall in.
    std::set<long> bins;
    for (double y : ui(*w).logGraph->chart()->graphData().y)
        bins.insert(long(std::floor(y / 2)));
    EXPECT_GT(bars, 1);
    EXPECT_EQ(bars, int(bins.size()));
    EXPECT_EQ(histogram.yAxis->label(), "Percent (%)");
    // Cancelled: what was saved stays in force.
    choose(false, false, 0, false);
    EXPECT_TRUE(tabShown(*w, histogramTab));
    EXPECT_TRUE(tabShown(*w, alarmTab));
    // Unticked and saved: gone at once.
    choose(false, true, 0, true);
    EXPECT_FALSE(tabShown(*w, histogramTab));
    EXPECT_TRUE(tabShown(*w, alarmTab));
    EXPECT_EQ(histogram.yAxis->label(), "Samples");
}

TEST_F(RecordOnScreenTest, AnAlarmsChartWithoutAlarmsSaysSoOverTheMission) {
    settings_->setValue("FormControl", "ShowAlarms", "1");
    const struct {
        const char* name;
        ResultsFileBuilder file;
        const char* note;
    } cases[] = {
        {"no_alarms_ds1921", test::withDescription("Dairy fridge"), "No alarms in this mission"},
        {"no_alarms_ds1923", test::ds1923Mission(60),
         "This logger keeps no record of its alarm periods."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = reloaded(c.file, "mission.sav");
        QCustomPlot& alarms = *graphUi(*ui(*w).logGraph).alarmChart;
        EXPECT_EQ(noAlarmsNote(alarms), c.note);
        // The time axis lies over the mission's readings, not a day before them.
        const auto& data = ui(*w).logGraph->chart()->graphData();
        ASSERT_FALSE(data.x.empty());
        const double first = chart::chartKey(data.x.front(), TimeFormat::Absolute);
        const double last = chart::chartKey(data.x.back(), TimeFormat::Absolute);
        EXPECT_DOUBLE_EQ(alarms.xAxis->range().lower, first);
        EXPECT_DOUBLE_EQ(alarms.xAxis->range().upper, last);
        ui(*w).tabControl->setCurrentWidget(ui(*w).alarmTab);
        shoot(*w, QString("alarms_%1.png").arg(c.name));
    }
}

TEST_F(RecordOnScreenTest, TemperaturesNameTheirUnitOnTheWindow) {
    const struct {
        const char* format;    // OptTempFormat
        const char* showUnits; // OptShowUnits
        const char* unit;      // what the window adds ("" none)
        const char* heading;
    } cases[] = {
        {"0", "0",
         "\xC2\xB0"
         "C",
         "Reading (\xC2\xB0"
         "C)"},
        {"1", "0",
         "\xC2\xB0"
         "F",
         "Reading (\xC2\xB0"
         "F)"},
        // Units already shown by the options: named once.
        {"0", "1",
         "\xC2\xB0"
         "C",
         "Reading (\xC2\xB0"
         "C)"},
        {"2", "0", "", "Reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + "/" + c.showUnits);
        settings_->setValue("FormControl", "OptTempFormat", c.format);
        settings_->setValue("FormControl", "OptShowUnits", c.showUnits);
        auto w = reloaded(test::withDescription("Dairy fridge"), "fridge.sav");
        const QString unit = QString::fromUtf8(c.unit);
        const QStringList pane = ui(*w).resultsTxt->toPlainText().split('\n');
        for (const char* label : {"High limit:", "Low limit:"}) {
            const auto line = std::find_if(pane.begin(), pane.end(),
                                           [&](const QString& l) { return l.contains(label); });
            ASSERT_NE(line, pane.end()) << label;
            // The pane lays the label and its value out in two columns.
            const QString text = std::next(line) == pane.end() ? *line : *line + *std::next(line);
            EXPECT_EQ(text.count(QString::fromUtf8("\xC2\xB0")), unit.isEmpty() ? 0 : 1)
                << text.toStdString();
            if (!unit.isEmpty()) {
                EXPECT_TRUE(text.trimmed().endsWith(unit)) << text.toStdString();
            }
        }
        EXPECT_EQ(ui(*w).readingsTable->model()->headerData(1, Qt::Horizontal).toString(),
                  QString::fromUtf8(c.heading));
        auto g = graphUi(*ui(*w).logGraph);
        g.button("AnalyseBtn")->click();
        g.button("AnalyseAllBtn")->click();
        for (QLabel* figure : {g.minValue, g.avgText, g.limitLow, g.limitHigh}) {
            if (unit.isEmpty())
                EXPECT_FALSE(figure->text().contains(QString::fromUtf8("\xC2\xB0")));
            else
                EXPECT_TRUE(figure->text().endsWith(" " + unit)) << figure->text().toStdString();
        }
    }
}

TEST_F(RecordOnScreenTest, AFullMemoryIsAWarningOnTheWindowAndAStatusLineInTheTexts) {
    const std::filesystem::path file = fullDs1921().writeIn(tmp_, "full.sav");
    auto w = reloaded(fullDs1921(), "full.sav");
    const QString pane = ui(*w).resultsTxt->toPlainText();
    const qsizetype attention = pane.indexOf("ATTENTION:");
    ASSERT_GE(attention, 0) << pane.toStdString();
    const qsizetype full = pane.indexOf("Memory full:");
    EXPECT_GT(full, attention) << pane.toStdString();
    EXPECT_TRUE(pane.mid(full).startsWith("Memory full:")) << pane.toStdString();
    EXPECT_TRUE(pane.contains("earliest log data has been lost")) << pane.toStdString();
    EXPECT_EQ(pane.count("Memory full:"), 1);
    // The texts files and reports take from a results file keep their status line.
    const auto texts = resultsFileDetailsText(file, ThermochronOptions{});
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->status.find("ATTENTION:"), std::string::npos) << texts->status;
    EXPECT_NE(texts->status.find("Memory full:"), std::string::npos) << texts->status;
}

} // namespace
} // namespace fw::app
