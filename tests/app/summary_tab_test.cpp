// The Summary tab in the main window: the verdict first after a file is opened, the profile
// chooser and editor (kept in the settings, recorded in the audit trail), and an excursion
// chosen zooming the Log tab's graph.

#include "app/file_list_widget.h"
#include "app/log_graph_panel.h"
#include "app/main_window.h"
#include "app/screen_fit.h"
#include "app/summary_tab.h"
#include "chart/log_chart.h"
#include "evidence/audit_trail.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"
#include "screenshots.h"
#include "store/audit_trail_store.h"
#include "support/run_process.h"
#include "thermochron/conversion.h"
#include "thermochron/thermochron_options.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

namespace fw {
namespace {

using app::MainWindow;
using app::SummaryTab;
using test::MainWindowPeer;
using test::ResultsFileBuilder;

// A DS1921G (count c is c / 2 - 40 °C), 10-minute readings from 12/03/2024 10:15 with alarm
// limits 2 and 8 °C: 5 °C with a run of seven readings at 9 °C and two at 1 °C.
ResultsFileBuilder fridge() {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    b.serial({0x56, 0x34, 0x12, 0x00, 0x00, 0x00});
    std::vector<uint8_t> log(40, 90);
    for (int i = 10; i < 17; ++i)
        log[std::size_t(i)] = 98;
    log[30] = log[31] = 82;
    auto& s = b.state();
    s.missionCount = s.lastMissionCount = static_cast<int32_t>(log.size());
    s.deviceCount = 1000;
    s.sampleRate = 10;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 12, 10, 15, 0, 0});
    s.currentDate = *encodeDateTime(CivilDateTime{2024, 3, 13, 8, 0, 0, 0});
    s.lowThreshold = 84;
    s.highThreshold = 96;
    b.log(log);
    b.userPage(0, "Vaccine fridge 3");
    return b;
}

class SummaryTabTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        settings_->setValue("FormControl", "ThePort", "-1");
        setenv("XDG_DATA_HOME", tmp_.path().c_str(), 1); // the audit trail
        // The user's settings, which say where the trail is (no database unless a test says).
        setenv("XDG_CONFIG_HOME", tmp_.file("config").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    std::vector<evidence::AuditEntry> trail() const {
        return evidence::AuditLog(evidence::auditLogPath(tmp_.path() / "frostwick")).entries();
    }
};

