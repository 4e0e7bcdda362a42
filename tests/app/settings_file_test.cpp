// The settings file through the table of keys: a file an earlier version left loads into every
// area's struct with the values it holds, and every control the form-state walk keeps is an
// entry of the table.
#include "analysis/log_colours.h"
#include "analysis/time_analysis.h"
#include "app/form_state.h"
#include "app/log_graph_panel.h"
#include "app/mission_settings_panel.h"
#include "app/options_dialog.h"
#include "core/ini_file.h"
#include "core/settings_areas.h"
#include "core/settings_keys.h"
#include "desk/insert_flow.h"
#include "desk/mail_service.h"
#include "desk/update_check.h"
#include "log_graph_panel_peer.h"
#include "qt_test_app.h"
#include "reader/mission_request.h"
#include "support/temp_dir.h"
#include "thermochron/thermochron_options.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace fw;

// Built from FW_TEST_DATA_DIR, a macro the build defines; the file is only read here, so its
// values are the fixed expectations below.
const std::filesystem::path kOlderFile =
    std::filesystem::path(FW_TEST_DATA_DIR) / "settings" / "older_version.ini";

// Each area reads the same IniFile through its own loader, so one wrong key spelling in the table
// shows up as a failed expectation of that area only.
TEST(SettingsFile, AFileFromAnEarlierVersionLoadsIntoEveryArea) {
    const IniFile ini(kOlderFile);
    // An assert rather than an expectation: without the FormControl section every check below
    // would fail for the same cause, so the test stops here and prints the path.
    ASSERT_TRUE(ini.hasSection("FormControl")) << kOlderFile;

    ThermochronOptions display;
    display.load(ini);
    EXPECT_EQ(display.tempFormat, TempFormat::Fahrenheit);
    EXPECT_EQ(display.showUnits, 1);
    EXPECT_EQ(display.unitText, "F");
    EXPECT_EQ(display.timeFormat, TimeFormat::Offset);
    EXPECT_EQ(display.absoluteTimeFormat, "yyyy-mm-dd hh:mm");
    EXPECT_EQ(display.histogramFormat, HistogramFormat::Percentage);
    // Six flags in one expectation: a failure says only that one of them is false, not which.
    EXPECT_TRUE(display.calibrate && display.offsetAllowed && display.showHistogram &&
                display.showAlarms && display.logDescription && display.logFixed);
    EXPECT_FALSE(display.altLines);
    EXPECT_EQ(display.logFixedText, "Cold room");
    EXPECT_EQ(display.memoryStructure, "S:32:1:Fridge;S:16:2:Site");

    TimeAnalysisSettings analysis;
    analysis.load(ini);
    EXPECT_TRUE(analysis.directionUp);
    EXPECT_EQ(analysis.startTemperature, 5);
    EXPECT_EQ(analysis.endTemperature, 70);
    // Built in member order and compared whole through the stage's equality, so every field of the
    // first stage is checked at once.
    const TimeAnalysisStage first{true, 72, 600, 120, 90, 60};
    EXPECT_EQ(analysis.stages[0], first);
    EXPECT_TRUE(analysis.stages[1].use);
    EXPECT_EQ(analysis.stages[1].targetTemperature, 20);
    EXPECT_EQ(analysis.stages[2], TimeAnalysisStage{}); // absent: the defaults

    LogColours colours;
    colours.load(ini);
    // The array type is spelled out so the braces make a std::array to compare with; the outer
    // parentheses keep its commas from splitting the macro's arguments.
    EXPECT_EQ(colours.colours,
              (std::array<uint32_t, 5>{255, 0xFF0000, 0x8000, 0xC8C8FF, 0xFFCCCC}));
    EXPECT_EQ(colours.lowShadeStyle, 2);
    EXPECT_EQ(colours.highShadeStyle, 1);

    const MissionRequest mission = loadMissionSettings(ini);
    EXPECT_EQ(mission.sampleRate, 15);
    EXPECT_TRUE(mission.seconds);
    EXPECT_TRUE(mission.rollover);
    EXPECT_FALSE(mission.highResolution);

    // The mail, insert, database, evidence, company, update and window areas take the file by
    // pointer, unlike the four above that take it by reference.
    const SmtpSettings mail = desk::mailServerSettings(&ini);
    EXPECT_EQ(mail.url, "smtps://mail.example.org:465");
    EXPECT_EQ(mail.user, "lab@example.org");
    EXPECT_EQ(mail.from, "cold@example.org");
    EXPECT_EQ(mail.caFile, "/etc/ssl/lab.pem");
    EXPECT_EQ(mail.timeoutSeconds, 90);

    desk::InsertSettings insert;
    insert.loadAutomation(&ini);
    EXPECT_TRUE(insert.autoDownload && insert.autoExportToMultigraph && insert.autoStart);
    EXPECT_FALSE(insert.autoStopLogging);

    const DatabaseSettings database = DatabaseSettings::load(&ini);
    // nameInUse is a query on the loaded settings rather than a stored member, so this checks what
    // it derives from them.
    EXPECT_EQ(database.nameInUse(), "/data/results.sqlite");
    EXPECT_EQ(database.connectTimeoutSeconds, 25);
    const EvidenceSettings evidence = EvidenceSettings::load(&ini);
    EXPECT_TRUE(evidence.askReason);
    EXPECT_EQ(evidence.timeBasis, "local");

    const CompanySettings company = CompanySettings::load(&ini);
    EXPECT_EQ(company.code, 0);
    EXPECT_EQ(company.name, "Lakeside Cold Store");
    EXPECT_EQ(company.web, "https://lakeside.example");
    EXPECT_EQ(company.productName, "Frostwick");
    EXPECT_EQ(company.contact, ""); // absent: the caller's fallback
    // maker stands for the caller's fallback: a key missing from the file takes maker's value and
    // a key present takes the file's, as contact and name below show.
    CompanySettings maker;
    maker.contact = "www.maker.example";
    EXPECT_EQ(CompanySettings::load(&ini, maker).contact, "www.maker.example");
    EXPECT_EQ(CompanySettings::load(&ini, maker).name, "Lakeside Cold Store");

    const desk::UpdateCheckSettings update = desk::UpdateCheckSettings::load(&ini);
    EXPECT_EQ(update.lastUpdate, 45000);
    EXPECT_EQ(update.appVersion, "1.4.2");
    // Compared with a default-built struct rather than a literal, so the check holds whatever the
    // default URL is.
    EXPECT_EQ(update.updateUrl, desk::UpdateCheckSettings{}.updateUrl); // absent

    const WindowOptions window = WindowOptions::load(&ini);
    EXPECT_EQ(window.port, 2);
    // A query derived from the loaded members, not a stored field.
    EXPECT_TRUE(window.thermochronReader());
    EXPECT_EQ(window.readingMode, 1);
    EXPECT_EQ(window.autoSave, 1);
    EXPECT_FALSE(window.showSettings);
    EXPECT_TRUE(window.disableStart);
    EXPECT_FALSE(window.disableSettingChanges);
    EXPECT_TRUE(window.showSavedMessage); // absent: shown
    EXPECT_TRUE(window.useDatabase);
    EXPECT_EQ(window.language, 2);
    EXPECT_EQ(window.location, "[MyDocuments]Frostwick");

    // Keys outside any area's struct are read by the free helpers with the fallback given last;
    // here an empty text and 0, which differ from the expected values, so a missing key fails.
    EXPECT_EQ(readIniString(settings::summary::OnlineProfile, &ini, ""), "Vaccines");
    EXPECT_EQ(readIniInteger(settings::files::NextDbNumber, &ini, 0), 17);
}

