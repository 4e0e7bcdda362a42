/*
 * Judges the shown mission against a chosen excursion profile and shows the verdict, figures,
 * excursions and rule outcomes. It also edits stored profiles, chooses the online list's alarm
 * profile, and writes summary and mapping PDF reports. `profiles_` always starts with a "logger"
 * entry that takes the mission's own alarm limits, followed by the built-in profiles as overridden
 * by the settings file. Each change asks for a reason, is written to the settings file and is
 * recorded in the audit trail. `evaluate` recomputes every shown value from `record_`, the chosen
 * profile and `loggerLimits_`, and runs after each change. The hooks supply settings, unit,
 * errors, file dialogs and report display.
 */
#include "app/summary_tab.h"

#include "analysis/statistics.h"
#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "chart/log_chart.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"
#include "evidence/audit_trail.h"
#include "report/report_document.h"
#include "report/report_file.h"
#include "report/report_job.h"
#include "report/summary_report.h"
#include "store/audit_trail_store.h"
#include "thermochron/models.h"
#include "thermochron/results_state.h"
#include "thermochron/thermochron_options.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fw::app {

namespace {

// The verdict's green on a light palette (made lighter on a dark one).
const QColor InRangeGreen(0x00, 0x7a, 0x1f);

using settings::profileSection;

std::string timeText(double value) {
    return chart::summaryTime(value);
}

// The limits and rules a profile judges a mission by; the "logger" profile takes the logger's
// own limits, beyond which any reading alarms.
ExcursionLimits limitsFor(const ExcursionProfile& p, const LoggerLimits& logger) {
    // For the logger profile, both limits become Single rules with 0 minutes, so one reading
    // beyond either limit triggers. All other fields keep their defaults.
    if (p.name != "logger") return limitsOf(p);
    ExcursionLimits limits;
    limits.low = logger.low;
    limits.high = logger.high;
    limits.rules = {{AlarmRuleKind::Single, ExcursionSide::High, limits.high, 0},
                    {AlarmRuleKind::Single, ExcursionSide::Low, limits.low, 0}};
    return limits;
}

// This is the "old" and "new" part of a profile change in the audit details.
QJsonObject profileJson(const ExcursionProfile& p) {
    QJsonObject o;
    o["low"] = p.low;
    o["high"] = p.high;
    o["rules"] = qs(rulesText(p.rules));
    return o;
}

// The table is read-only and selects a single whole row. Its parent is set when it is added to a
// layout.
QTableWidget* makeTable(const QStringList& headings, const char* name) {
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()));
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The table takes ownership of each new item. Cells are placed left to right from column 0.
void setRow(QTableWidget* table, int row, const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c)
        table->setItem(row, static_cast<int>(c), new QTableWidgetItem(qs(cells[c])));
}

} // namespace

std::string loggerIdentity(const ResultsState& state, const QString& description) {
    return chart::loggerIdentity(state.images().thermochronId, modelName(state.results().modelCode),
                                 description.toStdString());
}

// A built-in profile is replaced by its stored form only when its section exists and all three
// texts parse. Missing keys are passed as empty text. A parse error is discarded and the built-in
// values are kept.
std::vector<ExcursionProfile> settingsProfiles(IniFile* ini) {
    std::vector<ExcursionProfile> profiles;
    for (const ExcursionProfile& builtIn : builtInProfiles()) {
        ExcursionProfile p = builtIn;
        const std::string section = profileSection(p.name);
        if (ini && ini->hasSection(section)) {
            std::string error;
            if (auto stored = profileFromTexts(
                    p.name, ini->value(section, settings::profile::Low.name).value_or(""),
                    ini->value(section, settings::profile::High.name).value_or(""),
                    ini->value(section, settings::profile::Rules.name).value_or(""), error))
                p = std::move(*stored);
        }
        profiles.push_back(std::move(p));
    }
    return profiles;
}

