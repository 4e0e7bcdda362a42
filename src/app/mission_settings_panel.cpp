/*
 * Holds the mission controls (description edits, sample rate and size, start delay, rollover and
 * alarm limits), keeps their computed labels current, and turns them into a MissionRequest. The
 * limits are stored as device counts in a RangeSlider, tagged with the model they belong to, while
 * two spin boxes show those counts in the current temperature format. The flag changesEnabled_
 * gates the handlers that recompute labels and convert limits; ChangesOff clears it while code
 * sets controls, so the resulting signals do not feed back into each other. User changes are
 * passed to the saveControl hook. After the controls are loaded, recalculate must run so that
 * counts saved for another model keep their temperature and every label is filled.
 */
#include "app/mission_settings_panel.h"

#include "app/form_state.h"
#include "app/qt_strings.h"
#include "app/range_slider.h"
#include "core/date_time.h"
#include "reader/mission_calculator.h"
#include "thermochron/status_decoding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace fw::app {

namespace {

// The description panel's heights, each used with 30 pixels added: collapsed shows one row of
// edits and expanded shows all rows.
constexpr int CollapsedHeight = 36;
constexpr int ExpandedHeight = 196;
constexpr int TrackOffset = 10; // where the limits slider's track begins, pixels

// Device date-time of a date and a time of day.
double dateTimeOf(const QDate& date, const QTime& time) {
    // Days from encodeDate plus the fraction of a day, so noon adds 0.5; a date that encodeDate
    // rejects gives 0.
    const auto day = encodeDate(date.year(), date.month(), date.day());
    return day ? *day + time.msecsSinceStartOfDay() / 86400000.0 : 0;
}

// The sample size choices with the number of samples the model's log holds (a humidity
// model shares its memory with the humidity log).
QStringList sampleSizeItems(int modelCode) {
    // Models whose large log holds fewer than 8192 entries are offered half the sample counts:
    // 4000 and 2000 instead of 8000 and 4000.
    const bool halved = largeLogCapacity(modelCode, false) < 8192;
    return {QString("8 bit:    0.5\xC2\xB0      resolution, %1 samples").arg(halved ? 4000 : 8000),
            QString("11 bit:  0.0625\xC2\xB0 resolution, %1 samples  <Recommended")
                .arg(halved ? 2000 : 4000)};
}

// Restores the flag after a handler that sets other controls.
class ChangesOff {
public:
    // Sets the flag to false for the scope and back to true when the scope ends.
    explicit ChangesOff(bool& flag) : flag_(flag) { flag_ = false; }
    ~ChangesOff() { flag_ = true; }
    ChangesOff(const ChangesOff&) = delete;
    ChangesOff& operator=(const ChangesOff&) = delete;

private:
    bool& flag_;
};

} // namespace

MissionSettingsPanel::MissionSettingsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("TCSettingsPanel");
    build();
    {
        // The model, format and count range are set up with handlers off, right thumb before left;
        // the preset and recalculate then run with handlers on, so the labels and spin boxes get
        // filled.
        ChangesOff off(changesEnabled_);
        setUpFamily(modelCode_);
        setTempFormat(TempFormat::Celsius);
        limits_->setRange(0, 255);
        limits_->setRight(255);
        limits_->setLeft(2);
    }
    applyPreset(VaccineFridge);
    recalculate();
}

double MissionSettingsPanel::nowTime() const {
    // The now hook, when set, replaces the local clock for every computed label and for the start
    // time.
    return now ? now() : double(nowLocal());
}

void MissionSettingsPanel::persist(QWidget* control) {
    // Without a saveControl hook, changes are not stored anywhere.
    if (saveControl) saveControl(control);
}

std::vector<QWidget*> MissionSettingsPanel::persistedControls() const {
    // The spin boxes and date pickers are not in this list; the limits are kept as limits_ counts.
    return {sampleRate_, timeUnits_,      sampleSize_, delayType_,
            startDelay_, allowRollovers_, limits_};
}

// --- Building ------------------------------------------------------------------------------