TEST_F(SummaryTabTest, VerdictFirstProfilesKeptAndRecordedExcursionZoomsTheGraph) {
    auto w = std::make_unique<MainWindow>("Frostwick", environment());
    w->resize(1366, 768);
    w->show();
    w->files().reloadFile(QString::fromStdString(fridge().writeIn(tmp_, "fridge.sav").string()));
    SummaryTab& tab = *MainWindowPeer::summaryTab(*w);
    EXPECT_EQ(test::ui(*w).tabControl->currentWidget(), &tab);

    // The logger's own limits: every reading beyond them alarms.
    EXPECT_EQ(tab.profile().name, "logger");
    EXPECT_EQ(tab.verdictText(), "ALARM: 2 excursions");
    auto* excursions = tab.findChild<QTableWidget*>("tblExcursions");
    ASSERT_EQ(excursions->rowCount(), 2);
    EXPECT_EQ(excursions->item(0, 1)->text(), "2024-03-12 11:55:00");
    EXPECT_EQ(excursions->item(0, 3)->text(), "1 h 10 min");

    // The vaccine profile: above 8 °C for 70 minutes alarms, 20 minutes below 2 °C too.
    ASSERT_TRUE(tab.chooseProfile("vaccine"));
    EXPECT_EQ(settings_->value("Summary", "Profile"), "vaccine");
    EXPECT_EQ(tab.verdictText(), "ALARM: 2 excursions");
    auto* rules = tab.findChild<QTableWidget*>("tblRules");
    ASSERT_EQ(rules->rowCount(), 2);
    EXPECT_TRUE(rules->item(0, 1)->text().startsWith("TRIGGERED at 2024-03-12 12:45:00"));

    // Edited: a longer delay and the low rule gone; kept and recorded with old and new.
    ASSERT_TRUE(tab.editProfile("2", "8", "single:high:8:120"));
    EXPECT_EQ(tab.verdictText(), "In range");
    EXPECT_EQ(settings_->value("Profile vaccine", "Rules"), "single:high:8:120");
    const auto entries = trail();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2].action, "setting changed"); // logger -> vaccine
    EXPECT_NE(entries[entries.size() - 2].details.find("\"new\":\"vaccine\""), std::string::npos);
    EXPECT_EQ(entries.back().action, "profile changed");
    EXPECT_NE(entries.back().details.find("\"old\""), std::string::npos);
    EXPECT_NE(entries.back().details.find("single:low:2:15"), std::string::npos);
    EXPECT_NE(entries.back().details.find("single:high:8:120"), std::string::npos);
    EXPECT_FALSE(tab.editProfile("9", "2", ""));
    EXPECT_FALSE(errors().isEmpty());

    // The online list's alarms: the loggers' own limits until a profile is chosen for it, then
    // that profile's single-event rules as edited, the choice recorded.
    EXPECT_FALSE(app::onlineDelayRules(settings_.get()));
    ASSERT_TRUE(tab.chooseOnlineProfile("who-shipping"));
    const auto shipping = app::onlineDelayRules(settings_.get());
    ASSERT_TRUE(shipping);
    EXPECT_EQ(*shipping, (std::vector<OnlineDelayRule>{{true, 45, 3600}, {false, -0.5, 3600}}))
        << "the cumulative rules are left out";
    ASSERT_TRUE(tab.chooseOnlineProfile("vaccine"));
    EXPECT_EQ(app::onlineDelayRules(settings_.get()),
              (std::vector<OnlineDelayRule>{{true, 8, 7200}}));
    EXPECT_EQ(trail().back().details,
              R"({"new":"vaccine","old":"who-shipping","setting":"online list alarm profile"})");
    EXPECT_FALSE(tab.chooseOnlineProfile("nothing"));
    ASSERT_TRUE(tab.chooseOnlineProfile(""));
    EXPECT_FALSE(app::onlineDelayRules(settings_.get()));

    // The Summary report from the tab: a real PDF.
    std::string error;
    const auto pdf = tmp_.file("summary.pdf");
    ASSERT_TRUE(tab.writeReport(pdf.string(), error)) << error;
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    QTest::qWait(50);
    QImage shot = w->grab().toImage();
    shot.save("/tmp/h1_summary_tab.png");

    // A new window reads the edited profile back.
    auto again = std::make_unique<MainWindow>("Frostwick", environment());
    const SummaryTab& other = *MainWindowPeer::summaryTab(*again);
    EXPECT_EQ(other.profile().name, "vaccine");
    EXPECT_EQ(other.profile().rules.size(), 1u);

    // An excursion chosen: the Log tab, its graph zoomed around the run.
    chart::LogChart* chart = test::ui(*w).logGraph->chart();
    const QCPRange before = chart->xAxis->range();
    excursions->cellClicked(0, 0);
    EXPECT_EQ(test::ui(*w).tabControl->currentWidget(), test::ui(*w).logTab);
    const QCPRange zoomed = chart->xAxis->range();
    EXPECT_LT(zoomed.size(), before.size());
    const double start = chart::chartKey(*encodeDateTime(CivilDateTime{2024, 3, 12, 11, 55, 0, 0}),
                                         TimeFormat::Absolute);
    EXPECT_TRUE(zoomed.contains(start)) << zoomed.lower << " " << zoomed.upper << " " << start;
    QTest::qWait(50);
    w->grab().toImage().save("/tmp/h1_summary_graph.png");
}

// The verdict's red or green and a triggered rule's red stay readable (4.5:1 on the window and
// base backgrounds) on a dark palette as on a light one, and keep their hue.
TEST_F(SummaryTabTest, VerdictAndTriggeredRuleReadableInLightAndDarkPalettes) {
    auto steady = fridge();
    steady.log(std::vector<uint8_t>(40, 90)); // 5 °C throughout
    const QString alarmFile = QString::fromStdString(fridge().writeIn(tmp_, "alarm.sav").string());
    const QString steadyFile = QString::fromStdString(steady.writeIn(tmp_, "steady.sav").string());
    auto readable = [](const QColor& colour, const QWidget& on) {
        return std::min(app::contrastRatio(colour, on.palette().color(QPalette::Window)),
                        app::contrastRatio(colour, on.palette().color(QPalette::Base)));
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark palette" : "light palette");
        std::optional<test::DarkPalette> darkPalette;
        if (dark) darkPalette.emplace();
        auto w = std::make_unique<MainWindow>("Frostwick", environment());
        w->show();
        SummaryTab& tab = *MainWindowPeer::summaryTab(*w);
        auto* verdict = tab.findChild<QLabel*>("lblVerdict");
        auto* rules = tab.findChild<QTableWidget*>("tblRules");

        w->files().reloadFile(alarmFile);
        ASSERT_TRUE(tab.chooseProfile("vaccine"));
        ASSERT_EQ(tab.verdictText(), "ALARM: 2 excursions");
        const QColor red = verdict->palette().color(QPalette::WindowText);
        EXPECT_GE(readable(red, tab), 4.5) << red.name().toStdString();
        EXPECT_EQ(red.hue(), 0) << red.name().toStdString();
        ASSERT_TRUE(rules->item(0, 1)->text().startsWith("TRIGGERED"));
        const QColor rule = rules->item(0, 1)->foreground().color();
        EXPECT_GE(readable(rule, *rules), 4.5) << rule.name().toStdString();

        w->files().reloadFile(steadyFile);
        ASSERT_EQ(tab.verdictText(), "In range");
        const QColor green = verdict->palette().color(QPalette::WindowText);
        EXPECT_GE(readable(green, tab), 4.5) << green.name().toStdString();
        EXPECT_GT(green.green(), std::max(green.red(), green.blue())) << green.name().toStdString();
        ASSERT_TRUE(tab.chooseProfile("logger"));
    }
}