// Returns nullopt without a settings file, without a stored name, or when no profile has that
// name. Only Single rules are kept, with minutes converted to seconds. For example,
// single:high:8:60 becomes {true, 8, 3600}, while cumulative rules are dropped.
std::optional<std::vector<OnlineDelayRule>> onlineDelayRules(IniFile* ini) {
    const std::string name = ini ? ini->value(settings::summary::OnlineProfile.section,
                                              settings::summary::OnlineProfile.name)
                                       .value_or("")
                                 : "";
    if (name.empty()) return std::nullopt;
    for (const ExcursionProfile& p : settingsProfiles(ini)) {
        if (p.name != name) continue;
        std::vector<OnlineDelayRule> rules;
        for (const AlarmRule& r : p.rules)
            if (r.kind == AlarmRuleKind::Single)
                rules.push_back({r.side == ExcursionSide::High, r.threshold, r.minutes * 60});
        return rules;
    }
    return std::nullopt;
}

// The constructor's own `loadProfiles` and `evaluate` run before any hooks are set. At that point
// there is no settings file, so the logger and built-in profiles are listed with the logger
// chosen, and "No mission shown" is displayed.
SummaryTab::SummaryTab(QWidget* parent) : QWidget(parent) {
    setObjectName("tabSummary");
    auto* layout = new QHBoxLayout(this);

    auto* main = new QVBoxLayout;
    verdict_ = new QLabel;
    verdict_->setObjectName("lblVerdict");
    verdict_->setProperty("computed", true);
    QFont big = verdict_->font();
    // The verdict text is drawn bold at 2.2 times the default size.
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    verdict_->setFont(big);
    main->addWidget(verdict_);
    figures_ = new QLabel;
    figures_->setObjectName("lblSummaryFigures");
    figures_->setProperty("computed", true);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    main->addWidget(figures_);
    auto* excursionsCaption = new QLabel(
        tx("Excursions (choose one to see it on the graph):", "RSSumExcursionsCaption"), this);
    main->addWidget(excursionsCaption);
    excursions_ =
        makeTable({tx("Limit", "RSSumLimit"), tx("Start", "RSSumStart"), tx("End", "RSSumEnd"),
                   tx("Duration", "RSSumDuration"), tx("Readings", "RSSumReadings"),
                   tx("Peak", "RSSumPeak"), tx("Peak at", "RSSumPeakAt")},
                  "tblExcursions");
    main->addWidget(excursions_, 2);
    main->addWidget(new QLabel(tx("Rules:", "RSSumRules"), this));
    rules_ = makeTable({tx("Rule", "RSSumRule"), tx("Result", "RSSumResult"),
                        tx("Time beyond", "RSSumTimeBeyond")},
                       "tblRules");
    main->addWidget(rules_, 1);
    counting_ = new QLabel;
    counting_->setObjectName("lblCounting");
    counting_->setProperty("computed", true); // the counting rules as every output states them
    counting_->setWordWrap(true);
    QString counting;
    for (const std::string& line : excursionCountingText())
        counting += qs(line) + "\n";
    counting_->setText(counting.trimmed());
    QFont small = counting_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    counting_->setFont(small);
    main->addWidget(counting_);
    layout->addLayout(main, 3);

    auto* side = new QVBoxLayout;
    auto* box = new QGroupBox(tx("Profile", "RSSumProfileBox"), this);
    auto* form = new QFormLayout(box);
    profileChoice_ = new QComboBox;
    profileChoice_->setObjectName("cmbProfile");
    profileChoice_->setProperty("computed", true); // profile names
    form->addRow(tx("Profile:", "RSSumProfile"), profileChoice_);
    lowEdit_ = new QLineEdit;
    lowEdit_->setObjectName("edtProfileLow");
    highEdit_ = new QLineEdit;
    highEdit_->setObjectName("edtProfileHigh");
    rulesEdit_ = new QLineEdit;
    rulesEdit_->setObjectName("edtProfileRules");
    rulesEdit_->setToolTip(tx("Rules separated by spaces: single|cumulative:high|low:C:MINUTES, "
                              "e.g. single:high:8:60 cumulative:high:30:600",
                              "RSSumRulesTip"));
    form->addRow(tx("Low (\u00B0C):", "RSSumLow"), lowEdit_);
    form->addRow(tx("High (\u00B0C):", "RSSumHigh"), highEdit_);
    form->addRow(tx("Rules:", "RSSumRules"), rulesEdit_);
    saveProfile_ = new QPushButton(tx("Save profile", "RSSumSaveProfile"));
    saveProfile_->setObjectName("btnSaveProfile");
    form->addRow(QString(), saveProfile_);
    onlineChoice_ = new QComboBox;
    onlineChoice_->setObjectName("cmbOnlineProfile");
    onlineChoice_->setProperty("computed", true); // profile names
    onlineChoice_->setToolTip(tx("The online list alarms by the profile's single-event rules, so "
                                 "that a short door opening does not alarm",
                                 "RSSumOnlineTip"));
    form->addRow(tx("Online list alarms:", "RSSumOnlineProfile"), onlineChoice_);
    side->addWidget(box);
    reportButton_ = new QPushButton(tx("Summary report (PDF)...", "RSSumReportButton"));
    reportButton_->setObjectName("btnSummaryReport");
    side->addWidget(reportButton_);
    side->addStretch(1);
    layout->addLayout(side, 1);

    // `activated` fires only on a user's choice, not on `setCurrentIndex`, so the index resets
    // inside the choose methods do not call back here. The index matches `profiles_` because
    // `loadProfiles` fills the box in the same order.
    connect(profileChoice_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(profiles_.size()))
            chooseProfile(profiles_[static_cast<std::size_t>(index)].name);
    });
    // Each item's data holds the profile name. The first item carries an empty name, meaning the
    // loggers' own limits.
    connect(onlineChoice_, &QComboBox::activated, this, [this](int index) {
        chooseOnlineProfile(onlineChoice_->itemData(index).toString().toStdString());
    });
    connect(saveProfile_, &QPushButton::clicked, this,
            [this] { editProfile(lowEdit_->text(), highEdit_->text(), rulesEdit_->text()); });
    connect(excursions_, &QTableWidget::cellClicked, this,
            [this](int row, int) { excursionChosen(row); });
    connect(reportButton_, &QPushButton::clicked, this, &SummaryTab::saveReport);
    loadProfiles();
    evaluate();
}

