#include "app/form_state.h"
#include "app/options_dialog.h"
#include "app/save_location_dialog.h"
#include "core/ini_file.h"
#include "evidence/audit_trail.h"
#include "qt_test_app.h"
#include "support/temp_dir.h"
#include "thermochron/thermochron_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <variant>

namespace {

using namespace fw::app;

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::test::qtApp();
        std::filesystem::create_directories(tmp_.file("docs"));
        std::filesystem::create_directories(tmp_.file("appdata"));
        std::filesystem::create_directories(tmp_.file("program"));
        env_.documentsFolder = q(tmp_.file("docs")) + "/";
        env_.appDataFolder = q(tmp_.file("appdata")) + "/";
        env_.programFolder = q(tmp_.file("program")) + "/";
        env_.message = [this](QMessageBox::Icon icon, const QString& text) {
            messages_.push_back({icon, text});
        };
        env_.applyStyle = [](const QString&) {};
        // The audit trail a saved change goes to, and the user's settings that say where it is.
        setenv("XDG_DATA_HOME", tmp_.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", tmp_.file("config").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    std::vector<fw::evidence::AuditEntry> trail() const {
        return fw::evidence::AuditLog(fw::evidence::auditLogPath(tmp_.file("data") / "frostwick"))
            .entries();
    }
    std::unique_ptr<OptionsDialog> makeWindow() {
        return std::make_unique<OptionsDialog>(nullptr, env_);
    }
    QString lastMessage() const { return messages_.empty() ? QString() : messages_.back().second; }

    fw::test::TempDir tmp_;
    OptionsEnvironment env_;
    std::vector<std::pair<QMessageBox::Icon, QString>> messages_;
};

TEST_F(OptionsTest, ControlsStartAtTheirDefaults) {
    auto w = makeWindow();
    struct Number {
        const char* name;
        int value;
    };
    // Spin boxes, radio groups and combo boxes.
    for (const Number& n : std::initializer_list<Number>{{"FileFormat", 0},
                                                         {"OptAutoSave", 1},
                                                         {"ThePort", 0},
                                                         {"ModeSettings", 0},
                                                         {"ListSettings", 0},
                                                         {"AutomaticDownloadPeriod", 0},
                                                         {"PollBusPeriod", 100},
                                                         {"LoggerType", 0},
                                                         {"FScan", 5},
                                                         {"SScan", 1000},
                                                         {"LowAddress", 1},
                                                         {"HighAddress", 1},
                                                         {"Timeout", 100},
                                                         {"SerialProtocol", -1},
                                                         {"OptTempFormat", 0},
                                                         {"OptShowUnits", 0},
                                                         {"OptTimeFormat", 0},
                                                         {"OptHistogramFormat", 0},
                                                         {"cbStyles", 0},
                                                         {"Language", 0},
                                                         {"HarvexPort", 0},
                                                         {"TA_StartTemperature", 100},
                                                         {"ta_endtemperature", 40},
                                                         {"TA_Target1", 134},
                                                         {"TA_Hold2", 180},
                                                         {"TA_Stop1", 80},
                                                         {"TA_Stop4", 100},
                                                         {"TA_Fail3", 140},
                                                         {"TA_Reach1", 0}})
        EXPECT_EQ(w->number(n.name, -99), n.value) << n.name;
    for (const char* on : {"ChkConfirmLocation", "ShowSettings", "ShowSetup", "UseWindowsColours",
                           "TA_DirectionUp", "TA_Use1", kShowSavedMessageKey})
        EXPECT_TRUE(w->flag(on)) << on;
    for (const char* off :
         {"AutomaticDownloadChk", "FastDownload", "ChkCalibrate", "ChkOffsetAllowed", "ShowProfile",
          "ShowHistogram", "ShowAlarms", "UseDatabase", "LogFixed", "LogDescription",
          "HideFastStart", "DisableSettingChanges", "DisableStart", "TA_Use2",
          kSaveWithoutDialogKey})
        EXPECT_FALSE(w->flag(off, true)) << off;
    EXPECT_EQ(w->text("Location"), env_.documentsFolder);
    EXPECT_EQ(w->text("OptDisplayText"), "°C");
    EXPECT_EQ(w->text("AbsoluteTimeFormat"), "dd/mm/yyyy hh:mm:ss");
    EXPECT_EQ(w->text("LogFixedText"), "") << "no placeholder";
    EXPECT_EQ(w->text("AutoEmail", "?"), "");
    EXPECT_EQ(w->options->currentIndex(), OptionsDialog::PageSave);
    EXPECT_EQ(w->options->count(), 9);
    EXPECT_EQ(w->findChild<QCheckBox*>("UseWindowsColours")->text(),
              "Use the system's standard colours")
        << "the same words on every system";
    // Item 0 (the stored index 0) is the desktop's own style, named as such on every system.
    EXPECT_EQ(w->cbStyles->itemText(0), "System style");
    QStringList styles;
    for (int i = 0; i < w->cbStyles->count(); ++i)
        styles << w->cbStyles->itemText(i);
    EXPECT_EQ(styles.removeDuplicates(), 0) << styles.join(", ").toStdString();
    // The options decoding reads agree with the window's defaults.
    fw::ThermochronOptions fromWindow;
    fromWindow.unitText = "x";
    fromWindow.logFixed = true;
    w->copyTo(fromWindow);
    const fw::ThermochronOptions defaults;
    EXPECT_EQ(fromWindow.unitText, defaults.unitText);
    EXPECT_EQ(fromWindow.logFixed, defaults.logFixed);
    EXPECT_EQ(fromWindow.absoluteTimeFormat, defaults.absoluteTimeFormat);
}

