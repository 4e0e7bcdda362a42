#pragma once
// The multigraph window's controls for tests (the window keeps them private).

#include "app/multigraph_window.h"
#include "chart/multigraph_chart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

namespace fw::test {

struct MultigraphWindowPeer {
    explicit MultigraphWindowPeer(app::MultigraphWindow& w)
        : logChart(w.logChart_), chartListBox1(w.seriesList_), xValueText(w.xValueText_),
          yValueText(w.yValueText_), interval(w.interval_), intervalUom(w.intervalUom_),
          addSeries(w.addSeries_), show3D(w.show3D_), percent(w.percent_) {}
    static void exportTable(app::MultigraphWindow& w) { w.exportTable(); }
    static void showTimeAnalysis(app::MultigraphWindow& w) { w.showTimeAnalysis(); }
    static void cursorMoved(app::MultigraphWindow& w, double x, double l, double r) {
        w.cursorMoved(x, l, r);
    }

    chart::MultigraphChart*& logChart;
    QListWidget*& chartListBox1;
    QLabel*& xValueText;
    QLabel*& yValueText;
    QSpinBox*& interval;
    QComboBox*& intervalUom;
    QSpinBox*& addSeries;
    QCheckBox*& show3D;
    QSpinBox*& percent;
};

inline MultigraphWindowPeer ui(app::MultigraphWindow& w) {
    return MultigraphWindowPeer(w);
}

} // namespace fw::test
