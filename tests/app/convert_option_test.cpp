// "frostwick /o FILE": the results file converted to text beside it, with no window and no
// display, exactly as frostwick-cli convert writes it.

#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/conversion.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fw {
namespace {

using test::TempDir;

// Points the user settings at a folder of the test's own for as long as it lives.
struct SettingsFolder {
    TempDir dir;
    SettingsFolder() { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
    ~SettingsFolder() { unsetenv("XDG_CONFIG_HOME"); }
};

TEST(ConvertOption, WritesTheSummaryFileWithoutADisplay) {
    SettingsFolder folder;
    const TempDir& settings = folder.dir;
    TempDir dir;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::filesystem::create_directories(settings.file("frostwick"));
    test::writeFileText(settings.file("frostwick/frostwick.ini"),
                        "[FormControl]\nOptShowUnits=1\nShowHistogram=1\n");

    auto b = test::ResultsFileBuilder::forModel(model::DS1922L);
    b.big().missionCount = 3;
    b.big().sampleRate = 1;
    b.big().missionStartDate = *encodeDateTime(CivilDateTime{2025, 1, 2, 3, 4, 5, 0});
    b.log({160, 164, 168});
    const auto file = b.writeIn(dir, "cold room.sav");

    // The name arrives in two words, as an unquoted name with a blank does.
    const auto r = test::runProcess({FW_APP_PATH, "/o", dir.file("cold").string(), "room.sav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ConversionResult expected = resultsFileToText(file, loadUserOptions());
    ASSERT_TRUE(expected.ok);
    EXPECT_EQ(test::readFileText(dir.file("cold room.csv")), expected.text);
    EXPECT_NE(expected.text.find("02/01/2025 03:05:05,41\xC2\xB0"
                                 "C\r\n"),
              std::string::npos);
    // A DS1922 keeps no histogram: its readings (39, 41, 43 °C) counted into 2 °C bins.
    EXPECT_NE(expected.text.find("Histogram values (counted from the readings, in bins of 2 "
                                 "\xC2\xB0"
                                 "C as a DS1921 keeps them)\r\n38\xC2\xB0"
                                 "C , 1\r\n40\xC2\xB0"
                                 "C , 1\r\n42\xC2\xB0"
                                 "C , 1\r\n"),
              std::string::npos)
        << expected.text;

    const auto bad = test::runProcess({FW_APP_PATH, "/o", dir.file("none.sav").string()});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("Failed to open the file."), std::string::npos) << bad.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"cold room.csv", "cold room.sav"}));
}

} // namespace
} // namespace fw
