#include "app/time_basis_view.h"

#include "app/qt_strings.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "core/settings_areas.h"
#include "core/settings_keys.h"
#include "evidence/seal.h"
#include "store/time_anchor.h"
#include "thermochron/memory_image.h"
#include "thermochron/readings_table.h"
#include "thermochron/status_decoding.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <cmath>
#include <ctime>

namespace fw::app {

namespace {} // namespace

TimeBasisView::TimeBasisView(ThermochronOptions& options, std::function<IniFile*()> settings,
                             QObject* parent)
    : QObject(parent), options_(options), settings_(std::move(settings)) {
    const IniFile* ini = settings_ ? settings_() : nullptr;
    options_.timeBasis =
        timeBasisNamed(EvidenceSettings::load(ini).timeBasis).value_or(TimeBasis::Logger);
}

TimeBasisView::~TimeBasisView() = default;

void TimeBasisView::addMenu(QMenuBar* bar) {
    auto* menu = new QMenu(tx("&View", "RSViewMenu"), bar);
    menu->setObjectName("View1");
    auto* group = new QActionGroup(menu);
    const std::pair<const char*, QString> choices[] = {
        {"ViewLoggerTime", tx("Times on the logger's clock", "RSViewLoggerTime")},
        {"ViewUtcTime", tx("Times in UTC", "RSViewUtcTime")},
        {"ViewLocalTime", tx("Times in local time", "RSViewLocalTime")}};
    for (int i = 0; i < 3; ++i) {
        QAction* a = named(new QAction(choices[i].second, menu), choices[i].first);
        a->setCheckable(true);
        a->setChecked(int(options_.timeBasis) == i);
        group->addAction(a);
        menu->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { choose(TimeBasis(i)); });
        actions_[i] = a;
    }
    // Before "Help", which stays last.
    QAction* before = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->objectName() == "Help1") before = a;
    bar->insertMenu(before, menu);
}

void TimeBasisView::choose(TimeBasis basis) {
    if (QAction* a = actions_[int(basis)]) a->setChecked(true);
    writeIniString(settings::evidence::TimeBasis, settings_ ? settings_() : nullptr,
                   timeBasisName(basis));
    if (basis == options_.timeBasis) return;
    options_.timeBasis = basis;
    if (record_) emit redisplayRequested(*record_);
}

void TimeBasisView::fileAnchored(const QString& file) {
    options_.clockOffsetMinutes = clockAnchorOf(fsPath(file).string()).offsetMinutes;
}

void TimeBasisView::decoded(const ResultsRecord& record, const ThermochronImages* downloadedFrom) {
    if (&record == record_.get()) return; // the readings kept, shown again
    if (downloadedFrom) {
        const double clock = summarizeStatus(*downloadedFrom).clock;
        const double now = fromUnixSeconds(double(std::time(nullptr)));
        if (isValidDateTime(clock))
            options_.clockOffsetMinutes =
                evidence::splitClockDifference(std::llround((clock - now) * 86400.0)).offsetMinutes;
    }
    record_ = std::make_unique<ResultsRecord>(record);
}

const ResultsRecord& TimeBasisView::onBasis(const ResultsRecord& record) {
    if (options_.timeBasis == TimeBasis::Logger) return record;
    auto converted = std::make_unique<ResultsRecord>(record);
    for (int i = 0; i < converted->readingCount; ++i) {
        Reading& r = converted->readings[std::size_t(i)];
        r.time = timeOnBasis(r.time, options_).value_or(r.time);
    }
    converted->mission.missionStart =
        timeOnBasis(record.mission.missionStart, options_).value_or(record.mission.missionStart);
    converted_ = std::move(converted);
    return *converted_;
}

} // namespace fw::app
