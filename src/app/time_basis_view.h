#pragma once
// The clock the window shows times on, chosen in the View menu: the logger's own clock (as it
// was set), UTC, or this computer's local time with its offset at each time, the three ways
// of `frostwick-cli export --time`. The choice is kept in the settings ([Evidence]
// TimeBasis = logger|utc|local) and put into the display options with the logger clock's
// offset from UTC: what the file's seal recorded at its download (assumed from this
// computer's zone for an older file), or, for readings just downloaded, the logger's clock
// against this computer's clock now. A new choice shows the readings on screen again.

#include "thermochron/results_record.h"
#include "thermochron/thermochron_options.h"

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenuBar;

namespace fw {
class IniFile;
struct ThermochronImages;
} // namespace fw

namespace fw::app {

class TimeBasisView : public QObject {
    Q_OBJECT
public:
    // `options`: the display options the readings are shown with; `settings`: where the
    // choice is kept.
    TimeBasisView(ThermochronOptions& options, std::function<IniFile*()> settings, QObject* parent);
    ~TimeBasisView() override;

    // The "View" menu with its three choices, after the menus already in `bar` but "Help".
    void addMenu(QMenuBar* bar);
    QAction* action(TimeBasis basis) const { return actions_[int(basis)]; }

    TimeBasis basis() const { return options_.timeBasis; }
    // Shows times on `basis` from now on: kept in the settings, the readings shown again.
    void choose(TimeBasis basis);

    // The results file `file` is about to be decoded: its clock's offset from UTC.
    void fileAnchored(const QString& file);
    // Readings were decoded for the screen (kept, to be shown again when the choice changes);
    // `downloadedFrom`: the status of the logger they were just downloaded from (null for a
    // file), whose clock against this computer's gives the offset.
    void decoded(const ResultsRecord& record, const ThermochronImages* downloadedFrom);

    // `record` with its times on the basis chosen (itself on the logger's clock), for the
    // graph.
    const ResultsRecord& onBasis(const ResultsRecord& record);

signals:
    void redisplayRequested(const ResultsRecord& record);

private:
    ThermochronOptions& options_;
    std::function<IniFile*()> settings_;
    QAction* actions_[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<ResultsRecord> record_;
    std::unique_ptr<ResultsRecord> converted_;
};

} // namespace fw::app
