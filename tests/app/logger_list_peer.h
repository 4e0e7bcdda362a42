/*
 * Gives tests a view into a logger list window's private state: its grid, order buttons, find box,
 * calibration controls and automatic timer, plus its private steps, each accessor forwarding
 * straight to the window.
 */
#pragma once
// The online logger list's controls and private steps, for its tests.

#include "app/logger_list_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

namespace fw::test {

struct LoggerListPeer {
    // A reference, not an owner: the peer must not outlive its window, and the fixture builds a
    // fresh one on each call.
    app::LoggerListWindow& w;

    QTableWidget* grid() const { return w.grid_; }
    QButtonGroup* orderBy() const { return w.orderByButtons_; }
    QLineEdit* findEdit() const { return w.findEdit_; }
    QDoubleSpinBox* setPoint() const { return w.setPoint_; }
    QSpinBox* slot() const { return w.calibrationSlot_; }
    QCheckBox* autocalibrate() const { return w.autocalibrate_; }
    QTimer* automaticTimer() const { return w.automaticTimer_; }
    QWidget* calibrationPanel() const { return w.calibrationPanel_; }
    void automaticTick() const { w.automaticTick(); }
    void handOver(app::ListDisplayMode mode) const { w.handOverSelected(mode); }
    void sortBy(int column) const { w.orderBy(column); }
    QString cell(int row, int column) const { return w.cellText(row, column); }
    int rowOf(const std::string& registration) const { return w.rowOf(registration); }
    QStringList headers() const { return w.headers_; }
};

} // namespace fw::test