SummaryTab::~SummaryTab() = default;

// Profiles and the evaluation are rebuilt because the new hooks may bring a settings file and a
// unit.
void SummaryTab::setHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
    loadProfiles();
    evaluate();
}

// `chosen_` is always a valid index, because `loadProfiles` puts the logger first and resets
// `chosen_` to 0 before matching.
const ExcursionProfile& SummaryTab::profile() const {
    return profiles_[static_cast<std::size_t>(chosen_)];
}

// A stored name that matches no profile leaves the logger chosen. If several profiles share the
// name, the last one wins.
void SummaryTab::loadProfiles() {
    IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr;
    profiles_.clear();
    ExcursionProfile logger;
    logger.name = "logger";
    profiles_.push_back(logger);
    for (ExcursionProfile& p : settingsProfiles(ini))
        profiles_.push_back(std::move(p));
    const std::string chosen =
        ini ? ini->value(settings::summary::Profile.section, settings::summary::Profile.name)
                  .value_or("logger")
            : "logger";
    chosen_ = 0;
    for (std::size_t i = 0; i < profiles_.size(); ++i)
        if (profiles_[i].name == chosen) chosen_ = static_cast<int>(i);
    profileChoice_->clear();
    for (const ExcursionProfile& p : profiles_)
        profileChoice_->addItem(
            p.name == "logger" ? tx("Logger's alarm limits", "RSSumLoggerLimits") : qs(p.name));
    profileChoice_->setCurrentIndex(chosen_);

    const std::string online = ini ? ini->value(settings::summary::OnlineProfile.section,
                                                settings::summary::OnlineProfile.name)
                                         .value_or("")
                                   : "";
    onlineChoice_->clear();
    onlineChoice_->addItem(tx("Loggers' own limits", "RSSumOnlineOwnLimits"), QString());
    for (const ExcursionProfile& p : profiles_)
        if (p.name != "logger") onlineChoice_->addItem(qs(p.name), qs(p.name));
    // `findData` gives -1 for an unknown stored name, which falls back to the first item.
    onlineChoice_->setCurrentIndex(std::max(0, onlineChoice_->findData(qs(online))));
}