TEST_F(OptionsTest, CancelKeepsValuesLiveAndSaveWritesThem) {
    fw::IniFile ini(tmp_.file("user.ini"));
    ini.parse("[FormControl]\nOptTempFormat=0\nOptDisplayText=°C\nDatabaseName=/x.db\n");
    auto w = makeWindow();
    w->updateOptions(&ini);
    int changes = 0;
    QObject::connect(w.get(), &OptionsDialog::optionsChanged, [&] { ++changes; });
    w->show();

    // A click on "Fahrenheit": in force at once, unit text follows.
    w->optTempFormat->findChildren<QRadioButton*>()[1]->click();
    EXPECT_EQ(w->tempFormat(), 1);
    EXPECT_EQ(w->text("OptDisplayText"), "°F");
    EXPECT_GT(changes, 0);
    fw::ThermochronOptions live;
    w->copyTo(live);
    EXPECT_EQ(live.tempFormat, fw::TempFormat::Fahrenheit);

    w->cancelAndClose();
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(w->tempFormat(), 1);
    EXPECT_EQ(ini.value("FormControl", "OptTempFormat"), "0");

    // "Raw": no unit text.
    w->show();
    w->optTempFormat->findChildren<QRadioButton*>()[2]->click();
    EXPECT_EQ(w->text("OptDisplayText"), "");
    w->saveAndClose();
    EXPECT_TRUE(w->isHidden());
    const fw::IniFile reread(tmp_.file("user.ini"));
    EXPECT_EQ(reread.value("FormControl", "OptTempFormat"), "2");
    EXPECT_EQ(reread.value("FormControl", "OptDisplayText"), "");
    EXPECT_EQ(reread.value("FormControl", "TA_Target3"), "134");     // stage panels are visited
    EXPECT_EQ(reread.value("FormControl", "WebURL"), "");            // hidden, still stored
    EXPECT_EQ(reread.value("FormControl", "DatabaseName"), "/x.db"); // never written

    // The next run loads what was saved; the database name starts empty.
    auto next = makeWindow();
    next->updateOptions(const_cast<fw::IniFile*>(&reread));
    EXPECT_EQ(next->tempFormat(), 2);
    EXPECT_EQ(next->databaseName->fileName(), "");
}