// The areas' structs written to a file and read back from its text: every member survives,
// under the keys the table spells; an empty file gives the defaults each caller had.
TEST(SettingsFile, TheWindowCompanyAndUpdateAreasRoundTrip) {
    // Aggregates filled in member order, so the equality checks below compare what load gives back
    // with every value given here.
    CompanySettings company{
        7, "Lakeside", "Ann", "Cold", "https://l.example", "a@l.example", "Lakeside Logger", 2, 1};
    WindowOptions window{3, 2, 1, 2, false, true, true, true, false, true, 4, "/data/saves"};
    desk::UpdateCheckSettings update{"https://u.example/v.txt", "https://u.example/get", 45123,
                                     "2.0.1"};
    // written lives in memory only; read parses written's text, so the round trip goes through the
    // written form and shares no state with the structs' own file.
    IniFile written;
    company.store(written);
    window.store(written);
    update.store(written);
    IniFile read;
    read.parse(written.text());
    EXPECT_EQ(CompanySettings::load(&read), company);
    EXPECT_EQ(WindowOptions::load(&read), window);
    EXPECT_EQ(desk::UpdateCheckSettings::load(&read), update);
    // Each needle has a newline on both sides so it matches a whole line, and a longer key that
    // merely ends in the same text cannot satisfy it; ChkShowSavedMessage shows a false flag
    // written as 0.
    for (const char* stored : {"\nCOMPANYNAME=Lakeside\n", "\nThePort=3\n", "\nOptAutoSave=2\n",
                               "\nChkShowSavedMessage=0\n", "\nUpdateURL=https://u.example/v.txt\n",
                               "\nLastUpdate=45123\n"})
        EXPECT_NE(written.text().find(stored), std::string::npos) << stored;

    // An empty file gives each area its built-in defaults; the lines below pin some of them so a
    // changed default is noticed.
    IniFile empty;
    EXPECT_EQ(WindowOptions::load(&empty), WindowOptions{});
    EXPECT_EQ(WindowOptions{}.autoSave, 1);
    EXPECT_TRUE(WindowOptions{}.showSettings && WindowOptions{}.showSavedMessage);
    EXPECT_EQ(desk::UpdateCheckSettings::load(&empty).lastUpdate, 32);
    EXPECT_EQ(CompanySettings::load(&empty).productName, "Frostwick");
}

