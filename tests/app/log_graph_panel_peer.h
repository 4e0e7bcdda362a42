/*
 * Gives tests access to LogGraphPanel's controls and state by binding a reference to each of its
 * members. Pointer members are held as references to pointers, so if the panel later replaces a
 * control, the peer sees the new one. Assigning through a reference changes the panel itself;
 * tests use this, for example, to swap the colour picker in hooks. A peer must not outlive the
 * panel it was built from.
 */
#pragma once
// The Log tab's graph panel for tests: its controls and state by reference.

#include "app/limit_slider.h"
#include "app/log_graph_panel.h"
#include "chart/log_chart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace fw::test {

struct LogGraphPanelPeer {
    // Binds each reference to the member of the same name, so reads and writes go straight to the
    // panel.
    explicit LogGraphPanelPeer(app::LogGraphPanel& p)
        : panel(p), chart(p.chart_), histogramChart(p.histogramChart_), alarmChart(p.alarmChart_),
          graphSlider(p.graphSlider_), limitLow(p.limitLow_), limitHigh(p.limitHigh_),
          recolourTimer(p.recolourTimer_), showGrid(p.showGrid_), show3D(p.show3D_),
          percent(p.percent_), humidityButtons(p.humidityButtons_), lowShadeStyle(p.lowShadeStyle_),
          countText(p.countText_), minValue(p.minValue_), avgText(p.avgText_),
          icedaysTxt(p.icedaysTxt_), skippedText(p.skippedText_), xValueText(p.xValueText_),
          yValueText(p.yValueText_), analysePanel(p.analysePanel_), tags(p.tags_),
          addTag(p.addTag_), riProductType(p.riProductType_), hooks(p.hooks_) {}

    // A push button of the panel found by object name, or null if there is none.
    QPushButton* button(const char* name) const { return panel.findChild<QPushButton*>(name); }

    app::LogGraphPanel& panel;
    chart::LogChart*& chart;
    QCustomPlot*& histogramChart;
    QCustomPlot*& alarmChart;
    app::LimitSlider*& graphSlider;
    QLabel*& limitLow;
    QLabel*& limitHigh;
    QTimer*& recolourTimer;
    QCheckBox*& showGrid;
    QCheckBox*& show3D;
    QSpinBox*& percent;
    QWidget*& humidityButtons;
    QComboBox*& lowShadeStyle;
    QLabel*& countText;
    QLabel*& minValue;
    QLabel*& avgText;
    QLabel*& icedaysTxt;
    QLabel*& skippedText;
    QLabel*& xValueText;
    QLabel*& yValueText;
    QWidget*& analysePanel;
    // References to state: a write here changes how the panel behaves next.
    GraphTags& tags;
    bool& addTag;
    int& riProductType;
    app::LogGraphPanel::Hooks& hooks;
};

// Returns the peer by value; the references inside still refer to p.
inline LogGraphPanelPeer graphUi(app::LogGraphPanel& p) {
    return LogGraphPanelPeer(p);
}

} // namespace fw::test
