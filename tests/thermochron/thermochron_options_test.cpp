/*
 * Tests that ThermochronOptions reads FormControl and Global keys from an IniFile, clamping
 * out-of-range choices and keeping defaults for unreadable or absent values, and that store then
 * load gives the same values back. A second test points the XDG folders at a temporary directory
 * and checks which settings file userSettingsPath picks.
 */
#include "core/ini_file.h"
#include "support/temp_dir.h"
#include "thermochron/thermochron_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fw {
namespace {

TEST(ThermochronOptions, LoadsFormControlKeysWithDefaultsAndRanges) {
    IniFile ini;
    ini.parse("[FormControl]\n"
              "OptTempFormat=7\n"  // above the list: the last choice
              "OptTimeFormat=-3\n" // below: the first
              "OptShowUnits=1\n"
              "OptDisplayText=K\n"
              "OptHistogramFormat=abc\n" // unreadable: keeps the default
              "ChkCalibrate=True\n"
              "ChkAltLines=0\n"
              "ShowHistogram=1\n"
              "[Global]\n"
              "MemoryStructure=S:10:1:Site\n");
    ThermochronOptions o;
    o.load(ini);
    EXPECT_EQ(o.tempFormat, TempFormat::Raw);
    EXPECT_EQ(o.timeFormat, TimeFormat::Absolute);
    EXPECT_EQ(o.showUnits, 1);
    EXPECT_EQ(o.unitText, "K");
    EXPECT_EQ(o.histogramFormat, HistogramFormat::Count);
    EXPECT_TRUE(o.calibrate);
    // No key for this, or for the ones checked below it, is in the input, so these expect the
    // defaults.
    EXPECT_FALSE(o.offsetAllowed);
    EXPECT_FALSE(o.altLines);
    EXPECT_TRUE(o.showHistogram);
    EXPECT_FALSE(o.showAlarms);
    EXPECT_EQ(o.absoluteTimeFormat, "dd/mm/yyyy hh:mm:ss");
    EXPECT_EQ(o.logFixedText, "");
    EXPECT_EQ(o.memoryStructure, "S:10:1:Site");

    // Round trip: values written by store must load back unchanged.
    IniFile out;
    o.store(out);
    ThermochronOptions back;
    back.load(out);
    EXPECT_EQ(back.tempFormat, o.tempFormat);
    EXPECT_EQ(back.unitText, o.unitText);
    EXPECT_EQ(back.altLines, o.altLines);
    EXPECT_EQ(back.memoryStructure, o.memoryStructure);
}

// The settings file is in the configuration folder; while it is not there, the one still in
// the data folder (where it was kept before) is read.
TEST(ThermochronOptions, SettingsFileIsInTheConfigurationFolderOrStillInTheDataFolder) {
    test::TempDir dir;
    // Overwrite flag 1 replaces any value already in the environment.
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    const auto config = dir.file("config") / "frostwick" / "frostwick.ini";
    const auto data = dir.file("data") / "frostwick" / "frostwick.ini";
    struct Case {
        bool inConfig, inData;
        std::filesystem::path expected;
    };
    // Only the data-folder-only case expects the data path; the config path wins whenever it
    // exists, and is also expected when neither exists.
    for (const Case& c : {Case{false, false, config}, Case{false, true, data},
                          Case{true, true, config}, Case{true, false, config}}) {
        // Both folders are cleared so each case starts with neither file present.
        std::filesystem::remove_all(dir.file("config"));
        std::filesystem::remove_all(dir.file("data"));
        for (const auto& [there, file] : {std::pair{c.inConfig, config}, {c.inData, data}}) {
            if (!there) continue;
            std::filesystem::create_directories(file.parent_path());
            test::writeFileText(file, "[Global]\n");
        }
        // The streamed flags identify the failing case.
        EXPECT_EQ(userSettingsPath(), c.expected) << c.inConfig << c.inData;
    }
    EXPECT_EQ(userDataFolder(), dir.file("data") / "frostwick");
    // Unset so later tests do not see the temporary folders.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace fw