// Escape is Cancel, pressed in a field too.
TEST_F(OptionsTest, EscapeCancels) {
    auto w = makeWindow();
    w->show();
    auto* edit = w->findChild<QLineEdit*>("LogFixedText");
    ASSERT_TRUE(edit);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(OptionsTest, AdvancedToggleShowsPanelsByTheirRules) {
    auto w = makeWindow();
    auto hidden = [&](const char* name) { return w->findChild<QWidget*>(name)->isHidden(); };
    for (const char* n : {"PnlMode", "PnlType", "PnlSecurity", "HdrSecurity", "PnlSerial"})
        EXPECT_TRUE(hidden(n)) << n;

    EXPECT_EQ(w->btnShowAdvanced->text(), "Show advanced settings") << "one wording both ways";
    w->toggleAdvanced();
    EXPECT_EQ(w->btnShowAdvanced->text(), "Hide advanced settings");
    for (const char* n : {"PnlMode", "HdrMode", "PnlType", "PnlSecurity", "PnlThermocron"})
        EXPECT_FALSE(hidden(n)) << n;
    EXPECT_TRUE(hidden("PnlSerial")); // reader type 0
    EXPECT_TRUE(hidden("HdrSerial"));
    EXPECT_TRUE(hidden("SScan")); // never shown
    // Online list controls follow the reading mode.
    EXPECT_TRUE(hidden("PollBusPeriod"));
    w->findChild<RadioGroup*>("ModeSettings")->setItemIndex(1);
    for (const char* n : {"ListSettings", "PollBusPeriod", "AutomaticDownloadChk"})
        EXPECT_FALSE(hidden(n)) << n;
    // Timeout only for "Tellwise".
    auto* protocol = w->findChild<QComboBox*>("SerialProtocol");
    protocol->setCurrentIndex(1);
    EXPECT_FALSE(hidden("Timeout"));
    protocol->setCurrentIndex(2);
    EXPECT_TRUE(hidden("Timeout"));

    w->toggleAdvanced();
    EXPECT_EQ(w->btnShowAdvanced->text(), "Show advanced settings");
    for (const char* n : {"PnlMode", "PnlType", "PnlSecurity", "ListSettings"})
        EXPECT_TRUE(hidden(n)) << n;
}

TEST_F(OptionsTest, LocationTest) {
    auto w = makeWindow();
    const auto folder = tmp_.file("docs");
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString location;
        bool good;
    };
    const Case cases[] = {
        {"writable, trailing separator", [] {}, q(folder) + "/", true},
        {"no trailing separator", [] {}, q(folder), true},
        {"a test.txt of the user's is left alone",
         [&] { fw::test::writeFileText(folder / "test.txt", "old"); }, q(folder), true},
        {"missing folder", [] {}, q(tmp_.file("nowhere")), false},
        {"a folder named test.txt is left alone",
         [&] { std::filesystem::create_directories(tmp_.file("busy") / "test.txt" / "inner"); },
         q(tmp_.file("busy")), true},
    };
    for (const Case& c : cases) {
        c.prepare();
        w->location->setText(c.location);
        messages_.clear();
        w->testLocation();
        ASSERT_EQ(messages_.size(), 1u) << c.what;
        EXPECT_EQ(messages_[0].first, c.good ? QMessageBox::Information : QMessageBox::Warning)
            << c.what;
        EXPECT_EQ(messages_[0].second.startsWith("Location is good."), c.good) << c.what;
    }
    EXPECT_EQ(fw::test::readFileText(folder / "test.txt"), "old");
    EXPECT_TRUE(std::filesystem::exists(tmp_.file("busy") / "test.txt" / "inner"));
}

