/*
 * Builds and runs the options window. A navigation column picks pages of a tab widget whose own
 * tab bar is hidden. The controls are named after their settings keys and are loaded from and
 * saved to an IniFile by loadControlState and saveControlState; every lookup goes by object name
 * through findChild, so each key name must match exactly one control. The time analysis profile is
 * kept separately: updateOptions reads it over the page, and saveAndClose validates it, refuses a
 * mail server address holding a password, asks for a reason when the profile changed, stores
 * everything and appends the change to the audit trail. Closing only hides the window.
 */
#include "app/options_dialog.h"

#include "app/change_reason.h"
#include "app/form_state.h"
#include "app/qt_strings.h"
#include "app/report_config_window.h"
#include "app/save_location_dialog.h"
#include "app/screen_fit.h"
#include "core/data_folders.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"
#include "evidence/audit_trail.h"
#include "mail/smtp_sender.h"
#include "onewire/adapter_access.h"
#include "store/audit_trail_store.h"
#include "thermochron/thermochron_options.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <vector>

namespace fw::app {

namespace {

// Holds the most recently constructed window; the destructor clears it only while it still points
// at that window.
OptionsDialog*& theForm() {
    static OptionsDialog* form = nullptr;
    return form;
}

QString msg(const char* text, const char* key) {
    return QString::fromStdString(translate(text, key));
}

// A stored value as the audit trail shows it: a whole number as a number, else its text.
QJsonValue trailValue(const std::optional<std::string>& text) {
    if (!text) return QJsonValue();
    // A value that parses as a whole number, such as "25", goes in as the number 25; any other
    // text goes in as a string, and an absent value as JSON null.
    if (const std::optional<int> n = parseIniInteger(*text)) return *n;
    return QString::fromStdString(*text);
}

// What changed from `before` to `after`, as the audit trail keeps it: the profile's stored keys
// that differ, each with its old and new value; nullopt when none differs.
std::optional<QJsonObject> timeAnalysisChange(const TimeAnalysisSettings& before,
                                              const TimeAnalysisSettings& after) {
    // Both profiles are written to scratch IniFiles, so the comparison runs key by key over
    // exactly what store writes.
    IniFile old;
    IniFile now;
    before.store(old);
    after.store(now);
    const std::string section(settings::AnalysisSection);
    QJsonObject oldValues;
    QJsonObject newValues;
    // Keys are taken from the new profile's section, so a key stored only by the old profile is
    // not compared.
    for (const std::string& key : now.keys(section)) {
        const std::optional<std::string> was = old.value(section, key);
        const std::optional<std::string> is = now.value(section, key);
        // Equal text, or a key absent from both, counts as no change.
        if (was == is) continue;
        oldValues[QString::fromStdString(key)] = trailValue(was);
        newValues[QString::fromStdString(key)] = trailValue(is);
    }
    // If only one key moved from 30 to 35, the result is {profile, old: {key: 30}, new: {key:
    // 35}}.
    if (newValues.isEmpty()) return std::nullopt;
    return QJsonObject{{"profile", "time analysis"}, {"old", oldValues}, {"new", newValues}};
}

QString withSeparator(QString folder) {
    // A trailing native separator or '/' is left alone; otherwise one native separator is
    // appended.
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith('/')) folder += QDir::separator();
    return folder;
}

} // namespace

QString documentsFolder() {
    QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When the system reports no documents location, the home folder is used.
    if (d.isEmpty()) d = QDir::homePath();
    return withSeparator(QDir::toNativeSeparators(d));
}

QString localAppDataFolder() {
    QString d = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // When the system reports no data location, the home folder is used.
    if (d.isEmpty()) d = QDir::homePath();
    return withSeparator(QDir::toNativeSeparators(d));
}