// An unknown name returns false and changes nothing. Choosing the stored name again asks for no
// reason. If the reason is cancelled, the box goes back to the stored choice.
bool SummaryTab::chooseOnlineProfile(const std::string& name) {
    const int index = onlineChoice_->findData(qs(name));
    if (index < 0) return false;
    IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr;
    const std::string old = ini ? ini->value(settings::summary::OnlineProfile.section,
                                             settings::summary::OnlineProfile.name)
                                      .value_or("")
                                : "";
    if (old != name &&
        !keepChoice(settings::summary::OnlineProfile, "online list alarm profile", old, name)) {
        onlineChoice_->setCurrentIndex(std::max(0, onlineChoice_->findData(qs(old))));
        return false;
    }
    onlineChoice_->setCurrentIndex(index);
    return true;
}

// The name is compared with the profile chosen now. If the reason is cancelled, the box is reset
// to `chosen_`. `evaluate` runs only when the choice is kept.
bool SummaryTab::chooseProfile(const std::string& name) {
    for (std::size_t i = 0; i < profiles_.size(); ++i) {
        if (profiles_[i].name != name) continue;
        const std::string old = profile().name;
        if (old != name && !keepChoice(settings::summary::Profile, "summary profile", old, name)) {
            profileChoice_->setCurrentIndex(chosen_);
            return false;
        }
        chosen_ = static_cast<int>(i);
        profileChoice_->setCurrentIndex(chosen_);
        evaluate();
        return true;
    }
    return false;
}

// The logger profile is refused, and so are texts that fail to parse. Unchanged values return true
// with no reason asked and nothing written. Otherwise the settings file is written, `profiles_` is
// updated, the change is recorded and the display is recomputed.
bool SummaryTab::editProfile(const QString& low, const QString& high, const QString& rules) {
    const ExcursionProfile old = profile();
    if (old.name == "logger") {
        if (hooks_.tellError)
            hooks_.tellError(tx("The logger's alarm limits are changed in the Settings tab.",
                                "RSSumLoggerLimitsHint"));
        return false;
    }
    std::string error;
    auto edited = profileFromTexts(old.name, low.toStdString(), high.toStdString(),
                                   rules.toStdString(), error);
    if (!edited) {
        if (hooks_.tellError)
            hooks_.tellError(tx("The profile was not saved: %1", "RSSumNotSaved").arg(qs(error)));
        return false;
    }
    if (*edited == old) return true;
    const std::optional<std::string> reason = changeReason();
    // Nothing has been written to the settings file or to `profiles_` at this point.
    if (!reason) return false; // cancelled: the profile stays as it was
    if (IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr) {
        const std::string section = profileSection(old.name);
        ini->setValue(section, settings::profile::Low.name, thresholdText(edited->low));
        ini->setValue(section, settings::profile::High.name, thresholdText(edited->high));
        ini->setValue(section, settings::profile::Rules.name, rulesText(edited->rules));
        ini->save();
    }
    // Without a settings file, the edited profile lives only in `profiles_` and is lost on the
    // next `loadProfiles`.
    profiles_[static_cast<std::size_t>(chosen_)] = *edited;
    QJsonObject details;
    details["profile"] = qs(old.name);
    details["old"] = profileJson(old);
    details["new"] = profileJson(*edited);
    recordChange("profile changed",
                 QJsonDocument(details).toJson(QJsonDocument::Compact).toStdString(), *reason);
    evaluate();
    return true;
}

// Without an `askReason_` callback the reason is an empty string, not a cancel, so changes go
// through.
std::optional<std::string> SummaryTab::changeReason() const {
    return askReason_ ? askReason_() : std::string();
}

