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
#include "log_graph_panel_peer.h"
#include "qt_test_app.h"
#include "reader/mission_request.h"
#include "support/temp_dir.h"
#include "thermochron/thermochron_options.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace fw;

const std::filesystem::path kOlderFile =
    std::filesystem::path(FW_TEST_DATA_DIR) / "settings" / "older_version.ini";

TEST(SettingsFile, AFileFromAnEarlierVersionLoadsIntoEveryArea) {
    const IniFile ini(kOlderFile);
    ASSERT_TRUE(ini.hasSection("FormControl")) << kOlderFile;

    ThermochronOptions display;
    display.load(ini);
    EXPECT_EQ(display.tempFormat, TempFormat::Fahrenheit);
    EXPECT_EQ(display.showUnits, 1);
    EXPECT_EQ(display.unitText, "F");
    EXPECT_EQ(display.timeFormat, TimeFormat::Offset);
    EXPECT_EQ(display.absoluteTimeFormat, "yyyy-mm-dd hh:mm");
    EXPECT_EQ(display.histogramFormat, HistogramFormat::Percentage);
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
    const TimeAnalysisStage first{true, 72, 600, 120, 90, 60};
    EXPECT_EQ(analysis.stages[0], first);
    EXPECT_TRUE(analysis.stages[1].use);
    EXPECT_EQ(analysis.stages[1].targetTemperature, 20);
    EXPECT_EQ(analysis.stages[2], TimeAnalysisStage{}); // absent: the defaults

    LogColours colours;
    colours.load(ini);
    EXPECT_EQ(colours.colours,
              (std::array<uint32_t, 5>{255, 0xFF0000, 0x8000, 0xC8C8FF, 0xFFCCCC}));
    EXPECT_EQ(colours.lowShadeStyle, 2);
    EXPECT_EQ(colours.highShadeStyle, 1);

    const MissionRequest mission = loadMissionSettings(ini);
    EXPECT_EQ(mission.sampleRate, 15);
    EXPECT_TRUE(mission.seconds);
    EXPECT_TRUE(mission.rollover);
    EXPECT_FALSE(mission.highResolution);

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
    EXPECT_EQ(database.nameInUse(), "/data/results.sqlite");
    EXPECT_EQ(database.connectTimeoutSeconds, 25);
    const EvidenceSettings evidence = EvidenceSettings::load(&ini);
    EXPECT_TRUE(evidence.askReason);
    EXPECT_EQ(evidence.timeBasis, "local");

    EXPECT_EQ(readIniInteger(settings::reader::Port, &ini, 0), 2);
    EXPECT_EQ(readIniString(settings::files::Location, &ini, ""), "[MyDocuments]Frostwick");
    EXPECT_EQ(readIniString(settings::summary::OnlineProfile, &ini, ""), "Vaccines");
    EXPECT_EQ(readIniInteger(settings::files::NextDbNumber, &ini, 0), 17);
}

// What the walk writes for a set of controls: the FormControl keys it stores.
std::vector<std::string> keptKeys(std::initializer_list<QWidget*> controls) {
    IniFile ini; // in memory
    for (QWidget* control : controls)
        app::saveControlState(control, &ini);
    return ini.keys(settings::FormControl);
}

// A control added to a window the walk keeps needs its entry: the table is where stored
// spellings are looked up, and a control renamed would lose the users' setting.
TEST(SettingsFile, EveryControlTheFormStateWalkKeepsIsInTheTable) {
    test::qtApp();
    test::TempDir tmp;
    app::OptionsEnvironment env;
    env.documentsFolder = QString::fromStdString(tmp.path().string()) + "/";
    env.appDataFolder = env.documentsFolder;
    env.programFolder = env.documentsFolder;
    env.message = [](QMessageBox::Icon, const QString&) {};
    env.applyStyle = [](const QString&) {};
    app::OptionsDialog options(nullptr, env);
    app::MissionSettingsPanel mission;
    app::LogGraphPanel graph;
    test::LogGraphPanelPeer peer(graph);

    std::vector<std::string> keys = keptKeys({&options});
    EXPECT_GT(keys.size(), 50u);
    for (QWidget* control : mission.persistedControls())
        for (const std::string& key : keptKeys({control}))
            keys.push_back(key);
    for (const std::string& key : keptKeys({peer.showGrid, peer.show3D, peer.percent}))
        keys.push_back(key);
    for (const std::string& key : keys)
        EXPECT_NE(settings::findKey(settings::FormControl, key), nullptr)
            << key << " is kept by the form-state walk but is not in core/settings_keys";
}

} // namespace