QString programFolder() {
    return withSeparator(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

OptionsDialog* optionsForm() {
    return theForm();
}

// The location test never touches a file of the user's: it writes and removes a test file of
// its own (see testFileLocation).
bool locationIsWritable(const QString& folder) {
    // An empty folder is refused before any file test is made.
    if (folder.isEmpty()) return false;
    return fw::testFileLocation(std::filesystem::path(folder.toStdString()));
}

OptionsDialog::OptionsDialog(QWidget* parent, OptionsEnvironment environment)
    : QWidget(parent, Qt::Window), env_(std::move(environment)) {
    setObjectName("FrmOptions");
    setWindowTitle("Frostwick Options");
    // Only the folders the caller left empty are filled from the system, so a caller can supply
    // its own.
    if (env_.documentsFolder.isEmpty()) env_.documentsFolder = documentsFolder();
    if (env_.appDataFolder.isEmpty()) env_.appDataFolder = localAppDataFolder();
    if (env_.programFolder.isEmpty()) env_.programFolder = programFolder();

    auto* outer = new QVBoxLayout(this);
    // Top bar: "Save" (bold) and "Cancel".
    auto* top = new QWidget(this);
    top->setObjectName("PnlTop");
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    auto* save = new QPushButton("Save", top);
    save->setObjectName("SaveBtn");
    QFont bold = save->font();
    bold.setBold(true);
    save->setFont(bold);
    save->setDefault(true);
    auto* cancel = new QPushButton("Cancel", top);
    cancel->setObjectName("CancelBtn");
    topRow->addWidget(save);
    topRow->addWidget(cancel);
    topRow->addStretch(1);
    outer->addWidget(top);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    // Navigation column: the button's tag is the page it selects; the page's own tabs stay
    // hidden, so the pages are chosen in one place (and with Ctrl+Tab).
    auto* nav = new QWidget(this);
    nav->setObjectName("PnlNavigation");
    auto* navColumn = new QVBoxLayout(nav);
    navColumn->setContentsMargins(0, 0, 0, 0);
    struct Nav {
        const char* name;
        const char* caption;
        int tag; // -1: the report configuration window
    };
    // The buttons appear in this order. Each tag is the index of the page it shows; -1 opens the
    // report configuration instead of a page.
    static constexpr Nav kNav[] = {
        {"NavSave", "Save to...", PageSave},
        {"NavComms", "Comms", PageComms},
        {"NavTemperature", "Temperature", PageTemperature},
        {"NavTime", "Time", PageTime},
        {"NavTabs", "Tabs", PageTabs},
        {"NavStyle", "Style", PageStyle},
        {"NavAdvanced", "Advanced", PageAdvanced},
        {"NavTimeAnalysis", "Time Analysis", PageTimeAnalysis},
        {"NavHarvex", "Harvex", PageHarvex},
        {"NavReports", "Reports", -1},
    };
    // The button of the page shown stays down.
    auto pageButtons = std::make_shared<std::vector<QPushButton*>>();
    // The button list is shared through a pointer, so this lambda, copied into every button's slot
    // before all buttons exist, still sees every button added later.
    auto markPage = [pageButtons](int page) {
        for (QPushButton* b : *pageButtons)
            b->setChecked(b->property("tag").toInt() == page);
    };
    for (const Nav& n : kNav) {
        auto* b = new QPushButton(n.caption, nav);
        b->setObjectName(n.name);
        b->setProperty("tag", n.tag);
        b->setAutoDefault(false);
        // The Reports button is not checkable, so it never stays down.
        b->setCheckable(n.tag >= 0);
        navColumn->addWidget(b);
        if (n.tag >= 0) pageButtons->push_back(b);
        connect(b, &QPushButton::clicked, this, [this, tag = n.tag, markPage] {
            showPage(tag);
            // The buttons are marked from the tab widget's current index, not from the tag, so a
            // click on Reports leaves the previous page's button down.
            markPage(options->currentIndex()); // a click on the page shown leaves it down
        });
    }
    navColumn->addStretch(1);
    body->addWidget(nav);

    options = new QTabWidget(this);
    options->setObjectName("Options");
    options->setUsesScrollButtons(true);
    options->tabBar()->hide();
    options->setDocumentMode(true);
    body->addWidget(options, 1);
    // buildPages must run before the findChild lookups below, which need the page controls to
    // exist.
    buildPages();
    markPage(options->currentIndex());
    // Page changes made in code, such as displaySaveOptions or displayTimeAnalysis, also update
    // the buttons through this connection.
    connect(options, &QTabWidget::currentChanged, this, markPage);
    location = findChild<QLineEdit*>(keyName(settings::files::Location));

    // Defaults shared with decoding and export come from their one source.
    setFrom(ThermochronOptions{});
    // Until updateOptions loads settings, the save location shows the documents folder and the
    // Save page is shown.
    location->setText(env_.documentsFolder);
    options->setCurrentIndex(PageSave);
    applyAdvancedVisibility();

    // With no handler given, Reports opens the report configuration window over this one.
    if (!env_.showReportConfiguration)
        env_.showReportConfiguration = [this] { showReportConfiguration(this); };
    connect(save, &QPushButton::clicked, this, &OptionsDialog::saveAndClose);
    connect(cancel, &QPushButton::clicked, this, &OptionsDialog::cancelAndClose);
    // Temperature format click: the unit text follows it.
    connect(optTempFormat, &RadioGroup::itemClicked, this, [this](int index) {
        static const char* const kUnits[] = {"\xC2\xB0"
                                             "C",
                                             "\xC2\xB0"
                                             "F",
                                             ""};
        // Indexes 0 to 2 map to the three unit texts, the third of which is empty; any other index
        // leaves the text as it is.
        if (index >= 0 && index < 3)
            findChild<QLineEdit*>(keyName(settings::display::UnitText))
                ->setText(QString::fromUtf8(kUnits[index]));
    });
    // The mode, logger type and serial protocol decide which advanced rows show, so a change to
    // any of them re-runs applyAdvancedVisibility.
    for (const char* name :
         {keyName(settings::reader::ModeSettings), keyName(settings::reader::LoggerType)})
        connect(findChild<RadioGroup*>(name), &RadioGroup::itemIndexChanged, this,
                &OptionsDialog::applyAdvancedVisibility);
    connect(findChild<QComboBox*>(keyName(settings::reader::SerialProtocol)),
            &QComboBox::currentIndexChanged, this, &OptionsDialog::applyAdvancedVisibility);
    // watchChanges runs after the defaults and the location text are set, so setting them emitted
    // no optionsChanged.
    watchChanges();

    resizeWithinScreen(*this, QSize(880, 600));
    // The window is registered only once it is fully built.
    theForm() = this;
}

OptionsDialog::~OptionsDialog() {
    if (theForm() == this) theForm() = nullptr;
}

void OptionsDialog::watchChanges() {
    auto changed = [this] { emit optionsChanged(); };
    // Each control found at this point emits optionsChanged on every change, including changes
    // made in code such as updateOptions loading settings; controls added later are not watched.
    for (auto* w : findChildren<QCheckBox*>())
        connect(w, &QCheckBox::toggled, this, changed);
    for (auto* w : findChildren<QSpinBox*>())
        connect(w, &QSpinBox::valueChanged, this, changed);
    for (auto* w : findChildren<QLineEdit*>())
        connect(w, &QLineEdit::textChanged, this, changed);
    for (auto* w : findChildren<QComboBox*>())
        connect(w, &QComboBox::currentIndexChanged, this, changed);
    for (auto* w : findChildren<RadioGroup*>())
        connect(w, &RadioGroup::itemIndexChanged, this, changed);
}

void OptionsDialog::updateOptions(IniFile* ini) {
    // ini may be null; updateOptions stores it as given and passes it to loadControlState.
    ini_ = ini;
    loadControlState(this, ini);
    applyAdvancedVisibility();
    // The time analysis profile is kept in its own section, over the page's saved controls.
    timeAnalysis_ = timeAnalysisPage();
    if (ini) timeAnalysis_.load(*ini);
    setTimeAnalysisPage(timeAnalysis_);
}

namespace {

QString stageControl(const SettingKey& stem, int stage) {
    return QString::fromStdString(settings::numbered(stem, stage));
}

} // namespace

TimeAnalysisSettings OptionsDialog::timeAnalysisPage() const {
    TimeAnalysisSettings s;
    // When a control is missing, the value falls back to the default already held in the freshly
    // built TimeAnalysisSettings.
    auto spin = [this](const QString& name, int fallback) {
        const auto* box = findChild<QSpinBox*>(name);
        return box ? box->value() : fallback;
    };
    s.directionUp = flag(keyName(settings::analysis::DirectionUpControl), s.directionUp);
    s.startTemperature =
        spin(keyName(settings::analysis::StartTemperatureControl), s.startTemperature);
    s.endTemperature = spin(keyName(settings::analysis::EndTemperatureControl), s.endTemperature);
    // Stages 1 to 4 map to stages[0] to stages[3]; each control's name is the stem numbered by its
    // stage.
    for (int n = 1; n <= 4; ++n) {
        TimeAnalysisStage& st = s.stages[static_cast<std::size_t>(n - 1)];
        if (const auto* use =
                findChild<QCheckBox*>(stageControl(settings::analysis::UseControl, n)))
            st.use = use->isChecked();
        st.targetTemperature =
            spin(stageControl(settings::analysis::TargetControl, n), st.targetTemperature);
        st.timeToReach = spin(stageControl(settings::analysis::ReachControl, n), st.timeToReach);
        st.timeToHold = spin(stageControl(settings::analysis::HoldControl, n), st.timeToHold);
        st.failTemperature =
            spin(stageControl(settings::analysis::FailControl, n), st.failTemperature);
        st.stopTemperature =
            spin(stageControl(settings::analysis::StopControl, n), st.stopTemperature);
    }
    return s;
}

void OptionsDialog::setTimeAnalysisPage(const TimeAnalysisSettings& s) {
    // Missing controls are skipped, so the page shows only the parts of the profile it has
    // controls for.
    auto spin = [this](const QString& name, int value) {
        if (auto* box = findChild<QSpinBox*>(name)) box->setValue(value);
    };
    if (auto* up = findChild<QCheckBox*>(keyName(settings::analysis::DirectionUpControl)))
        up->setChecked(s.directionUp);
    spin(keyName(settings::analysis::StartTemperatureControl), s.startTemperature);
    spin(keyName(settings::analysis::EndTemperatureControl), s.endTemperature);
    for (int n = 1; n <= 4; ++n) {
        const TimeAnalysisStage& st = s.stages[static_cast<std::size_t>(n - 1)];
        if (auto* use = findChild<QCheckBox*>(stageControl(settings::analysis::UseControl, n)))
            use->setChecked(st.use);
        spin(stageControl(settings::analysis::TargetControl, n), st.targetTemperature);
        spin(stageControl(settings::analysis::ReachControl, n), st.timeToReach);
        spin(stageControl(settings::analysis::HoldControl, n), st.timeToHold);
        spin(stageControl(settings::analysis::FailControl, n), st.failTemperature);
        spin(stageControl(settings::analysis::StopControl, n), st.stopTemperature);
    }
}

int OptionsDialog::tempFormat() const {
    return optTempFormat->itemIndex();
}

int OptionsDialog::timeFormat() const {
    return optTimeFormat->itemIndex();
}

int OptionsDialog::histogramFormat() const {
    return optHistogramFormat->itemIndex();
}

void OptionsDialog::displaySaveOptions() {
    options->setCurrentIndex(PageSave);
}

void OptionsDialog::displayTimeAnalysis() {
    options->setCurrentIndex(PageTimeAnalysis);
}

void OptionsDialog::displayLocationForm() {
    if (!saveLocationForm) {
        // The dialog is made once as a child window; later calls reuse it and only preselect the
        // current location.
        saveLocationForm = new SaveLocationDialog(env_, this);
        saveLocationForm->setWindowFlag(Qt::Window);
        // The chosen folder goes into the location edit, which then emits optionsChanged through
        // its textChanged signal.
        saveLocationForm->onChosen = [this](const QString& folder) { location->setText(folder); };
    }
    saveLocationForm->selectFor(location->text());
    saveLocationForm->show();
    saveLocationForm->raise();
}

void OptionsDialog::enableSecurity() {
    for (const char* n : {keyName(settings::reader::HideFastStart),
                          keyName(settings::reader::DisableSettingChanges),
                          keyName(settings::reader::DisableStart)})
        findChild<QWidget*>(n)->setEnabled(true);
    changePasswordBtn->show();
}

bool OptionsDialog::flag(const char* name, bool fallback) const {
    // Returns fallback when no check box has this name.
    if (auto* c = findChild<QCheckBox*>(name)) return c->isChecked();
    return fallback;
}

int OptionsDialog::number(const char* name, int fallback) const {
    // The one object found by name is tried as a spin box, then as a radio group, then as a combo
    // box; an object of none of these types, or no object at all, gives fallback.
    QObject* o = findChild<QObject*>(name);
    if (auto* s = qobject_cast<QSpinBox*>(o)) return s->value();
    if (auto* r = qobject_cast<RadioGroup*>(o)) return r->itemIndex();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentIndex();
    return fallback;
}

QString OptionsDialog::text(const char* name, const QString& fallback) const {
    // An object found by name is tried as a line edit, a file edit, then a combo box; otherwise
    // fallback is returned.
    QObject* o = findChild<QObject*>(name);
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
    if (auto* f = qobject_cast<FileEdit*>(o)) return f->fileName();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentText();
    return fallback;
}

void OptionsDialog::copyTo(ThermochronOptions& o) const {
    // Each index is clamped to 0..2 before the cast, so an index of -1 becomes the first format
    // and 5 becomes the third.
    o.tempFormat = static_cast<fw::TempFormat>(std::clamp(tempFormat(), 0, 2));
    o.showUnits = number(keyName(settings::display::ShowUnits));
    o.unitText = text(keyName(settings::display::UnitText)).toStdString();
    o.timeFormat = static_cast<fw::TimeFormat>(std::clamp(timeFormat(), 0, 2));
    o.absoluteTimeFormat = text(keyName(settings::display::AbsoluteTimeFormat)).toStdString();
    o.histogramFormat = static_cast<fw::HistogramFormat>(std::clamp(histogramFormat(), 0, 2));
    o.calibrate = flag(keyName(settings::display::Calibrate));
    o.offsetAllowed = flag(keyName(settings::display::OffsetAllowed));
    o.showHistogram = flag(keyName(settings::display::ShowHistogram));
    o.showAlarms = flag(keyName(settings::display::ShowAlarms));
    o.logDescription = flag(keyName(settings::display::LogDescription));
    o.logFixed = flag(keyName(settings::display::LogFixed));
    o.logFixedText = text(keyName(settings::display::LogFixedText)).toStdString();
}

void OptionsDialog::setFrom(const ThermochronOptions& o) {
    // Every control named here must exist, because the results of findChild are used without a
    // check.
    auto check = [this](const char* n, bool on) { findChild<QCheckBox*>(n)->setChecked(on); };
    auto edit = [this](const char* n, const std::string& t) {
        findChild<QLineEdit*>(n)->setText(QString::fromStdString(t));
    };
    optTempFormat->setItemIndex(static_cast<int>(o.tempFormat));
    findChild<RadioGroup*>(keyName(settings::display::ShowUnits))->setItemIndex(o.showUnits);
    edit(keyName(settings::display::UnitText), o.unitText);
    optTimeFormat->setItemIndex(static_cast<int>(o.timeFormat));
    edit(keyName(settings::display::AbsoluteTimeFormat), o.absoluteTimeFormat);
    optHistogramFormat->setItemIndex(static_cast<int>(o.histogramFormat));
    check(keyName(settings::display::Calibrate), o.calibrate);
    check(keyName(settings::display::OffsetAllowed), o.offsetAllowed);
    check(keyName(settings::display::ShowHistogram), o.showHistogram);
    check(keyName(settings::display::ShowAlarms), o.showAlarms);
    check(keyName(settings::display::LogDescription), o.logDescription);
    check(keyName(settings::display::LogFixed), o.logFixed);
    edit(keyName(settings::display::LogFixedText), o.logFixedText);
}

bool OptionsDialog::advancedShown() const {
    // The Advanced button's tag property holds the state: non-zero means the advanced settings are
    // shown, and toggleAdvanced flips it.
    return btnShowAdvanced->property("tag").toInt() != 0;
}

void OptionsDialog::applyAdvancedVisibility() {
    const bool adv = advancedShown();
    auto show = [this](const char* name, bool on) {
        if (auto* w = findChild<QWidget*>(name)) w->setVisible(on);
    };
    for (const char* n : {"PnlMode", "HdrMode", "PnlType", "HdrType", "PnlSecurity", "HdrSecurity"})
        show(n, adv);
    const int loggerType = number(keyName(settings::reader::LoggerType));
    // Logger type 0 shows the thermochron panel and any other type shows the serial panels;
    // neither shows while advanced settings are hidden.
    show("PnlThermocron", adv && loggerType == 0);
    const bool serial = adv && loggerType != 0;
    show("PnlSerial", serial);
    show("HdrSerial", serial);
    // Mode 1 is the online list, and its poll and automatic-download rows show only in that mode.
    const bool online = adv && number(keyName(settings::reader::ModeSettings)) == 1;
    for (const char* n :
         {keyName(settings::reader::ListSettings), "LblPollBusPeriod",
          keyName(settings::reader::PollBusPeriod), "LblPollBusPeriodSuffix",
          keyName(settings::reader::AutomaticDownload),
          keyName(settings::reader::AutomaticDownloadPeriod), "LblAutomaticDownloadPeriodSuffix"})
        show(n, online);
    // The serial timeout and its label show only for protocol index 1.
    const bool timeout = adv && number(keyName(settings::reader::SerialProtocol)) == 1;
    show(keyName(settings::reader::SerialTimeout), timeout);
    show("LblTimeout", timeout);
}

void OptionsDialog::tell(QMessageBox::Icon icon, const QString& text) {
    // An injected message handler takes priority; without one, a modal box titled with the window
    // title is shown.
    if (env_.message)
        env_.message(icon, text);
    else
        QMessageBox(icon, windowTitle(), text, QMessageBox::Ok, this).exec();
}

void OptionsDialog::showOther(const std::function<void()>& show) {
    // An empty handler means there is nothing to open, so the user gets a notice instead.
    if (show)
        show();
    else
        tell(QMessageBox::Information, msg("This arrives in a later version.", "RSArrivesLater"));
}

void OptionsDialog::saveAndClose() {
    // A profile a reading could both reach and stop is refused: nothing is saved, the window
    // stays on the page to mend it.
    const TimeAnalysisSettings profile = timeAnalysisPage();
    // Validation comes first. On problems, every message is listed under one heading and the Time
    // Analysis page is brought forward.
    if (const std::vector<std::string> problems = validate(profile); !problems.empty()) {
        QString text = msg("The time analysis settings were not saved:", "RSTimeAnalysisNotSaved");
        for (const std::string& p : problems)
            text += "\n" + QString::fromStdString(p);
        displayTimeAnalysis();
        tell(QMessageBox::Warning, text);
        return;
    }
    // A mail server address with a password in it is never stored: the settings file and the
    // keyring's key would hold the password in the clear.
    if (const auto* server = findChild<QLineEdit*>(keyName(settings::mail::Server));
        server && smtpAddressHoldsPassword(server->text().trimmed().toStdString())) {
        // parseSmtpAddress is called here only to get the text that explains why the address is
        // refused.
        std::string why;
        parseSmtpAddress(server->text().trimmed().toStdString(), why);
        displaySaveOptions();
        tell(QMessageBox::Warning, QString::fromStdString(why));
        return;
    }
    // A change of the profile is asked why when the settings want a reason; none given, nothing
    // is saved and the window stays open with the edits.
    const std::optional<QJsonObject> change = timeAnalysisChange(timeAnalysis_, profile);
    std::string reason;
    if (change) {
        const std::optional<std::string> given =
            askChangeReason(ini_, [this](const QString& title, const QString& prompt) {
                return askText(title, prompt);
            });
        // If the reason dialog is cancelled, this returns before anything is stored, and the
        // window stays open with the edits.
        if (!given) return;
        reason = *given;
    }
    // The steps run in this order: the profile's section, then every control, then the audit
    // record. A failed trail append is reported, but the settings stay saved.
    timeAnalysis_ = profile;
    // With no IniFile, neither the profile nor the controls are written, although the new baseline
    // is kept.
    if (ini_) timeAnalysis_.store(*ini_);
    saveControlState(this, ini_);
    if (change) {
        evidence::AuditRecord record;
        record.action = "profile changed";
        record.details = QJsonDocument(*change).toJson(QJsonDocument::Compact).toStdString();
        record.reason = reason;
        if (const std::string error = appendToTrailInUse(record); !error.empty())
            tell(QMessageBox::Warning,
                 msg("The change was made but is not in the audit trail: %1", "RSSumNotInTrail")
                     .arg(QString::fromStdString(error)));
    }
    // Hiding from code is not spontaneous, so hideEvent emits closed.
    hide();
}

std::optional<QString> OptionsDialog::askText(const QString& title, const QString& prompt) {
    // An injected handler replaces the input dialog.
    if (env_.askText) return env_.askText(title, prompt);
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, title, prompt, QLineEdit::Normal, QString(), &ok);
    // Cancelling gives nullopt, while text accepted empty is returned as an empty string.
    if (!ok) return std::nullopt;
    return text;
}

void OptionsDialog::cancelAndClose() {
    hide();
}

void OptionsDialog::closeEvent(QCloseEvent* event) {
    // The close box is "Cancel": the window is only hidden.
    event->ignore();
    hide();
}

void OptionsDialog::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hides made by the system, such as minimising, are spontaneous and emit no closed; Save,
    // Cancel, Escape and the close box all emit it.
    if (!event->spontaneous()) emit closed();
}

