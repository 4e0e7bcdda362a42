#pragma once
// The multigraph window's controls for tests (the window keeps them private).

#include "app/multigraph_window.h"
#include "chart/multigraph_chart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSpinBox>

namespace fw::test {

struct MultigraphWindowPeer {
    explicit MultigraphWindowPeer(app::MultigraphWindow& w)
        : logChart(w.logChart_), chartListBox1(w.seriesList_), xValueText(w.xValueText_),
          yValueText(w.yValueText_), interval(w.interval_), intervalUom(w.intervalUom_),
          addSeries(w.addSeries_), show3D(w.show3D_), percent(w.percent_),
          fileProgress(w.fileProgress_) {}
    // Serves the events until the window has added the results files and written the exports
    // asked of it.
    static void settle(app::MultigraphWindow& w) {
        QElapsedTimer bound;
        bound.start();
        while (w.pending() > 0 && bound.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Results files added as the button adds them, waited for; how many were added.
    static int addResultsFiles(app::MultigraphWindow& w, const QStringList& files) {
        int added = -1;
        w.addResultsFiles(files, [&added](int n) { added = n; });
        settle(w);
        return added;
    }
    // The export as its button writes it, waited for.
    static void exportTable(app::MultigraphWindow& w) {
        w.exportTable();
        settle(w);
    }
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
    QProgressBar*& fileProgress;
};

inline MultigraphWindowPeer ui(app::MultigraphWindow& w) {
    return MultigraphWindowPeer(w);
}

} // namespace fw::test