TEST_F(OptionsTest, SaveLocationWindowPreselectsAndHandsTheFolderBack) {
    auto w = makeWindow();
    struct Case {
        QString location;
        int choice;
    };
    for (const Case& c : {Case{env_.documentsFolder + "Frostwick", SaveLocationDialog::Documents},
                          Case{env_.appDataFolder + "frostwick/", SaveLocationDialog::AppData},
                          Case{env_.appDataFolder + "Frostwick/", SaveLocationDialog::Custom},
                          Case{"/srv/results", SaveLocationDialog::Custom}}) {
        w->location->setText(c.location);
        w->displayLocationForm();
        EXPECT_EQ(w->saveLocationForm->rgLocation->itemIndex(), c.choice)
            << c.location.toStdString();
        EXPECT_EQ(w->saveLocationForm->location->isHidden(),
                  c.choice != SaveLocationDialog::Custom);
    }
    SaveLocationDialog* form = w->saveLocationForm;
    // A custom folder where nothing can be made: refused, the window stays.
    form->location->setText(q(tmp_.file("nowhere")));
    form->saveChosenLocation();
    EXPECT_TRUE(lastMessage().startsWith("Invalid location."));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(w->location->text(), "/srv/results");
    // My documents\Frostwick is made when missing and becomes the location.
    form->rgLocation->setItemIndex(SaveLocationDialog::Documents);
    form->saveChosenLocation();
    EXPECT_TRUE(std::filesystem::is_directory(tmp_.file("docs") / "Frostwick"));
    EXPECT_EQ(w->location->text(), env_.documentsFolder + "Frostwick");
    EXPECT_FALSE(form->isVisible());
}

TEST_F(OptionsTest, SaveLocationWindowSaysWhatItIsForAndOffersTheProgramFolderOnlyWhenWritable) {
    SaveLocationDialog writable(env_);
    EXPECT_TRUE(writable.note->text().startsWith("Choose the folder your downloaded results"));
    EXPECT_FALSE(writable.note->isHidden());
    ASSERT_EQ(writable.rgLocation->count(), 4);
    EXPECT_TRUE(writable.rgLocation->itemText(SaveLocationDialog::Program)
                    .startsWith("Application directory:  "));

    // A program folder files cannot be made in is not offered: a missing one, and one without
    // write permission (as an installed program's is; root may write anywhere).
    env_.programFolder = q(tmp_.file("no such folder")) + "/";
    EXPECT_EQ(SaveLocationDialog(env_).rgLocation->items(), writable.rgLocation->items().mid(0, 3));
    env_.programFolder = q(tmp_.file("program")) + "/";
    std::filesystem::permissions(tmp_.file("program"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const bool root = QFileInfo(q(tmp_.file("program"))).isWritable();
    const int offered = SaveLocationDialog(env_).rgLocation->count();
    std::filesystem::permissions(tmp_.file("program"), std::filesystem::perms::owner_all);
    if (!root) {
        EXPECT_EQ(offered, 3);
    }
}

TEST_F(OptionsTest, StoredIndexesStayInsideTheirListsAndSecurityUnlocks) {
    fw::IniFile ini;
    ini.parse("[FormControl]\nOptTempFormat=7\ncbStyles=99\nFileFormat=-3\nThePort=99\n");
    auto w = makeWindow();
    w->updateOptions(&ini);
    EXPECT_EQ(w->tempFormat(), 2);
    EXPECT_EQ(w->number("cbStyles"), -1);
    EXPECT_EQ(w->number("FileFormat"), -1);
    EXPECT_EQ(w->number("ThePort"), 30);

    EXPECT_FALSE(w->findChild<QWidget*>("DisableStart")->isEnabled());
    EXPECT_TRUE(w->changePasswordBtn->isHidden());
    w->enableSecurity();
    EXPECT_TRUE(w->findChild<QWidget*>("DisableStart")->isEnabled());
    EXPECT_FALSE(w->changePasswordBtn->isHidden());
}

TEST_F(OptionsTest, TimeAnalysisPageKeepsItsProfileAndRefusesAStopPastTheTarget) {
    const std::filesystem::path file = tmp_.file("frostwick.ini");
    fw::test::writeFileText(file, "[Analysis1]\nUseStage2=1\nTargetTemperature2=120\n");
    fw::IniFile ini(file);
    auto w = makeWindow();
    w->updateOptions(&ini);
    auto spin = [&](const char* name) { return w->findChild<QSpinBox*>(name); };
    EXPECT_TRUE(w->flag("TA_Use2"));
    EXPECT_EQ(spin("TA_Target2")->value(), 120);
    EXPECT_EQ(spin("TA_Stop1")->value(), 80);
    EXPECT_EQ(w->timeAnalysisProfile().stages[1].targetTemperature, 120);

    // A stop temperature at or above the target: refused, nothing written, the page shown.
    w->displaySaveOptions();
    w->show();
    spin("TA_Stop1")->setValue(140);
    w->saveAndClose();
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_.back().first, QMessageBox::Warning);
    EXPECT_TRUE(lastMessage().contains(
        "Stage 1: the stop temperature must be below the target temperature."))
        << lastMessage().toStdString();
    EXPECT_EQ(w->options->currentIndex(), OptionsDialog::PageTimeAnalysis);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->timeAnalysisProfile().stages[0].stopTemperature, 80);
    EXPECT_FALSE(fw::IniFile(file).hasKey("Analysis1", "TargetTemperatureStop1"));

    // Mended: every key of the profile is written under Analysis1.
    spin("TA_Stop1")->setValue(70);
    spin("TA_Hold1")->setValue(300);
    w->saveAndClose();
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->timeAnalysisProfile().stages[0].stopTemperature, 70);
    const fw::IniFile saved(file);
    EXPECT_EQ(saved.value("Analysis1", "TargetTemperatureStop1"), "70");
    EXPECT_EQ(saved.value("Analysis1", "TargetTimeHold1"), "300");
    EXPECT_EQ(saved.value("Analysis1", "UseStage2"), "1");
    EXPECT_EQ(saved.value("Analysis1", "TargetTemperatureFail4"), "140");
    fw::TimeAnalysisSettings back;
    back.load(saved);
    EXPECT_EQ(back, w->timeAnalysisProfile());
}

