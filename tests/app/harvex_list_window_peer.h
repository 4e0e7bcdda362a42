/*
 * Wraps a HarvexListWindow reference so tests can read and set its private controls and replace
 * its device path hook. Each call goes straight to the window's members, so the peer must not
 * outlive the window.
 */
#pragma once
// The collector download window's private controls and hooks, for the tests.

#include "app/harvex_list_window.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace fw::test {

struct HarvexListWindowPeer {
    app::HarvexListWindow& w;
    QTableWidget& grid() { return *w.grid_; }
    QString status() { return w.statusTxt_->text(); }
    void setDebugMode(bool on) { w.debugMode_->setChecked(on); }
    QCheckBox& timingCheck(int i) { return *w.timingChecks_[i]; }
    QLineEdit& startupLine(int i) { return *w.lines_[i]; }
    // False while no collector object exists, so tests can ask before any download.
    bool portOpen() { return w.collector_ && w.collector_->isOpen(); }
    void setDevicePath(const std::string& path) {
        w.hooks_.devicePath = [path](int) { return path; };
    }
};

} // namespace fw::test
