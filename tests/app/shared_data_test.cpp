// The language files are found beside a built program and in share/frostwick/lang of an
// installed one.
#include "app/shared_data.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Converts through the path's narrow string.
QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

TEST(SharedData, LanguageFilesBesideTheBuildOrInTheInstalledShareFolder) {
    struct Case {
        const char* name;
        std::vector<const char*> withLanguageFiles; // folders below the prefix
        const char* expected;                       // below the prefix
    } const cases[] = {
        {"build", {"bin"}, "bin"},
        {"installed", {"share/frostwick/lang"}, "share/frostwick/lang"},
        {"both: the program's own first", {"bin", "share/frostwick/lang"}, "bin"},
        {"neither", {}, "bin"},
    };
    // Each case gets a fresh prefix with bin always made, since bin is the program folder passed
    // in; a folder counts as holding language files once English.ini is in it, and with none bin
    // is still the answer.
    for (const Case& c : cases) {
        fw::test::TempDir prefix;
        std::filesystem::create_directories(prefix.file("bin"));
        for (const char* folder : c.withLanguageFiles) {
            std::filesystem::create_directories(prefix.path() / folder);
            fw::test::writeFileText(prefix.path() / folder / "English.ini", "[Misc]\n");
        }
        EXPECT_EQ(fw::app::shippedLanguageFolder(q(prefix.file("bin"))),
                  q(prefix.path() / c.expected))
            << c.name;
    }
    // The data folder is share/frostwick under the program folder's parent; a trailing slash on
    // the program folder gives the same result.
    EXPECT_EQ(fw::app::installedDataFolder("/usr/bin"), "/usr/share/frostwick");
    EXPECT_EQ(fw::app::installedDataFolder("/home/me/.local/bin/"),
              "/home/me/.local/share/frostwick");
}

} // namespace