// A saved change of the time analysis profile is in the audit trail with the keys that changed,
// old and new; a save that leaves the profile as it was adds nothing. With [Evidence]
// AskReason=1 a change is asked why: cancelled or left blank, nothing is saved or recorded and
// the window stays open with the edits.
TEST_F(OptionsTest, TimeAnalysisChangesGoIntoTheAuditTrail) {
    struct Case {
        const char* what;
        bool askReason;
        bool change; // TA_Stop1 80 -> 70 and stage 2 used; else only a display option
        std::optional<QString> answer;
        bool saved;
        const char* reason; // the entry's reason; null: no entry
    };
    const Case cases[] = {
        {"unchanged", false, false, std::nullopt, true, nullptr},
        {"unchanged, reasons asked", true, false, std::nullopt, true, nullptr},
        {"changed", false, true, std::nullopt, true, ""},
        {"reason cancelled", true, true, std::nullopt, false, nullptr},
        {"reason left blank", true, true, QString("  "), false, nullptr},
        {"reason given", true, true, QString(" new load pattern "), true, "new load pattern"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = tmp_.file("case" + std::to_string(++n) + ".ini");
        fw::test::writeFileText(file, c.askReason ? "[Evidence]\nAskReason=1\n" : "");
        fw::IniFile ini(file);
        int asked = 0;
        env_.askText = [&](const QString&, const QString&) {
            ++asked;
            return c.answer;
        };
        auto w = makeWindow();
        w->updateOptions(&ini);
        w->show();
        w->findChild<QCheckBox*>("ShowAlarms")->setChecked(true);
        if (c.change) {
            w->findChild<QSpinBox*>("TA_Stop1")->setValue(70);
            w->findChild<QCheckBox*>("TA_Use2")->setChecked(true);
        }
        const std::size_t before = trail().size();
        w->saveAndClose();

        EXPECT_EQ(asked, c.askReason && c.change ? 1 : 0);
        EXPECT_EQ(w->isVisible(), !c.saved);
        EXPECT_TRUE(messages_.empty()) << lastMessage().toStdString();
        const fw::IniFile stored(file);
        EXPECT_EQ(stored.value("FormControl", "ShowAlarms").has_value(), c.saved);
        const int stop = c.change && c.saved ? 70 : 80;
        EXPECT_EQ(w->timeAnalysisProfile().stages[0].stopTemperature, stop);
        if (c.saved) {
            EXPECT_EQ(stored.value("Analysis1", "TargetTemperatureStop1"), std::to_string(stop));
        } else {
            EXPECT_FALSE(stored.hasSection("Analysis1"));
            // The edits stay on screen, to be saved with a reason or cancelled.
            EXPECT_EQ(w->number("TA_Stop1"), 70);
            EXPECT_TRUE(w->flag("TA_Use2"));
            EXPECT_TRUE(w->flag("ShowAlarms"));
        }

        const auto entries = trail();
        EXPECT_FALSE(fw::evidence::findChainBreak(entries).has_value());
        ASSERT_EQ(entries.size(), before + (c.reason ? 1 : 0));
        if (!c.reason) continue;
        const fw::evidence::AuditEntry& e = entries.back();
        EXPECT_EQ(e.action, "profile changed");
        EXPECT_EQ(e.reason, c.reason);
        const QJsonObject details =
            QJsonDocument::fromJson(QByteArray::fromStdString(e.details)).object();
        EXPECT_EQ(details["profile"].toString(), "time analysis");
        EXPECT_EQ(details["old"].toObject(),
                  (QJsonObject{{"TargetTemperatureStop1", 80}, {"UseStage2", 0}}))
            << e.details;
        EXPECT_EQ(details["new"].toObject(),
                  (QJsonObject{{"TargetTemperatureStop1", 70}, {"UseStage2", 1}}))
            << e.details;
    }

    // A trail that cannot be written (its folder would be under a file): the change stands and
    // the user is told it is not in the trail.
    fw::test::writeFileText(tmp_.file("blocked"), "");
    setenv("XDG_DATA_HOME", tmp_.file("blocked").c_str(), 1);
    fw::IniFile ini(tmp_.file("blocked.ini"));
    auto w = makeWindow();
    w->updateOptions(&ini);
    w->show();
    w->findChild<QSpinBox*>("TA_Hold1")->setValue(300);
    w->saveAndClose();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fw::IniFile(tmp_.file("blocked.ini")).value("Analysis1", "TargetTimeHold1"), "300");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_.back().first, QMessageBox::Warning);
    EXPECT_TRUE(lastMessage().startsWith("The change was made but is not in the audit trail: "))
        << lastMessage().toStdString();
}