// Returns false only when the reason is cancelled. Otherwise the new value is written if there is
// a settings file, and the change is recorded either way.
bool SummaryTab::keepChoice(const SettingKey& key, const char* setting, const std::string& old,
                            const std::string& name) {
    const std::optional<std::string> reason = changeReason();
    if (!reason) return false; // cancelled: the choice stays as it was
    if (IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr)
        ini->write(key.section, key.name, name);
    QJsonObject details;
    details["setting"] = setting;
    details["old"] = qs(old);
    details["new"] = qs(name);
    recordChange("setting changed",
                 QJsonDocument(details).toJson(QJsonDocument::Compact).toStdString(), *reason);
    return true;
}

// A failure to append to the trail is only reported, and the change itself stays made.
void SummaryTab::recordChange(const std::string& action, const std::string& details,
                              const std::string& reason) {
    evidence::AuditRecord record;
    record.action = action;
    record.details = details;
    record.reason = reason;
    // The trail in use: the results database's table when one is set, so that a change made
    // here sits in the same chain as the downloads and missions.
    if (const std::string error = appendToTrailInUse(record); !error.empty() && hooks_.tellError)
        hooks_.tellError(
            tx("The change was made but is not in the audit trail: %1", "RSSumNotInTrail")
                .arg(qs(error)));
}

// In Fahrenheit, for example, 8 °C gives 8 × 1.8 + 32 = 46.4 °F. The `exact` flag applies only to
// Celsius, where it uses the threshold form.
std::string SummaryTab::degrees(double celsius, bool exact) const {
    if (hooks_.unit && hooks_.unit() == TempFormat::Fahrenheit)
        return formatStatistic(celsius * 1.8 + 32) + " \xC2\xB0" + "F";
    return (exact ? thresholdText(celsius) : formatStatistic(celsius)) + " " +
           std::string(DegreesCelsius);
}

// The tab keeps its own copy, so the caller's record need not outlive it.
void SummaryTab::showMission(const ResultsRecord& record) {
    record_ = std::make_unique<ResultsRecord>(record);
    evaluate();
}

void SummaryTab::clearMission() {
    record_.reset();
    evaluate();
}

QString SummaryTab::verdictText() const {
    return verdict_->text();
}

// For the logger profile, the editor shows the mission's alarm limits and no rules, and all four
// editing widgets are disabled.
void SummaryTab::fillProfileEditor() {
    const ExcursionProfile& p = profile();
    const bool logger = p.name == "logger";
    ExcursionProfile shown = p;
    if (logger) {
        shown.low = loggerLimits_.low;
        shown.high = loggerLimits_.high;
    }
    lowEdit_->setText(qs(thresholdText(shown.low)));
    highEdit_->setText(qs(thresholdText(shown.high)));
    rulesEdit_->setText(qs(rulesText(logger ? std::vector<AlarmRule>{} : p.rules)));
    for (QWidget* w :
         std::initializer_list<QWidget*>{lowEdit_, highEdit_, rulesEdit_, saveProfile_})
        w->setEnabled(!logger);
}

