#include "core/data_folders.h"

#include "core/ini_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(MyDocuments, ReplacedWithOneSeparator) {
    struct Case {
        const char* location;
        const char* documents;
        const char* out;
    };
    const Case cases[] = {
        {"[MyDocuments]Frostwick", "/home/u/Documents", "/home/u/Documents/Frostwick"},
        {"[MyDocuments]\\Frostwick", "/home/u/Documents/", "/home/u/Documents/Frostwick"},
        {"[mydocuments]/Frostwick/", "/home/u/Documents", "/home/u/Documents/Frostwick/"},
        {"[MyDocuments]", "/home/u/Documents", "/home/u/Documents/"},
        {"/srv/results", "/home/u/Documents", "/srv/results"},
        {"[MyDocuments", "/d", "[MyDocuments"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::expandMyDocuments(c.location, c.documents), c.out) << c.location;
}

TEST(MyDocuments, DataFolderFromTheSettings) {
    fw::IniFile ini;
    EXPECT_EQ(fw::resolveDataFolder(&ini, "/home/u/Documents"), "/home/u/Documents");
    ini.setValue("FormControl", "Location", "[MyDocuments]Frostwick");
    EXPECT_EQ(fw::resolveDataFolder(&ini, "/home/u/Documents"), "/home/u/Documents/Frostwick");
}

TEST(CreateFullDirectory, MakesEveryMissingFolder) {
    fw::test::TempDir dir;
    EXPECT_TRUE(fw::createFullDirectory(dir.path() / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
    // Existing folders and a trailing separator are fine.
    EXPECT_TRUE(fw::createFullDirectory(dir.path().string() + "/a/b/d/"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "d"));
    EXPECT_TRUE(fw::createFullDirectory(dir.path()));
}

TEST(CreateFullDirectory, FailsAtAFileInTheWay) {
    fw::test::TempDir dir;
    fw::test::writeFileText(dir.file("plain"), "x");
    EXPECT_FALSE(fw::createFullDirectory(dir.path() / "plain"));
    EXPECT_FALSE(fw::createFullDirectory(dir.path() / "plain" / "sub"));
    EXPECT_FALSE(fw::createFullDirectory(""));
    EXPECT_FALSE(fs::exists(dir.path() / "plain" / "sub"));
}

TEST(TestFileLocation, WritableFolderLeavesNothingBehind) {
    fw::test::TempDir dir;
    EXPECT_TRUE(fw::testFileLocation(dir.path()));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(TestFileLocation, NeverTouchesAnExistingTestFile) {
    fw::test::TempDir dir;
    fw::test::writeFileText(dir.file("test.txt"), "the user's own notes");
    EXPECT_TRUE(fw::testFileLocation(dir.path()));
    EXPECT_EQ(fw::test::readFileText(dir.file("test.txt")), "the user's own notes");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"test.txt"});
}

TEST(TestFileLocation, RejectsWhatIsNoWritableFolder) {
    fw::test::TempDir dir;
    fw::test::writeFileText(dir.file("plain"), "x");
    EXPECT_FALSE(fw::testFileLocation(dir.path() / "missing"));
    EXPECT_FALSE(fw::testFileLocation(dir.path() / "plain"));
    EXPECT_FALSE(fw::testFileLocation(""));
    // No file can be made here, not even by the administrator.
    if (fs::is_directory("/proc/self")) {
        EXPECT_FALSE(fw::testFileLocation("/proc/self"));
    }
}

} // namespace