// The mail server's address is kept in the settings file: one with a password in it is refused
// and nothing is saved; a user alone is kept (the password is asked for when mail goes).
TEST_F(OptionsTest, MailServerAddressWithAPasswordIsNotSaved) {
    const std::filesystem::path file = tmp_.file("frostwick.ini");
    fw::IniFile ini(file);
    auto w = makeWindow();
    w->updateOptions(&ini);
    w->show();
    auto* server = w->findChild<QLineEdit*>("SmtpServer");
    ASSERT_NE(server, nullptr);
    const std::pair<const char*, bool> cases[] = {
        {"smtp://alice:S3cretPW@mail.example.org:587", false},
        {"smtps://alice:S3cretPW@mail.example.org", false},
        {"smtp://alice@mail.example.org:587", true},
        {"smtp://mail.example.org:587", true},
    };
    for (const auto& [address, saved] : cases) {
        messages_.clear();
        w->show();
        server->setText(address);
        w->saveAndClose();
        EXPECT_EQ(messages_.empty(), saved) << address;
        EXPECT_EQ(!w->isVisible(), saved) << address;
        if (!saved) {
            EXPECT_TRUE(lastMessage().contains("holds a password")) << lastMessage().toStdString();
            EXPECT_EQ(w->options->currentIndex(), OptionsDialog::PageSave);
        }
        const std::string kept = fw::IniFile(file).value("FormControl", "SmtpServer").value_or("");
        EXPECT_EQ(kept.find("S3cretPW"), std::string::npos) << kept;
        if (saved) {
            EXPECT_EQ(kept, address);
        }
    }
}

