#include "core/ini_file.h"
#include "core/registry_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fw_reg_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "config" / "frostwick" / "registry.ini";
        fw::setRegistryStore(fw::RegistryStore(file, "frostwick"));
    }
    void TearDown() override {
        fw::setRegistryStore({});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    fs::path file;
};

TEST_F(RegistryStoreTest, ReadOfMissingValueStoresTheDefault) {
    EXPECT_EQ(fw::ReadRegString("LastEmail", "nobody@example.org", "Software\\Frostwick"),
              "nobody@example.org");
    EXPECT_EQ(fw::ReadRegInteger("Count", 7), 7);
    EXPECT_TRUE(fw::ReadRegBool("Flag", true));

    fw::IniFile stored(file);
    EXPECT_EQ(stored.value("HKEY_LOCAL_MACHINE\\Software\\Frostwick", "LastEmail"),
              "nobody@example.org");
    const std::string appPaths =
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\frostwick";
    EXPECT_EQ(stored.value(appPaths, "Count"), "7");
    EXPECT_EQ(stored.value(appPaths, "Flag"), "1");

    // Once stored, another default does not replace it.
    EXPECT_EQ(fw::ReadRegInteger("Count", 1), 7);
    EXPECT_EQ(fw::ReadRegString("lastemail", "", "software\\frostwick"), "nobody@example.org");
}

TEST_F(RegistryStoreTest, WritesAreSeenByLaterReadsAndRootsAreSeparate) {
    fw::WriteRegString("Name", "machine", "Software\\Frostwick");
    fw::WriteRegString("Name", "user", "Software\\Frostwick", fw::RegRoot::CurrentUser);
    fw::WriteRegInteger("Number", -5, "Software\\Frostwick");
    fw::WriteRegBool("On", false, "Software\\Frostwick");
    EXPECT_EQ(fw::ReadRegString("Name", "", "Software\\Frostwick"), "machine");
    EXPECT_EQ(fw::ReadRegString("Name", "", "Software\\Frostwick", fw::RegRoot::CurrentUser),
              "user");
    EXPECT_EQ(fw::ReadRegInteger("Number", 0, "Software\\Frostwick"), -5);
    EXPECT_FALSE(fw::ReadRegBool("On", true, "Software\\Frostwick"));

    // A value that is not a number reads as the default and is left alone.
    fw::WriteRegString("Number", "garbage", "Software\\Frostwick");
    EXPECT_EQ(fw::ReadRegInteger("Number", 3, "Software\\Frostwick"), 3);
    EXPECT_EQ(fw::ReadRegString("Number", "", "Software\\Frostwick"), "garbage");
}

TEST_F(RegistryStoreTest, KeyThatCannotBeOpenedGivesDefaultsAndWritesNothing) {
    fs::create_directories(dir);
    std::ofstream(dir / "blocker") << "x";
    fw::setRegistryStore(fw::RegistryStore(dir / "blocker" / "registry.ini", "frostwick"));
    EXPECT_EQ(fw::ReadRegString("A", "default"), "default");
    EXPECT_EQ(fw::ReadRegInteger("B", 4), 4);
    EXPECT_FALSE(fw::registryStore().writeString("A", "value"));
    EXPECT_EQ(fw::ReadRegString("A", "default"), "default");

    fw::setRegistryStore({});
    EXPECT_EQ(fw::ReadRegString("A", "unset store"), "unset store");
}

} // namespace
