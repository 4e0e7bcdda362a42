#pragma once
// The Summary tab: the answer first. A large verdict ("In range" in green, or "ALARM: 2
// excursions" in red), minimum and maximum with their times, mean, MKT, the time in range,
// the excursion table and each rule with its result, the profile chooser and editor beside
// them, and the Summary report. Choosing an excursion zooms the Log tab's graph to it; the
// graph shades every excursion.
//
// Profiles are the built-in ones (editable) and the logger's own alarm limits; an edited
// profile and the profile chosen are kept in the settings, and every change goes into the
// audit trail with its old and new values.

#include "analysis/excursion_profiles.h"
#include "analysis/excursions.h"
#include "core/settings_keys.h"
#include "reader/online_watch.h"
#include "thermochron/models.h"
#include "thermochron/results_record.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace fw {
class IniFile;
}
namespace fw::chart {
class LogChart;
class ReportDocument;
} // namespace fw::chart

namespace fw {
class ResultsState;
}

namespace fw::app {

// The built-in profiles as the settings keep them (an edited one replaces its built-in; a
// damaged entry leaves the built-in).
std::vector<ExcursionProfile> settingsProfiles(IniFile* ini);
// The online list's alarm rules: the single-event rules of the profile the settings choose for
// it ([Summary] OnlineProfile); nullopt (the loggers' own limits) when none is chosen or the
// name is not a profile.
std::optional<std::vector<OnlineDelayRule>> onlineDelayRules(IniFile* ini);

// "Logger <registration> (<model>), <description>": who the Summary is about.
std::string loggerIdentity(const ResultsState& state, const QString& description);

class SummaryTab : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<IniFile*()> settings;
        std::function<QString(const QString& start, const QString& filter)> saveFile;
        std::function<void(const QString& message)> tellError;
        // Who the page is about ("Logger ... (model), description"), asked when needed.
        std::function<std::string()> identity;
        // Shows a printed report (the window's print preview).
        std::function<void(chart::ReportDocument& report)> showReport;
        // The results files chosen in the window's file list, for the mapping.
        std::function<std::vector<std::string>()> selectedFiles;
        // The window's display unit (°C when unset or raw counts).
        std::function<TempFormat()> unit;
    };

    explicit SummaryTab(QWidget* parent = nullptr);
    ~SummaryTab() override;
    void setHooks(Hooks hooks);
    // Asks the reason for a change of a profile or of a profile choice: "" when none is asked,
    // nullopt when the user cancelled (the profile or choice then stays as it was). Unset: no
    // reason asked.
    void setReasonAsker(std::function<std::optional<std::string>()> ask) {
        askReason_ = std::move(ask);
    }
    // The Log tab's graph: shaded by the excursions, zoomed to the one chosen.
    void setChart(chart::LogChart* chart) { chart_ = chart; }

    // A decoded mission: evaluated with the chosen profile.
    void showMission(const ResultsRecord& record);
    // Readings without a mission (another logger family): no verdict.
    void clearMission();

    // The profiles offered: "logger" (the logger's alarm limits), then the built-in ones as
    // the settings keep them.
    const std::vector<ExcursionProfile>& profiles() const { return profiles_; }
    const ExcursionProfile& profile() const;
    // Chooses a profile by name; the choice is kept. False (the choice as it was) when none
    // has that name or the reason asked for was not given.
    bool chooseProfile(const std::string& name);
    // The profile whose single-event rules the online list's alarms follow ("" for the
    // loggers' own limits); the choice is kept. False (the choice as it was) when no profile
    // has that name or the reason asked for was not given.
    bool chooseOnlineProfile(const std::string& name);
    // Replaces the chosen profile's limits and rules (not the logger's); false with the
    // reason shown when the texts do not make a profile.
    bool editProfile(const QString& low, const QString& high, const QString& rules);
    const ExcursionReport& report() const { return report_; }
    QString verdictText() const;

    // Writes the Summary report as a PDF; false with `error` set.
    bool writeReport(const std::string& file, std::string& error);
    // The Print menu's entries: "Summary" (the Summary report shown to be printed) and
    // "Mapping of the selected files..." (the files chosen in the file list).
    void addPrintActions(QMenu* print);
    // The Summary report shown by the showReport hook (a PDF asked for without it).
    void printReport();
    // The mapping report of `files` (as frostwick-cli mapping makes it, each file judged by the
    // chosen profile, or by its logger's own limits) written as a PDF; false with `error` set.
    bool writeMappingReport(const std::vector<std::string>& files, const std::string& out,
                            std::string& error);
    // Asks where to write the mapping of the files chosen in the file list, and writes it.
    void saveMappingReport();

signals:
    // An excursion was chosen: the graph, zoomed to it, should be shown.
    void graphRequested();

private:
    void loadProfiles();
    void evaluate();
    void fillProfileEditor();
    void excursionChosen(int row);
    void saveReport();
    void buildReport(chart::ReportDocument& document);
    void recordChange(const std::string& action, const std::string& details,
                      const std::string& reason = {});
    // The reason for a change when one is asked: "" when none is; nullopt when cancelled.
    std::optional<std::string> changeReason() const;
    // A profile choice kept under `key` of the settings and recorded with its old and new
    // value and the reason asked for; false (nothing kept) when that was cancelled.
    bool keepChoice(const SettingKey& key, const char* setting, const std::string& old,
                    const std::string& name);
    // A temperature given in °C as the window shows it, with its unit ("46.4 °F"); `exact`
    // keeps a °C limit's shortest exact text.
    std::string degrees(double celsius, bool exact = false) const;

    Hooks hooks_;
    std::function<std::optional<std::string>()> askReason_;
    chart::LogChart* chart_ = nullptr;
    std::unique_ptr<ResultsRecord> record_; // the mission shown; none: no verdict
    std::vector<ExcursionProfile> profiles_;
    int chosen_ = 0;
    ExcursionReport report_;
    LoggerLimits loggerLimits_;

    QLabel* verdict_ = nullptr;
    QLabel* figures_ = nullptr;
    QLabel* counting_ = nullptr;
    QTableWidget* excursions_ = nullptr;
    QTableWidget* rules_ = nullptr;
    QComboBox* profileChoice_ = nullptr;
    QComboBox* onlineChoice_ = nullptr;
    QLineEdit* lowEdit_ = nullptr;
    QLineEdit* highEdit_ = nullptr;
    QLineEdit* rulesEdit_ = nullptr;
    QPushButton* saveProfile_ = nullptr;
    QPushButton* reportButton_ = nullptr;
};

} // namespace fw::app