// The pages are chosen in one place: the navigation column (the page control's own tabs are
// hidden). Each page button selects its page and stays down while it is shown; "Reports" opens
// the report configuration; Ctrl+Tab still walks the pages.
TEST_F(OptionsTest, OneNavigationForThePages) {
    int reports = 0;
    env_.showReportConfiguration = [&reports] { ++reports; };
    auto w = makeWindow();
    w->show();
    EXPECT_FALSE(w->options->tabBar()->isVisible());
    const std::pair<const char*, int> pages[] = {
        {"NavSave", OptionsDialog::PageSave},
        {"NavComms", OptionsDialog::PageComms},
        {"NavTemperature", OptionsDialog::PageTemperature},
        {"NavTime", OptionsDialog::PageTime},
        {"NavTabs", OptionsDialog::PageTabs},
        {"NavStyle", OptionsDialog::PageStyle},
        {"NavAdvanced", OptionsDialog::PageAdvanced},
        {"NavTimeAnalysis", OptionsDialog::PageTimeAnalysis},
        {"NavHarvex", OptionsDialog::PageHarvex},
    };
    EXPECT_TRUE(w->findChild<QPushButton*>("NavSave")->isChecked());
    for (const auto& [name, page] : pages) {
        auto* button = w->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(w->options->currentIndex(), page) << name;
        for (const auto& [other, otherPage] : pages)
            EXPECT_EQ(w->findChild<QPushButton*>(other)->isChecked(), otherPage == page)
                << name << " shown, " << other;
    }
    QTest::mouseClick(w->findChild<QPushButton*>("NavReports"), Qt::LeftButton);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(w->options->currentIndex(), OptionsDialog::PageHarvex);

    w->displayTimeAnalysis(); // chosen by the program: the column follows
    EXPECT_TRUE(w->findChild<QPushButton*>("NavTimeAnalysis")->isChecked());
    w->options->setFocus();
    QTest::keyClick(w->options, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w->options->currentIndex(), OptionsDialog::PageHarvex);
    EXPECT_TRUE(w->findChild<QPushButton*>("NavHarvex")->isChecked());
}

// "System style" puts back the style the program started with; a named style is applied by
// its name.
TEST_F(OptionsTest, SystemStyleIsTheStyleAtStart) {
    QStringList applied;
    env_.applyStyle = [&applied](const QString& name) { applied << name; };
    auto w = makeWindow();
    const QString atStart = QApplication::style()->name();
    const int fusion = w->cbStyles->findText("Fusion", Qt::MatchFixedString);
    ASSERT_GT(fusion, 0);
    w->cbStyles->setCurrentIndex(fusion);
    emit w->cbStyles->activated(fusion);
    w->cbStyles->setCurrentIndex(0);
    emit w->cbStyles->activated(0);
    EXPECT_EQ(applied, (QStringList{w->cbStyles->itemText(fusion), atStart}));
}

// Pages wider than the window scroll sideways instead of being cut at the right edge: with
// the advanced settings shown on a window of its smallest size, the Comms page's panels get
// all the width they need (the "Type" panel whole), and the window is no wider for it.
TEST_F(OptionsTest, WidePagesScrollRatherThanCut) {
    auto w = makeWindow();
    w->toggleAdvanced();
    w->displaySaveOptions();
    w->options->setCurrentIndex(OptionsDialog::PageComms);
    w->show();
    w->resize(w->minimumSizeHint());
    QApplication::processEvents();
    auto* area = w->options->currentWidget()->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    QWidget* content = area->widget();
    EXPECT_GE(content->width(), content->minimumSizeHint().width());
    auto* type = content->findChild<QWidget*>("PnlType");
    ASSERT_TRUE(type && type->isVisible());
    const QRect typeRect(type->mapTo(content, QPoint(0, 0)), type->size());
    EXPECT_TRUE(content->rect().contains(typeRect));
    EXPECT_GE(type->width(), type->minimumSizeHint().width());
    EXPECT_LE(w->minimumSizeHint().width(), 960);
}

} // namespace