void MissionSettingsPanel::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buildDescriptionPanel());

    missionGroups_ = named(new QWidget(this), "MissionGroups");
    auto* grid = new QGridLayout(missionGroups_);
    grid->setContentsMargins(0, 0, 0, 0);

    // Sample rate.
    auto* rateBox = named(new QGroupBox(tx("Sample rate", "RSSampleRateGroup"), missionGroups_),
                          "SampleRateGroup");
    auto* rl = new QGridLayout(rateBox);
    sampleRate_ = named(new QSpinBox(rateBox), settings::mission::SampleRateControl);
    // These are the starting bounds; setUpFamily later sets the model's maximum.
    sampleRate_->setRange(1, 255);
    sampleRate_->setValue(5);
    timeUnits_ = named(new QComboBox(rateBox), settings::mission::TimeUnitsControl);
    timeUnits_->addItem(tx("Minute", "RSMinuteItem"));
    rl->addWidget(new QLabel(tx("Every", "RSEvery"), rateBox), 0, 0);
    rl->addWidget(sampleRate_, 0, 1);
    rl->addWidget(timeUnits_, 0, 2);
    sampleSize_ = named(new RadioGroup(tx("Sample Size", "RSSampleSize"), rateBox),
                        settings::mission::SampleSizeControl);
    sampleSize_->setItems(sampleSizeItems(modelCode_));
    // Index 1 is the 11-bit choice; sampleRateChange and request treat only index 1 as high
    // resolution.
    sampleSize_->setItemIndex(1);
    rl->addWidget(sampleSize_, 1, 0, 1, 3);
    containTxt_ = named(new QLabel(rateBox), "ContainTxt");
    rl->addWidget(containTxt_, 2, 0, 1, 3);
    auto* duration = new QHBoxLayout;
    // Each pointer to a member is filled through the loop, so the four labels sit in one row.
    for (QLabel** l : {&logWeeks_, &logDays_, &logHours_, &logMinutes_}) {
        *l = new QLabel(rateBox);
        duration->addWidget(*l);
    }
    logWeeks_->setObjectName("LogWeeks");
    logDays_->setObjectName("LogDays");
    logHours_->setObjectName("LogHours");
    logMinutes_->setObjectName("LogMinutes");
    rl->addLayout(duration, 3, 0, 1, 3);
    rolloverDate_ = named(new QLabel(rateBox), "RolloverDate");
    rl->addWidget(rolloverDate_, 4, 0, 1, 3);
    grid->addWidget(rateBox, 0, 0);

    // Start delay.
    auto* delayGroup =
        named(new QGroupBox(tx("Start delay", "RSStartDelayGroup"), missionGroups_), "DelayGroup");
    auto* dl = new QVBoxLayout(delayGroup);
    delayType_ = named(new RadioGroup(tx("Delay type", "RSDelayType"), delayGroup),
                       settings::mission::DelayTypeControl);
    // The item order must match DelayType, because delayTypeChange and request use the item index
    // as the enum value.
    delayType_->setItems({"No delay (immediate start)", "Specify delay duration (minutes)",
                          "Specify delay date and time", "On temperature alarm"});
    delayType_->setItemIndex(0);
    dl->addWidget(delayType_);
    // The pages follow the same order, so the delay type's index selects its page.
    tabsDelay_ = named(new QStackedWidget(delayGroup), "TabsDelay");
    tabsDelay_->addWidget(
        new QLabel(tx("The mission starts as soon as it is written.", "RSNoDelayPage")));
    tabsDelay_->addWidget(
        new QLabel(tx("The mission starts after the delay below.", "RSDurationPage")));
    auto* fixedPage = new QWidget;
    auto* fl = new QGridLayout(fixedPage);
    fl->setContentsMargins(0, 0, 0, 0);
    // The pickers start 0.02 day ahead of now, which is 1728 seconds, about 29 minutes.
    const QDateTime start = QDateTime::currentDateTime().addSecs(qint64(0.02 * 86400));
    delayDatePicker_ = named(new QDateEdit(start.date(), fixedPage), "DelayDatePicker");
    delayDatePicker_->setCalendarPopup(true);
    delayTimePicker_ = named(new QTimeEdit(start.time(), fixedPage), "DelayTimePicker");
    fl->addWidget(delayDatePicker_, 0, 0);
    fl->addWidget(delayTimePicker_, 0, 1);
    fixedDays_ = named(new QLabel(fixedPage), "FixedDays");
    fixedHours_ = named(new QLabel(fixedPage), "FixedHours");
    fixedMinutes_ = named(new QLabel(fixedPage), "FixedMinutes");
    auto* fixedSplit = new QHBoxLayout;
    for (QLabel* l : {fixedDays_, fixedHours_, fixedMinutes_})
        fixedSplit->addWidget(l);
    fl->addLayout(fixedSplit, 1, 0, 1, 2);
    tabsDelay_->addWidget(fixedPage);
    tabsDelay_->addWidget(
        new QLabel(tx("The mission starts at the first temperature alarm after the delay below.",
                      "RSOnAlarmPage")));
    tabsDelay_->setCurrentIndex(0);
    dl->addWidget(tabsDelay_);

    delayBox_ = named(new QWidget(delayGroup), "DelayBox");
    auto* sl = new QGridLayout(delayBox_);
    sl->setContentsMargins(0, 0, 0, 0);
    startDelay_ =
        named(new QSlider(Qt::Horizontal, delayBox_), settings::mission::StartDelayControl);
    // The delay is counted in minutes; setUpFamily replaces the maximum, and a page step of 60 is
    // one hour.
    startDelay_->setRange(0, 65535);
    startDelay_->setPageStep(60);
    sl->addWidget(startDelay_, 0, 0, 1, 6);
    struct Step {
        const char* name;
        const char* text;
        int minutes;
    };
    // Each button adds its signed minute count through addDelay: a day is 1440 and an hour is 60.
    const Step steps[] = {{"DelaySubtractDay", "D", -1440}, {"DelaySubtractHour", "H", -60},
                          {"DelaySubtractMin", "M", -1},    {"DelayAddMinute", "M", 1},
                          {"DelayAddHour", "H", 60},        {"DelayAddDay", "D", 1440}};
    int column = 0;
    for (const Step& s : steps) {
        auto* b = named(new QPushButton(QString(s.minutes < 0 ? "- " : "+ ") + s.text, delayBox_),
                        s.name);
        b->setMaximumWidth(48);
        // The minute count is captured by value, so each button keeps its own step.
        connect(b, &QPushButton::clicked, this, [this, m = s.minutes] { addDelay(m); });
        sl->addWidget(b, 1, column++);
    }
    daysTxt_ = named(new QLabel(delayBox_), "DaysTxt");
    hoursTxt_ = named(new QLabel(delayBox_), "HoursTxt");
    minutesTxt_ = named(new QLabel(delayBox_), "MinutesTxt");
    sl->addWidget(daysTxt_, 2, 0, 1, 2);
    sl->addWidget(hoursTxt_, 2, 2, 1, 2);
    sl->addWidget(minutesTxt_, 2, 4, 1, 2);
    delayDate_ = named(new QLabel(tx("immediately", "RSImmediately"), delayBox_), "DelayDate");
    sl->addWidget(delayDate_, 3, 0, 1, 6);
    dl->addWidget(delayBox_);
    grid->addWidget(delayGroup, 0, 1, 2, 1);

    // Rollover.
    auto* rollBox =
        named(new QGroupBox(tx("Rollover", "RSRolloverGroup"), missionGroups_), "RolloverGroup");
    auto* ol = new QVBoxLayout(rollBox);
    allowRollovers_ = named(new QCheckBox(tx("Allow rollovers", "RSAllowRollovers"), rollBox),
                            settings::mission::AllowRolloversControl);
    allowRollovers_->setChecked(true);
    rolloverOnText_ = named(
        new QLabel(tx("ON: the most recent readings will be stored", "RSRolloverOn"), rollBox),
        "RolloverOnText");
    rolloverOffText_ =
        named(new QLabel(tx("OFF: the earliest readings will be stored", "RSRolloverOff"), rollBox),
              "RolloverOffText");
    ol->addWidget(allowRollovers_);
    ol->addWidget(rolloverOnText_);
    ol->addWidget(rolloverOffText_);
    grid->addWidget(rollBox, 1, 0);

    // Alarm limits.
    auto* limitBox =
        named(new QGroupBox(tx("Alarm limits", "RSAlarmLimits"), missionGroups_), "LimitsGroup");
    auto* ll = new QGridLayout(limitBox);
    limits_ = named(new RangeSlider(limitBox), settings::mission::LimitsControl);
    limits_->setProperty(kRangeModelProperty, modelCode_); // kept with the counts
    // Press events reach eventFilter first, so a click on the track can move the nearer thumb.
    limits_->installEventFilter(this);
    ll->addWidget(limits_, 0, 0, 1, 4);
    lowLimitSpin_ = named(new QDoubleSpinBox(limitBox), "LowLimitSpin");
    highLimitSpin_ = named(new QDoubleSpinBox(limitBox), "HighLimitSpin");
    for (QDoubleSpinBox* s : {lowLimitSpin_, highLimitSpin_}) {
        s->setDecimals(1);
        s->setRange(-40, 85);
        s->setSingleStep(0.1);
        // Without keyboard tracking, valueChanged fires when an entry is committed rather than on
        // every keystroke, so half-typed numbers never move the limits.
        s->setKeyboardTracking(false);
    }
    ll->addWidget(new QLabel(tx("Low", "RSLowLimit"), limitBox), 1, 0);
    ll->addWidget(lowLimitSpin_, 1, 1);
    ll->addWidget(new QLabel(tx("High", "RSHighLimit"), limitBox), 1, 2);
    ll->addWidget(highLimitSpin_, 1, 3);
    auto* presets = new QHBoxLayout;
    const std::pair<const char*, LimitPreset> buttons[] = {{"BtnFoodFridge", FoodFridge},
                                                           {"BtnVaccineFridge", VaccineFridge},
                                                           {"BtnFreezer", Freezer}};
    const QString captions[] = {tx("Food Fridge", "RSFoodFridge"),
                                tx("Vaccine Fridge", "RSVaccineFridge"),
                                tx("Freezer", "RSFreezer")};
    for (int i = 0; i < 3; ++i) {
        auto* b = named(new QPushButton(captions[i], limitBox), buttons[i].first);
        connect(b, &QPushButton::clicked, this, [this, p = buttons[i].second] { applyPreset(p); });
        presets->addWidget(b);
    }
    ll->addLayout(presets, 2, 0, 1, 4);
    grid->addWidget(limitBox, 2, 0, 1, 2);
    layout->addWidget(missionGroups_);
    layout->addStretch(1);

    for (QLabel* l :
         {containTxt_, logWeeks_, logDays_, logHours_, logMinutes_, rolloverDate_, daysTxt_,
          hoursTxt_, minutesTxt_, delayDate_, fixedDays_, fixedHours_, fixedMinutes_})
        l->setProperty("computed", true);
    // The Second item is offered only when the model allows it, and index 1 always means seconds.
    if (missionRanges(modelCode_).secondsUnit) timeUnits_->addItem(tx("Second", "RSSecondItem"));

    // Change handlers.
    connect(sampleRate_, &QSpinBox::valueChanged, this, [this] {
        sampleRateChange();
        persist(sampleRate_);
    });
    connect(sampleSize_, &RadioGroup::itemIndexChanged, this, [this] {
        sampleRateChange();
        persist(sampleSize_);
    });
    connect(timeUnits_, &QComboBox::currentIndexChanged, this, [this] {
        timeUnitsChange();
        persist(timeUnits_);
    });
    connect(startDelay_, &QSlider::valueChanged, this, [this] {
        startDelayChange();
        persist(startDelay_);
    });
    connect(delayType_, &RadioGroup::itemIndexChanged, this, [this] {
        delayTypeChange();
        persist(delayType_);
    });
    connect(delayDatePicker_, &QDateEdit::dateChanged, this, [this] { fixedStartChange(); });
    connect(delayTimePicker_, &QTimeEdit::timeChanged, this, [this] { fixedStartChange(); });
    connect(allowRollovers_, &QCheckBox::toggled, this, [this] {
        updateRollover();
        persist(allowRollovers_);
    });
    connect(limits_, &RangeSlider::rangeChanged, this, [this] { limitsChange(); });
    connect(lowLimitSpin_, &QDoubleSpinBox::valueChanged, this, [this] { limitSpinChange(false); });
    connect(highLimitSpin_, &QDoubleSpinBox::valueChanged, this, [this] { limitSpinChange(true); });
}