// With [Evidence] AskReason=1 every change of a profile or of a profile chosen asks why:
// cancelled or left blank, everything stays as it was (the choosers too) and nothing is
// recorded; answered, the change is made and recorded with its reason.
TEST_F(SummaryTabTest, AReasonAskedForGuardsEveryProfileChange) {
    settings_->setValue("Evidence", "AskReason", "1");
    std::optional<QString> answer;
    auto env = environment();
    env.dialogs.text = [&answer](const QString&, const QString&, const QString&) { return answer; };
    auto w = std::make_unique<MainWindow>("Frostwick", env);
    w->files().reloadFile(QString::fromStdString(fridge().writeIn(tmp_, "fridge.sav").string()));
    SummaryTab& tab = *MainWindowPeer::summaryTab(*w);
    const auto setting = [this](const char* section, const char* key) {
        return settings_->value(section, key).value_or("");
    };
    const auto* profileChoice = tab.findChild<QComboBox*>("cmbProfile");
    const auto* onlineChoice = tab.findChild<QComboBox*>("cmbOnlineProfile");
    struct Change {
        const char* what;
        std::function<bool()> make;
        std::function<std::string()> state; // the profile, its setting and what the window shows
        std::string changed;
        const char* action;
    };
    const std::vector<Change> changes{
        {"summary profile", [&] { return tab.chooseProfile("vaccine"); },
         [&] {
             return tab.profile().name + " " + setting("Summary", "Profile") + " " +
                    profileChoice->currentText().toStdString();
         },
         "vaccine vaccine vaccine", "setting changed"},
        {"online list profile", [&] { return tab.chooseOnlineProfile("vaccine"); },
         [&] {
             return setting("Summary", "OnlineProfile") + " " +
                    onlineChoice->currentData().toString().toStdString();
         },
         "vaccine vaccine", "setting changed"},
        {"profile edit", [&] { return tab.editProfile("2", "8", "single:high:8:120"); },
         [&] { return setting("Profile vaccine", "Rules") + " " + rulesText(tab.profile().rules); },
         "single:high:8:120 single:high:8:120", "profile changed"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const std::string before = c.state();
        const std::size_t recorded = trail().size();
        for (const std::optional<QString>& refused :
             {std::optional<QString>(), std::optional<QString>(" ")}) {
            answer = refused;
            EXPECT_FALSE(c.make());
            EXPECT_EQ(c.state(), before);
            EXPECT_EQ(trail().size(), recorded);
        }
        answer = QString("longer transport");
        ASSERT_TRUE(c.make());
        EXPECT_EQ(c.state(), c.changed);
        ASSERT_EQ(trail().size(), recorded + 1);
        EXPECT_EQ(trail().back().action, c.action);
        EXPECT_EQ(trail().back().reason, "longer transport");
    }
}

// With a results database in use, a profile change goes into its trail table, in the same
// chain as the downloads and missions, not into audit.log.
TEST_F(SummaryTabTest, WithADatabaseInUseAProfileChangeIsInItsTrail) {
    const std::string db = tmp_.file("results.db").string();
    std::filesystem::create_directories(userSettingsPath().parent_path());
    IniFile user(userSettingsPath());
    user.setValue("FormControl", "UseDatabase", "1");
    user.setValue("FormControl", "DatabaseName", db);
    ASSERT_TRUE(user.save());
    auto w = std::make_unique<MainWindow>("Frostwick", environment());
    w->files().reloadFile(QString::fromStdString(fridge().writeIn(tmp_, "fridge.sav").string()));
    SummaryTab& tab = *MainWindowPeer::summaryTab(*w);
    ASSERT_TRUE(tab.chooseProfile("vaccine"));
    ASSERT_TRUE(tab.editProfile("2", "8", "single:high:8:120"));
    std::string error;
    const auto entries = AuditTrailStore(db, tmp_.path() / "frostwick").entries(&error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().action, "profile changed");
    for (const auto& e : trail())
        EXPECT_NE(e.action, "profile changed");
}

TEST_F(SummaryTabTest, ValuesInTheDisplayUnit) {
    LoadedResults loaded = loadResults(fridge().writeIn(tmp_, "fridge.sav"), ThermochronOptions{});
    ASSERT_TRUE(loaded.ok());
    SummaryTab tab;
    TempFormat unit = TempFormat::Fahrenheit;
    SummaryTab::Hooks hooks;
    hooks.unit = [&] { return unit; };
    tab.setHooks(std::move(hooks));
    tab.showMission(loaded.session().results());
    auto* figures = tab.findChild<QLabel*>("lblSummaryFigures");
    auto* excursions = tab.findChild<QTableWidget*>("tblExcursions");
    // 2 and 8 °C, minimum 1 °C, maximum and the first excursion's peak 9 °C.
    EXPECT_TRUE(figures->text().startsWith("Range 35.6 \u00B0F to 46.4 \u00B0F"))
        << figures->text().toStdString();
    EXPECT_TRUE(figures->text().contains("Minimum 33.8 \u00B0F")) << figures->text().toStdString();
    EXPECT_TRUE(figures->text().contains("Maximum 48.2 \u00B0F"));
    EXPECT_EQ(excursions->item(0, 0)->text(), "above 46.4 \u00B0F");
    EXPECT_EQ(excursions->item(0, 5)->text(), "48.2 \u00B0F");

    unit = TempFormat::Raw; // counts are shown in °C here
    tab.showMission(loaded.session().results());
    EXPECT_TRUE(figures->text().startsWith("Range 2 \u00B0C to 8 \u00B0C"))
        << figures->text().toStdString();
    EXPECT_EQ(excursions->item(0, 5)->text(), "9.0 \u00B0C");
}

TEST_F(SummaryTabTest, PrintMenuShowsTheSummaryAndMapsTheFilesChosenInTheList) {
    const auto folder = tmp_.file("mapped");
    std::filesystem::create_directories(folder);
    const auto warm = folder / "warm.sav";
    std::filesystem::rename(fridge().writeIn(tmp_, "warm.sav"), warm);
    auto cool = fridge();
    cool.serial({0x57, 0x34, 0x12, 0x00, 0x00, 0x00});
    cool.log(std::vector<uint8_t>(40, 88)); // 4 °C throughout
    std::filesystem::rename(cool.writeIn(tmp_, "cool.sav"), folder / "cool.sav");
    const auto pdf = tmp_.file("mapping.pdf");
    auto env = environment();
    env.dialogs.saveFile = [&](const QString&, const QString&) {
        return QString::fromStdString(pdf.string());
    };
    auto w = std::make_unique<MainWindow>("Frostwick", std::move(env));
    auto* print = w->findChild<QMenu*>("Print1");
    ASSERT_TRUE(print);
    const auto trigger = [&](const QString& text) {
        for (QAction* a : print->actions())
            if (a->text() == text) return a->trigger(), true;
        return false;
    };

    // No mission yet: said so, nothing printed.
    ASSERT_TRUE(trigger("Summary"));
    EXPECT_EQ(reportsShown_, 0);
    EXPECT_EQ(errors().size(), 1);
    w->files().reloadFile(QString::fromStdString(warm.string()));
    ASSERT_TRUE(trigger("Summary"));
    EXPECT_EQ(reportsShown_, 1);

    // Nothing chosen in the file list, then both files: the mapping as a real PDF.
    app::FileListWidget& list = *w->fileList();
    settings_->setValue("FormControl", "Location", folder.string()); // the list's folder
    list.updateFileList();
    ASSERT_EQ(list.fileList->model()->rowCount(), 2);
    list.fileList->clearSelection();
    ASSERT_TRUE(trigger("Mapping of the selected files..."));
    EXPECT_EQ(errors().size(), 2);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    list.fileList->selectAll();
    ASSERT_EQ(list.selectedFileNames().size(), 2u);
    ASSERT_TRUE(trigger("Mapping of the selected files..."));
    EXPECT_EQ(errors().size(), 2) << errors().join("\n").toStdString();
    const std::string text =
        test::runProcess({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}).out;
    EXPECT_NE(text.find("Hottest"), std::string::npos) << text;
    EXPECT_NE(text.find("warm.sav"), std::string::npos) << text;
    EXPECT_NE(text.find("cool.sav"), std::string::npos) << text;
}

} // namespace
} // namespace fw