// Without a record, the samples are empty, the interval is 0, and `loggerLimits_` keeps the last
// mission's values.
void SummaryTab::evaluate() {
    std::vector<ExcursionSample> samples;
    int64_t interval = 0;
    if (record_) {
        loggerLimits_ = loggerAlarmLimits(*record_);
        samples = temperatureSamples(*record_);
        interval = sampleIntervalSeconds(record_->mission);
    }
    const ExcursionLimits limits = limitsFor(profile(), loggerLimits_);
    report_ = evaluateExcursions(samples, interval, limits);
    fillProfileEditor();

    const bool alarm = report_.alarm();
    verdict_->setText(record_ ? qs(verdictHeadline(report_))
                              : tx("No mission shown", "RSSumNoMission"));
    // Red for an alarm, green in range, each as readable on a dark palette as on a light one.
    QPalette verdictColour; // no colour of its own without a record: the palette's text
    // With no record, the default-constructed palette leaves the verdict in the normal text
    // colour.
    if (record_)
        verdictColour.setColor(QPalette::WindowText, alarm
                                                         ? warningRed(palette())
                                                         : readableColour(InRangeGreen, palette()));
    verdict_->setPalette(verdictColour);
    const ExcursionSummary& s = report_.summary;
    QString figures = tx("Range %1 to %2, %3 readings, one every %4", "RSSumRangeUnit")
                          .arg(qs(degrees(limits.low, true)), qs(degrees(limits.high, true)))
                          .arg(s.readings)
                          .arg(qs(durationWords(interval)));
    // Minimum, maximum, mean and MKT lines appear only when there are readings.
    if (s.readings > 0) {
        figures += "\n" + tx("Minimum %1 at %2    Maximum %3 at %4", "RSSumMinMax")
                              .arg(qs(degrees(s.min)), qs(timeText(s.minAt)), qs(degrees(s.max)),
                                   qs(timeText(s.maxAt)));
        figures += "\n" + tx("Mean %1    MKT %2 (activation energy %3 kJ/mol)", "RSSumMeanMkt")
                              .arg(qs(degrees(s.mean)), qs(degrees(s.mkt)),
                                   qs(thresholdText(limits.activationEnergy)));
    }
    figures +=
        "\n" + tx("Time in range %1    above %2    below %3", "RSSumTimeInRange")
                   .arg(qs(durationWords(s.inRangeSeconds)), qs(durationWords(s.aboveSeconds)),
                        qs(durationWords(s.belowSeconds)));
    figures_->setText(figures);

    // Both tables are rebuilt from scratch on each call, with their row counts set to the report's
    // sizes.
    excursions_->setRowCount(static_cast<int>(report_.excursions.size()));
    for (std::size_t i = 0; i < report_.excursions.size(); ++i) {
        const Excursion& e = report_.excursions[i];
        setRow(excursions_, static_cast<int>(i),
               {std::string(e.side == ExcursionSide::High ? "above " : "below ") +
                    degrees(e.threshold, true),
                timeText(e.start), timeText(e.end), durationWords(e.durationSeconds),
                std::to_string(e.readings), degrees(e.peak), timeText(e.peakAt)});
    }
    excursions_->resizeColumnsToContents();
    rules_->setRowCount(static_cast<int>(report_.alarms.size()));
    for (std::size_t i = 0; i < report_.alarms.size(); ++i) {
        const RuleOutcome& o = report_.alarms[i];
        setRow(rules_, static_cast<int>(i),
               {alarmRuleWords(o.rule),
                o.triggered ? "TRIGGERED at " + timeText(o.at) : "not triggered",
                durationWords(o.totalSeconds)});
        // Column 1 is the Result column. Only triggered rules are coloured red.
        if (o.triggered)
            rules_->item(static_cast<int>(i), 1)->setForeground(warningRed(rules_->palette()));
    }
    rules_->resizeColumnsToContents();
    reportButton_->setEnabled(record_ != nullptr);

    // Excursions are shaded only when a chart is attached and a mission is shown.
    if (chart_ && record_) {
        const auto shades = chart::excursionShades(chart_->graphData(), report_.excursions);
        chart_->setExcursionShades(shades);
    }
}

// Rows outside the report's excursions are ignored, and so is an excursion that gives no shade on
// the chart. `graphRequested` is emitted before zooming so the graph can be brought into view.
void SummaryTab::excursionChosen(int row) {
    if (!chart_ || row < 0 || row >= static_cast<int>(report_.excursions.size())) return;
    const Excursion& e = report_.excursions[static_cast<std::size_t>(row)];
    const auto shades = chart::excursionShades(chart_->graphData(), std::span(&e, 1));
    if (shades.empty()) return;
    emit graphRequested();
    chart_->zoomToX(shades.front().fromX, shades.front().toX);
}