QWidget* MissionSettingsPanel::buildDescriptionPanel() {
    descInputPnl_ = named(new QWidget(this), "DescInputPnl");
    auto* grid = new QGridLayout(descInputPnl_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    // Object names and slot numbers count from 1, while the arrays count from 0.
    for (int i = 0; i < DescriptionEdits; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        descTxt_[size_t(i)] =
            named(new QLabel(tx("Description", "RSDescriptionCaption"), descInputPnl_),
                  ("DescTxt" + n).constData());
        descTxt_[size_t(i)]->setProperty("computed", true); // the slot's title
        theDesc_[size_t(i)] =
            named(new QLineEdit("Unknown", descInputPnl_), ("TheDesc" + n).constData());
        theDesc_[size_t(i)]->setProperty("slot", i + 1); // the tag: its slot number
        connect(theDesc_[size_t(i)], &QLineEdit::editingFinished, this,
                [this, slot = i + 1] { descriptionExit(slot); });
        // Two columns of label and edit.
        const int row = i / 2, col = (i % 2) * 2;
        grid->addWidget(descTxt_[size_t(i)], row, col);
        grid->addWidget(theDesc_[size_t(i)], row, col + 1);
    }
    expandBtn_ = named(new QPushButton("vv Expand vv", descInputPnl_), "ExpandBtn");
    connect(expandBtn_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
    auto* usage =
        named(new QPushButton(tx("Thermochron Memory Usage", "RSMemoryUsageAction"), descInputPnl_),
              "MemoryUsageBtn");
    connect(usage, &QPushButton::clicked, this, &MissionSettingsPanel::memoryUsageRequested);
    grid->addWidget(expandBtn_, 0, 4);
    grid->addWidget(usage, 1, 4);
    grid->setRowStretch(DescriptionEdits / 2, 1);
    // The panel starts collapsed, showing only the first row.
    descInputPnl_->setFixedHeight(CollapsedHeight + 30);
    return descInputPnl_;
}

// --- Description panel ---------------------------------------------------------------------

void MissionSettingsPanel::updateMemoryStructure(const DescriptionSlots& structure) {
    for (int i = 0; i < DescriptionEdits; ++i) {
        // Slots unused in the structure hide both the label and the edit; a text slot's length
        // becomes its maximum, and every other type is limited to 4 characters.
        const DescriptionSlot& s = structure.slot(i + 1);
        theDesc_[size_t(i)]->setVisible(s.inUse());
        descTxt_[size_t(i)]->setVisible(s.inUse());
        descTxt_[size_t(i)]->setText(qs(s.description));
        slotSize_[size_t(i)] = s.slotType == slot_type::Text ? s.size : 4;
    }
    // Expand is offered only when slot 3 is in use, because the collapsed view already shows slots
    // 1 and 2.
    expandBtn_->setVisible(structure.slot(3).inUse());
    setExpanded(false);
}

void MissionSettingsPanel::setExpanded(bool on) {
    expanded_ = on;
    expandBtn_->setText(on ? "^^ Shrink ^^" : "vv Expand vv");
    // Collapsed: the first row of edits; expanded: every row.
    descInputPnl_->setFixedHeight(on ? ExpandedHeight + 30 : CollapsedHeight + 30);
}

QLineEdit* MissionSettingsPanel::descriptionEdit(int slot) const {
    return slot >= 1 && slot <= DescriptionEdits ? theDesc_[size_t(slot - 1)] : nullptr;
}

void MissionSettingsPanel::prefillDescriptions(const DescriptionSlots& structure) {
    // A text slot with a stored value overwrites its edit only while the edit still reads
    // "Unknown" or holds the previous prefill, which prefilled_ remembers; any text the user typed
    // is kept.
    for (int i = 0; i < DescriptionEdits; ++i) {
        const DescriptionSlot& s = structure.slot(i + 1);
        QLineEdit* e = theDesc_[size_t(i)];
        QString& filled = prefilled_[size_t(i)];
        if (s.slotType != slot_type::Text || s.currentValue.empty()) continue;
        if (e->text() != "Unknown" && e->text() != filled) continue; // the user's text
        e->setText(qs(s.currentValue));
        filled = e->text();
    }
}

std::vector<std::string> MissionSettingsPanel::descriptionTexts() const {
    std::vector<std::string> texts;
    for (QLineEdit* e : theDesc_)
        texts.push_back(e->isVisibleTo(descInputPnl_) ? e->text().toStdString() : std::string());
    texts.emplace_back(); // slot 15 has no edit
    return texts;
}

void MissionSettingsPanel::descriptionExit(int slot) {
    // A slot of size 8 cuts "Warehouse 12" down to "Warehous"; a size of 0 leaves the text
    // unlimited.
    QLineEdit* e = descriptionEdit(slot);
    const int size = slotSize_[size_t(slot - 1)];
    if (e && size > 0 && e->text().size() > size) e->setText(e->text().left(size));
}

// --- Sample rate and log duration ----------------------------------------------------------

void MissionSettingsPanel::sampleRateChange() {
    if (!changesEnabled_) return;
    // Only large-family models have the resolution choice; for every other model, high resolution
    // is false.
    const bool highRes = isLargeFamily(modelCode_) ? sampleSize_->itemIndex() == 1 : false;
    const LogDuration d =
        logDuration(sampleRate_->value(), timeUnitsSeconds_, modelCode_, highRes, nowTime());
    containTxt_->setText(qs(d.containText));
    logWeeks_->setText(qs(d.weeks));
    logDays_->setText(qs(d.days));
    logHours_->setText(qs(d.hours));
    logMinutes_->setText(qs(d.minutes));
    rolloverDate_->setText(qs(formatDateTime(dateTimeFormat, d.rolloverAt)));
    // The delay's start text depends on now as well, so it is refreshed here too.
    startDelayChange();
}

void MissionSettingsPanel::timeUnitsChange() {
    const bool seconds = timeUnits_->currentIndex() == 1;
    // Returns when the unit did not change, so the rate is never converted twice.
    if (seconds == timeUnitsSeconds_) return;
    const int rate = convertRateUnit(sampleRate_->value(), timeUnitsSeconds_, seconds);
    // The new unit is stored before setValue, because the rate's valueChanged handler runs
    // sampleRateChange, which reads timeUnitsSeconds_.
    timeUnitsSeconds_ = seconds;
    // A converted rate above the spin box maximum is capped at that maximum.
    sampleRate_->setValue(std::min(rate, sampleRate_->maximum()));
    sampleRateChange();
}

// --- Start delay ---------------------------------------------------------------------------

void MissionSettingsPanel::startDelayChange() {
    if (!changesEnabled_) return;
    const int p = startDelay_->value();
    delayDate_->setText(qs(delayStartText(p, nowTime(), dateTimeFormat)));
    // The slider's minutes are split into day, hour and minute texts.
    const DelayTexts t = delayTexts(p);
    daysTxt_->setText(qs(t.days));
    hoursTxt_->setText(qs(t.hours));
    minutesTxt_->setText(qs(t.minutes));
}

void MissionSettingsPanel::addDelay(int minutes) {
    // The result is clamped to 0–65535, so a 30 minute delay minus one hour becomes 0.
    const long long v = std::clamp<long long>(startDelay_->value() + minutes, 0, 65535);
    // A slider dragged beyond 65535 (DS1922) keeps its place when the buttons cannot reach.
    if (minutes > 0 && startDelay_->value() >= 65535) return;
    startDelay_->setValue(int(v));
}

void MissionSettingsPanel::delayTypeChange() {
    // With no item selected, the index is -1 and is treated as no delay.
    const int index = std::max(delayType_->itemIndex(), 0);
    tabsDelay_->setCurrentIndex(index);
    // The slider is shown only for the two types that use a delay duration.
    delayBox_->setVisible(index == int(DelayType::Duration) || index == int(DelayType::OnAlarm));
    if (index == int(DelayType::FixedStart)) fixedStartChange();
}

void MissionSettingsPanel::fixedStartChange() {
    // Minutes from now until the picked date and time, shown as days, hours and minutes.
    const long long f =
        minutesUntil(nowTime(), dateTimeOf(delayDatePicker_->date(), delayTimePicker_->time()));
    const DelayTexts t = delayTexts(f);
    fixedDays_->setText(qs(t.days));
    fixedHours_->setText(qs(t.hours));
    fixedMinutes_->setText(qs(t.minutes));
}

// --- Rollover ------------------------------------------------------------------------------

void MissionSettingsPanel::updateRollover() {
    const bool on = allowRollovers_->isChecked();
    // Whichever rollover text matches the checkbox is shown bold and the other plain.
    QFont bold = rolloverOnText_->font(), plain = bold;
    bold.setBold(true);
    plain.setBold(false);
    rolloverOnText_->setFont(on ? bold : plain);
    rolloverOffText_->setFont(on ? plain : bold);
}

// --- Limits --------------------------------------------------------------------------------

double MissionSettingsPanel::toDisplay(int count) const {
    // Converts a limit count to the value shown in the current format, with no calibration terms.
    return tcCountToFloat(count, modelCode_, 0, 0, 0, 0, false, format_);
}

double MissionSettingsPanel::fromC(double celsius) const {
    // 85 °C becomes 185 °F; any other format is passed through unchanged.
    return format_ == TempFormat::Fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}

void MissionSettingsPanel::limitsChange() {
    if (!changesEnabled_) return;
    {
        ChangesOff off(changesEnabled_);
        lowLimitSpin_->setValue(toDisplay(limits_->left()));
        highLimitSpin_->setValue(toDisplay(limits_->right()));
    }
    persist(limits_);
}

void MissionSettingsPanel::limitSpinChange(bool high) {
    if (!changesEnabled_) return;
    {
        ChangesOff off(changesEnabled_);
        QDoubleSpinBox* box = high ? highLimitSpin_ : lowLimitSpin_;
        int count = -1;
        // In Raw format neither conversion runs, the count stays -1 and no thumb moves.
        if (format_ == TempFormat::Celsius) count = tempCToCount(modelCode_, box->value());
        if (format_ == TempFormat::Fahrenheit) count = tempFToCount(modelCode_, box->value());
        if (count >= 0) high ? limits_->setRight(count) : limits_->setLeft(count);
    }
    // Rewrites the box with the value its count stands for, so an entry is snapped to the nearest
    // step the model can hold.
    limitsChange(); // the box shows the count it became
}

void MissionSettingsPanel::applyPreset(const LimitPreset& preset) {
    {
        ChangesOff off(changesEnabled_);
        // Left, right, left again: the order of the thumbs never blocks a move.
        limits_->setLeft(tempCToCount(modelCode_, preset.lowC));
        limits_->setRight(tempCToCount(modelCode_, preset.highC));
        limits_->setLeft(tempCToCount(modelCode_, preset.lowC));
    }
    limitsChange();
}

void MissionSettingsPanel::limitsTrackClicked(int x) {
    // A disabled slider ignores clicks on its track.
    if (!limits_->isEnabled()) return;
    const TrackClick c = trackClick(limits_->minimum(), limits_->maximum(), x, limits_->width(),
                                    TrackOffset, limits_->left(), limits_->right());
    if (c.thumb == TrackClick::Thumb::Low) limits_->setLeft(c.value);
    if (c.thumb == TrackClick::Thumb::High) limits_->setRight(c.value);
}

bool MissionSettingsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == limits_ && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        const int x = int(e->position().x());
        const TrackClick c = trackClick(limits_->minimum(), limits_->maximum(), x, limits_->width(),
                                        TrackOffset, limits_->left(), limits_->right());
        // A press near a thumb is passed on to the slider; any other press moves a thumb and is
        // consumed by returning true.
        if (c.nearThumb) return false; // the slider drags the thumb
        limitsTrackClicked(x);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- Models --------------------------------------------------------------------------------

void MissionSettingsPanel::setTempFormat(TempFormat format) {
    format_ = format;
    // Handlers stay off for the whole call, since changing the ranges and values fires
    // valueChanged.
    ChangesOff off(changesEnabled_);
    for (QDoubleSpinBox* s : {lowLimitSpin_, highLimitSpin_}) {
        // The unit beside the number (counts have none).
        s->setSuffix(format == TempFormat::Celsius      ? " \xC2\xB0"
                                                          "C"
                     : format == TempFormat::Fahrenheit ? " \xC2\xB0"
                                                          "F"
                                                        : QString());
        if (format == TempFormat::Raw) {
            s->setDecimals(0);
            s->setRange(0, 255);
            s->setSingleStep(1);
        } else {
            s->setDecimals(1);
            // The range is the model's in the shown unit, and the step is its resolution times 1.8
            // in Fahrenheit, so 0.5 °C becomes 0.9 °F.
            s->setRange(fromC(rangeMinC(modelCode_)), fromC(rangeMaxC(modelCode_)));
            s->setSingleStep(resolutionC(modelCode_, false) *
                             (format == TempFormat::Fahrenheit ? 1.8 : 1));
        }
    }
    // The values are set again from the counts, because a new range may have clamped them.
    lowLimitSpin_->setValue(toDisplay(limits_->left()));
    highLimitSpin_->setValue(toDisplay(limits_->right()));
}

void MissionSettingsPanel::setUpFamily(int modelCode) {
    // Sets the rate and delay maximums and shows the size choice only for models that offer it.
    const MissionRanges r = missionRanges(modelCode);
    sampleRate_->setMaximum(r.maxSampleRate);
    startDelay_->setMaximum(int(r.maxDelay));
    sampleSize_->setVisible(r.resolutionChoice);
}

void MissionSettingsPanel::setUpModel(int modelCode) {
    setUpFamily(modelCode);
    // The same model needs nothing beyond the maximums.
    if (modelCode == modelCode_) return;
    const int oldModel = modelCode_;
    {
        ChangesOff off(changesEnabled_);
        // Both temperatures are taken from the old model's counts before modelCode_ changes.
        const int low = keepTemperature(limits_->left(), oldModel, modelCode);
        const int high = keepTemperature(limits_->right(), oldModel, modelCode);
        modelCode_ = modelCode;
        setLimitCounts(low, high);
        const QStringList sizes = sampleSizeItems(modelCode);
        for (int i = 0; i < sizes.size(); ++i)
            sampleSize_->setItemText(i, sizes[i]);
        const MissionRanges r = missionRanges(modelCode);
        // Seconds stay selected only when the new model supports them; otherwise the combo falls
        // back to minutes.
        const bool seconds = timeUnitsSeconds_;
        timeUnits_->clear();
        timeUnits_->addItem(tx("Minute", "RSMinuteItem"));
        if (r.secondsUnit) timeUnits_->addItem(tx("Second", "RSSecondItem"));
        timeUnits_->setCurrentIndex(seconds && r.secondsUnit ? 1 : 0);
    }
    // A rate in seconds that a DS1921 cannot take becomes minutes, not as many minutes.
    timeUnitsChange();
    // Re-ranges the spin boxes and sets their steps for the new model.
    setTempFormat(format_);
    sampleRateChange();
}

// --- The mission ---------------------------------------------------------------------------

MissionRequest MissionSettingsPanel::request() const {
    MissionRequest r;
    r.sampleRate = sampleRate_->value();
    r.seconds = timeUnitsSeconds_;
    r.highResolution = isLargeFamily(modelCode_) && sampleSize_->itemIndex() == 1;
    // Any index outside 0–3, including the -1 of no selection, is clamped into the enum's range.
    r.delayType = DelayType(std::clamp(delayType_->itemIndex(), 0, 3));
    r.delayMinutes = startDelay_->value();
    // The fixed start is always filled in, whatever delay type is chosen.
    r.startAt = dateTimeOf(delayDatePicker_->date(), delayTimePicker_->time());
    r.rollover = allowRollovers_->isChecked();
    r.lowCount = limits_->left();
    r.highCount = limits_->right();
    return r;
}

std::pair<double, double> MissionSettingsPanel::limitsShown() const {
    return {toDisplay(limits_->left()), toDisplay(limits_->right())};
}

void MissionSettingsPanel::setLimitCounts(int low, int high) {
    // The right thumb is raised first so the left can move up without being blocked: 10–20 to
    // 30–40 goes right 40, left 30, right 40, and 10–20 to 2–5 goes right 10, left 2, right 5.
    limits_->setRight(std::max(high, limits_->left()));
    limits_->setLeft(low);
    limits_->setRight(high);
    // Tags the counts with the model they now belong to.
    limits_->setProperty(kRangeModelProperty, modelCode_);
}

void MissionSettingsPanel::recalculate() {
    // Counts loaded for another model (the family last programmed) keep their temperature.
    if (const int loadedFor = limits_->property(kRangeModelProperty).toInt();
        loadedFor != modelCode_ && isKnownModel(loadedFor)) {
        ChangesOff off(changesEnabled_);
        setLimitCounts(keepTemperature(limits_->left(), loadedFor, modelCode_),
                       keepTemperature(limits_->right(), loadedFor, modelCode_));
    }
    limits_->setProperty(kRangeModelProperty, modelCode_);
    // The unit is taken from the combo, which may have been loaded without running its handler.
    timeUnitsSeconds_ = timeUnits_->currentIndex() == 1;
    // Every label is refilled, and limitsChange last also sets the spin boxes and stores the
    // limits.
    sampleRateChange();
    delayTypeChange();
    updateRollover();
    fixedStartChange();
    limitsChange();
}

} // namespace fw::app
