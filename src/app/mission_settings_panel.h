#pragma once
// MissionSettingsPanel: the Settings tab, where the next mission is composed before Start:
// sample rate and unit, sample size, start delay (none, a duration, a date and time, on a
// temperature alarm), rollover, the two alarm limits with their presets, and the description
// panel laid out from the memory structure. It computes the texts the user sees while
// editing (mission_calculator.h) and hands the mission over as a MissionRequest.
//
// Controls carry their settings names as objectName (SampleRate, TCTimeUnits, SampleSize,
// DelayType, StartDelay, AllowRollovers, TCLimits, LowLimitSpin, ..., TheDesc1-TheDesc14).
// The limits are held as raw counts of the model the tab is set up for (the slider's thumbs);
// the spin boxes show them in the display unit. The settings keep the model beside the counts
// (TCLimits_Model), so counts saved on one family keep their temperature on the next start.

#include "reader/mission_request.h"
#include "thermochron/description_slots.h"
#include "thermochron/models.h"

#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace fw::app {

class RadioGroup;
class RangeSlider;

class MissionSettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int DescriptionEdits = 14;

    explicit MissionSettingsPanel(QWidget* parent = nullptr);

    // Told with each persisted control after the user changed it (the window saves it).
    std::function<void(QWidget*)> saveControl;
    // The clock the texts count from (device date-time). Unset: the PC's.
    std::function<double()> now;
    // The user's date and time format for the texts ("dd/mm/yyyy hh:nn:ss" by default).
    std::string dateTimeFormat = "dd/mm/yyyy hh:nn:ss";

    // The persisted controls, for loading their saved state.
    std::vector<QWidget*> persistedControls() const;

    // The unit the limit spin boxes show (°C, °F or raw counts).
    void setTempFormat(TempFormat format);
    // The ranges of the model's family (every details display).
    void setUpFamily(int modelCode);
    // A logger of another model: the limits keep their temperatures, the spin boxes take the
    // model's range and resolution, the units and sample size follow the family.
    void setUpModel(int modelCode);
    int modelCode() const { return modelCode_; }

    // The limits as the spin boxes show them (display unit).
    std::pair<double, double> limitsShown() const;
    // The mission the controls describe.
    MissionRequest request() const;
    void applyPreset(const LimitPreset& preset);
    // Recomputes every text (after a load of the saved controls).
    void recalculate();

    // The description panel from the memory structure: an edit per slot in use (1 to 14),
    // titled by the slot; the expand button when slot 3 is in use.
    void updateMemoryStructure(const DescriptionSlots& structure);
    // The edits' texts in slot order (slot 15 has no edit: empty).
    std::vector<std::string> descriptionTexts() const;
    QLineEdit* descriptionEdit(int slot) const; // 1..14
    // The text slots' values of the logger on the reader, in the edits the user has not
    // typed in (those still saying "Unknown", or what the last logger filled in).
    void prefillDescriptions(const DescriptionSlots& structure);
    bool expanded() const { return expanded_; }
    void setExpanded(bool on);

    // A click on the limits slider's track at x (the slider's own coordinates).
    void limitsTrackClicked(int x);

signals:
    // "Thermochron Memory Usage" on the description panel.
    void memoryUsageRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildDescriptionPanel();
    void sampleRateChange();
    void timeUnitsChange();
    void startDelayChange();
    void delayTypeChange();
    void fixedStartChange();
    void updateRollover();
    void limitsChange();
    // The thumbs at counts of the model the tab is set up for.
    void setLimitCounts(int low, int high);
    void limitSpinChange(bool high);
    void addDelay(int minutes);
    void descriptionExit(int slot);
    void persist(QWidget* control);
    double nowTime() const;
    double toDisplay(int count) const;
    double fromC(double celsius) const;

    QSpinBox* sampleRate_ = nullptr;
    QComboBox* timeUnits_ = nullptr;
    RadioGroup* sampleSize_ = nullptr;
    QLabel *containTxt_ = nullptr, *logWeeks_ = nullptr, *logDays_ = nullptr, *logHours_ = nullptr,
           *logMinutes_ = nullptr, *rolloverDate_ = nullptr;
    RadioGroup* delayType_ = nullptr;
    QStackedWidget* tabsDelay_ = nullptr;
    QWidget* delayBox_ = nullptr; // the start delay slider and its buttons
    QSlider* startDelay_ = nullptr;
    QLabel *daysTxt_ = nullptr, *hoursTxt_ = nullptr, *minutesTxt_ = nullptr, *delayDate_ = nullptr;
    QDateEdit* delayDatePicker_ = nullptr;
    QTimeEdit* delayTimePicker_ = nullptr;
    QLabel *fixedDays_ = nullptr, *fixedHours_ = nullptr, *fixedMinutes_ = nullptr;
    QCheckBox* allowRollovers_ = nullptr;
    QLabel *rolloverOnText_ = nullptr, *rolloverOffText_ = nullptr;
    RangeSlider* limits_ = nullptr;
    QDoubleSpinBox *lowLimitSpin_ = nullptr, *highLimitSpin_ = nullptr;
    QWidget* descInputPnl_ = nullptr;
    std::array<QLineEdit*, DescriptionEdits> theDesc_{};
    std::array<QLabel*, DescriptionEdits> descTxt_{};
    std::array<int, DescriptionEdits> slotSize_{};
    std::array<QString, DescriptionEdits> prefilled_{};
    QPushButton* expandBtn_ = nullptr;
    QWidget* missionGroups_ = nullptr; // what moves down when the descriptions expand

    int modelCode_ = model::DS1922L;
    bool timeUnitsSeconds_ = false; // TC_TimeUnits: the unit last applied
    bool changesEnabled_ = true;
    bool expanded_ = false;
    TempFormat format_ = TempFormat::Celsius;
};

} // namespace fw::app