void OptionsDialog::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape cancels; Escape with a modifier goes on to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelAndClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OptionsDialog::toggleAdvanced() {
    const bool adv = !advancedShown();
    // The tag and the caption change together, so the button always names the action it will take
    // next.
    btnShowAdvanced->setProperty("tag", adv ? 1 : 0);
    btnShowAdvanced->setText(adv ? "Hide advanced settings" : "Show advanced settings");
    applyAdvancedVisibility();
}

void OptionsDialog::testLocation() {
    // The folder counts as good only if it is non-empty and the test file can be written and
    // removed there.
    if (locationIsWritable(location->text()))
        tell(QMessageBox::Information, msg("Location is good.", "RSLocationGood"));
    else
        tell(QMessageBox::Warning,
             msg("Location is not valid. This may mean it can't be created, or files can't be "
                 "added to it. Make sure you can manually create files in this location.",
                 "RSLocationNotValid"));
}

void OptionsDialog::resetTimeFormat() {
    // Restores the default absolute time format text; it is not stored until Save.
    findChild<QLineEdit*>(keyName(settings::display::AbsoluteTimeFormat))
        ->setText(QString::fromUtf8(ThermochronOptions::DefaultAbsoluteTimeFormat));
}

void OptionsDialog::showPage(int tag) {
    // A negative tag opens the report configuration; any other tag is used as a page index.
    if (tag < 0)
        showOther(env_.showReportConfiguration);
    else
        options->setCurrentIndex(tag);
}

void OptionsDialog::changeSecurity() {
    // A non-empty LockDown setting means locked, and then the login is shown instead of the
    // password change.
    const bool locked = !readIniString(settings::program::LockDown, ini_, "").empty();
    showOther(locked ? env_.showLogin : env_.showChangePassword);
}

void OptionsDialog::exploreLocation() {
    // An injected folder opener takes priority; otherwise the system opens the folder as a local
    // file URL.
    if (env_.openFolder)
        env_.openFolder(location->text());
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(location->text()));
}

void OptionsDialog::showAdapters() {
    // The adapters found, their device nodes, whether this user may open them, and what to
    // do when not.
    findChild<QLabel*>("CommInfo")
        ->setText(QString::fromStdString(onewire::adapterReport(onewire::listAdapterNodes())));
}

} // namespace fw::app