// What the walk writes for a set of controls: the FormControl keys it stores.
std::vector<std::string> keptKeys(std::initializer_list<QWidget*> controls) {
    // Every control writes into the one file, and only the names in its FormControl section are
    // returned.
    IniFile ini; // in memory
    for (QWidget* control : controls)
        app::saveControlState(control, &ini);
    return ini.keys(settings::FormControl);
}

// A control added to a window the walk keeps needs its entry: the table is where stored
// spellings are looked up, and a control renamed would lose the users' setting.
TEST(SettingsFile, EveryControlTheFormStateWalkKeepsIsInTheTable) {
    // The Qt application must exist before any widget is built.
    test::qtApp();
    test::TempDir tmp;
    // Every folder the dialog is given lies in the temp folder, and the message and style
    // callbacks do nothing, so no message box waits for a click.
    app::OptionsEnvironment env;
    env.documentsFolder = QString::fromStdString(tmp.path().string()) + "/";
    env.appDataFolder = env.documentsFolder;
    env.programFolder = env.documentsFolder;
    env.message = [](QMessageBox::Icon, const QString&) {};
    env.applyStyle = [](const QString&) {};
    app::OptionsDialog options(nullptr, env);
    app::MissionSettingsPanel mission;
    app::LogGraphPanel graph;
    // The peer is used only to reach the graph panel's showGrid, show3D and percent controls.
    test::LogGraphPanelPeer peer(graph);

    std::vector<std::string> keys = keptKeys({&options});
    // A floor on the count, so a walk that finds nothing cannot pass the loop below with no keys
    // to check.
    EXPECT_GT(keys.size(), 50u);
    // The mission panel hands over its kept controls itself; each is walked on its own.
    for (QWidget* control : mission.persistedControls())
        for (const std::string& key : keptKeys({control}))
            keys.push_back(key);
    for (const std::string& key : keptKeys({peer.showGrid, peer.show3D, peer.percent}))
        keys.push_back(key);
    // findKey gives null for a spelling the table lacks; the message names the key.
    for (const std::string& key : keys)
        EXPECT_NE(settings::findKey(settings::FormControl, key), nullptr)
            << key << " is kept by the form-state walk but is not in core/settings_keys";
}

} // namespace