// Uses `report_` from the last `evaluate`. For the logger profile, the mission's limits are put
// in, as in the editor. The logo is looked up from the folders derived from the program's own
// directory.
void SummaryTab::buildReport(chart::ReportDocument& document) {
    chart::SummaryPage page;
    page.identity = hooks_.identity ? hooks_.identity() : std::string();
    if (record_) page.setup = chart::missionSetup(*record_);
    page.profile = profile();
    if (page.profile.name == "logger") {
        page.profile.low = loggerLimits_.low;
        page.profile.high = loggerLimits_.high;
    }
    page.report = report_;
    IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr;
    ReportTexts texts;
    chart::setSettingsTexts(texts, ini);
    const auto folders =
        chart::reportFoldersFor(QCoreApplication::applicationDirPath().toStdString());
    chart::buildSummaryReport(document, page, texts.web, chart::reportLogo(folders.program),
                              chart_);
}

bool SummaryTab::writeReport(const std::string& file, std::string& error) {
    chart::ReportDocument document;
    buildReport(document);
    return document.writePdf(file, error);
}

// Without a mission, an error is shown. Without a `showReport` hook, printing falls back to saving
// a PDF.
void SummaryTab::printReport() {
    if (!record_) {
        if (hooks_.tellError)
            hooks_.tellError(
                tx("Open a results file or download a logger first.", "RSSumNoMissionToPrint"));
        return;
    }
    if (!hooks_.showReport) {
        saveReport();
        return;
    }
    chart::ReportDocument document;
    buildReport(document);
    hooks_.showReport(document);
}

// A null menu is ignored.
void SummaryTab::addPrintActions(QMenu* print) {
    if (!print) return;
    print->addAction(tx("Summary", "RSSumPrintSummary"), this, &SummaryTab::printReport);
    print->addAction(tx("Mapping of the selected files...", "RSSumPrintMapping"), this,
                     &SummaryTab::saveMappingReport);
}

// Each file is judged with the chosen profile. For the logger profile, each file uses its own
// alarm limits. The first file that fails to load stops the whole report, with "file: message" in
// `error`, and nothing is rendered.
bool SummaryTab::writeMappingReport(const std::vector<std::string>& files, const std::string& out,
                                    std::string& error) {
    Mapping mapping;
    std::vector<MultigraphSeries> series;
    const ExcursionProfile& chosen = profile();
    for (const std::string& file : files) {
        LoadedResults loaded = loadResults(std::filesystem::path(file), ThermochronOptions{});
        if (!loaded.ok()) {
            error = file + ": " + loaded.message();
            return false;
        }
        const ResultsRecord& record = loaded.session().results();
        const ExcursionReport report =
            evaluateExcursions(temperatureSamples(record), sampleIntervalSeconds(record.mission),
                               limitsFor(chosen, loggerAlarmLimits(record)));
        chart::addMappingLogger(mapping, series, file, loaded, report, std::nullopt, std::nullopt);
    }
    rankMapping(mapping);
    return chart::renderMappingFile(mapping, series, out, error);
}

// An empty selection is reported. Without a `saveFile` hook, or when the file dialog returns no
// name, nothing is written.
void SummaryTab::saveMappingReport() {
    const std::vector<std::string> files =
        hooks_.selectedFiles ? hooks_.selectedFiles() : std::vector<std::string>{};
    if (files.empty()) {
        if (hooks_.tellError)
            hooks_.tellError(tx("Choose the results files to compare in the file list first.",
                                "RSSumChooseFiles"));
        return;
    }
    if (!hooks_.saveFile) return;
    const QString file = hooks_.saveFile("mapping.pdf", tx("PDF files (*.pdf)", "RSSumPdfFiles"));
    if (file.isEmpty()) return;
    std::string error;
    if (!writeMappingReport(files, file.toStdString(), error) && hooks_.tellError)
        hooks_.tellError(qs(error));
}

// `record_` is not checked here; the button that calls this is enabled only while a mission is
// shown.
void SummaryTab::saveReport() {
    if (!hooks_.saveFile) return;
    const QString file = hooks_.saveFile("summary.pdf", tx("PDF files (*.pdf)", "RSSumPdfFiles"));
    if (file.isEmpty()) return;
    std::string error;
    if (!writeReport(file.toStdString(), error) && hooks_.tellError) hooks_.tellError(qs(error));
}

} // namespace fw::app
