#pragma once
// OptionsDialog: the options window ("Frostwick Options"). The user's preferences are the values
// of its controls: every part of the program reads the control when it needs the value, so the
// value on screen is the value in force. "Save" writes every control to the user settings file
// (form state, section FormControl); "Cancel" and the close box only hide the window. A change
// of the time analysis profile goes into the audit trail with its old and new values, and when
// the settings ask for a reason ([Evidence] AskReason=1) none given saves nothing.
//
// Created once at start-up, loaded from the settings file before the main window exists, and
// kept (hidden when not in use) until the program ends. The pages are built from tables of
// control descriptions in options_frm_pages.cpp.

#include "analysis/time_analysis.h"
#include "core/settings_keys.h"

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace fw {
class IniFile;
struct ThermochronOptions;
} // namespace fw

namespace fw::app {

class RadioGroup;
class FileOpenEdit;
class SaveLocationDialog;

// What the window needs from the rest of the program; every member has a working default.
struct OptionsEnvironment {
    // A message box with an OK button; empty: a real one.
    std::function<void(QMessageBox::Icon icon, const QString& text)> message;
    // Standard folders, each with a trailing separator; empty: the real ones.
    QString documentsFolder;
    QString appDataFolder; // the user's local application data
    QString programFolder;
    // Windows of other parts of the program; empty: "This arrives in a later version."
    std::function<void()> showReportConfiguration;
    std::function<void()> showMemoryUsage;
    std::function<void()> showLogin;
    std::function<void()> showChangePassword;
    // Opens a folder in the file browser; empty: the desktop's.
    std::function<void(const QString& folder)> openFolder;
    // Applies a visual style by name; empty: QApplication::setStyle.
    std::function<void(const QString& name)> applyStyle;
    // Asks for a line of text (the reason for a change, when the settings want one); nullopt
    // when cancelled. Empty: an input box.
    std::function<std::optional<QString>(const QString& title, const QString& prompt)> askText;
};

class OptionsDialog : public QWidget {
    Q_OBJECT
public:
    // Page indexes, as the navigation buttons' tags give them.
    enum Page {
        PageSave = 0,
        PageComms,
        PageTemperature,
        PageTime,
        PageTabs,
        PageStyle,
        PageAdvanced,
        PageTimeAnalysis,
        PageHarvex
    };

    explicit OptionsDialog(QWidget* parent = nullptr, OptionsEnvironment environment = {});
    ~OptionsDialog() override;

    // Remembers the settings file and loads every control from it.
    void updateOptions(IniFile* ini);

    int tempFormat() const;      // optTempFormat: 0 °C, 1 °F, 2 raw
    int timeFormat() const;      // optTimeFormat: 0 absolute, 1 relative, 2 offset
    int histogramFormat() const; // optHistogramFormat: 0 count, 1 duration, 2 percentage

    void displaySaveOptions();
    void displayTimeAnalysis();
    // The save-location window, with the choice matching the current Location.
    void displayLocationForm();
    // After a successful password check: the locked options become editable.
    void enableSecurity();

    // Values of the controls by name (objectName): check box, spin box, radio group or combo
    // box index, edit text. The fallback when no such control exists.
    bool flag(const char* name, bool fallback = false) const;
    int number(const char* name, int fallback = 0) const;
    QString text(const char* name, const QString& fallback = {}) const;

    // The options decoding and export read, taken from the controls (members the window has no
    // control for are left as they are).
    void copyTo(ThermochronOptions& options) const;
    // Sets those controls from `options` (the window takes its defaults from here).
    void setFrom(const ThermochronOptions& options);

    bool advancedShown() const;

    // The "Time Analysis" page: its values as a profile, and the page set from one.
    TimeAnalysisSettings timeAnalysisPage() const;
    void setTimeAnalysisPage(const TimeAnalysisSettings& settings);
    // The profile in force: the page as last loaded from the settings file (section
    // Analysis1 over the saved controls) or last saved.
    const TimeAnalysisSettings& timeAnalysisProfile() const { return timeAnalysis_; }

    // Handlers (public so that tests can press the buttons).
    void saveAndClose();
    void cancelAndClose();
    void toggleAdvanced();
    void testLocation();
    void resetTimeFormat();
    void showPage(int tag);
    void changeSecurity();
    void exploreLocation();
    // The 1-Wire adapters this machine offers, shown in CommInfo.
    void showAdapters();

    QTabWidget* options = nullptr;
    QLineEdit* location = nullptr;
    QPushButton* btnShowAdvanced = nullptr;
    QPushButton* changePasswordBtn = nullptr;
    RadioGroup* optTempFormat = nullptr;
    RadioGroup* optTimeFormat = nullptr;
    RadioGroup* optHistogramFormat = nullptr;
    QComboBox* cbStyles = nullptr;
    FileOpenEdit* databaseName = nullptr;
    SaveLocationDialog* saveLocationForm = nullptr; // made on first use

signals:
    // Any control changed its value (the new value is already in force).
    void optionsChanged();
    // The window was put away (saved, cancelled or closed): what it saved is in force.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Escape is Cancel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    IniFile* ini_ = nullptr; // the settings file the controls load from and save to
    QString systemStyle_;    // the style the program started with: cbStyles item 0
    TimeAnalysisSettings timeAnalysis_;
    void buildPages();
    QWidget* buildSavePage();
    QWidget* buildCommsPage();
    QWidget* buildTemperaturePage();
    QWidget* buildTimePage();
    QWidget* buildTabsPage();
    QWidget* buildStylePage();
    QWidget* buildAdvancedPage();
    QWidget* buildTimeAnalysisPage();
    QWidget* buildHarvexPage();
    void applyAdvancedVisibility();
    void watchChanges();
    void tell(QMessageBox::Icon icon, const QString& text);
    std::optional<QString> askText(const QString& title, const QString& prompt);
    void showOther(const std::function<void()>& show);

    OptionsEnvironment env_;
};

// The location test: a file "test.txt" can be created in `folder`, written and deleted (an
// existing one is deleted first). Any failure: false.
bool locationIsWritable(const QString& folder);

// Options beside "On download" (section FormControl): a download's save names its file by the
// filename format without the save dialog (default off); the "Results saved in file:" message
// after a save (default on).
// The two check boxes by their settings entries' names (their objectNames).
inline constexpr const char* kSaveWithoutDialogKey = settings::files::SaveWithoutDialog.name.data();
inline constexpr const char* kShowSavedMessageKey = settings::files::ShowSavedMessage.name.data();

// The options window of this run (null before start-up has created it).
OptionsDialog* optionsForm();

// The standard folders, each with a trailing separator.
QString documentsFolder();
QString localAppDataFolder();
QString programFolder();

} // namespace fw::app
