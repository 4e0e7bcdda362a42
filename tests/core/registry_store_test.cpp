#include "core/ini_file.h"
#include "core/registry_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
        dir_ = pattern;
        file_ = dir_ / "config" / "frostwick" / "registry.ini";
        fw::setRegistryStore(fw::RegistryStore(file_, "frostwick"));
    }
    void TearDown() override {
        fw::setRegistryStore({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    fs::path file_;
};

TEST_F(RegistryStoreTest, ReadOfMissingValueStoresTheDefault) {
    EXPECT_EQ(fw::readRegString("LastEmail", "nobody@example.org", "Software\\Frostwick"),
              "nobody@example.org");
    EXPECT_EQ(fw::readRegInteger("Count", 7), 7);
    EXPECT_TRUE(fw::readRegBool("Flag", true));

    fw::IniFile stored(file_);
    EXPECT_EQ(stored.value("HKEY_LOCAL_MACHINE\\Software\\Frostwick", "LastEmail"),
              "nobody@example.org");
    EXPECT_EQ(stored.value("frostwick", "Count"), "7");
    EXPECT_EQ(stored.value("frostwick", "Flag"), "1");

    // Once stored, another default does not replace it.
    EXPECT_EQ(fw::readRegInteger("Count", 1), 7);
    EXPECT_EQ(fw::readRegString("lastemail", "", "software\\frostwick"), "nobody@example.org");
}

// A store written when the program's key was named by its full key path: its values move to
// the plain section once, without replacing a value already there, and nothing else changes.
TEST_F(RegistryStoreTest, ValuesUnderTheOldKeyPathMoveToThePlainSectionOnce) {
    const std::string legacy =
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\frostwick";
    fs::create_directories(file_.parent_path());
    std::ofstream(file_) << "[" << legacy << "]\nReceiverEmail=lab@example.org\nCount=3\n"
                         << "[frostwick]\nCount=9\n"
                         << "[HKEY_LOCAL_MACHINE\\Software\\Frostwick]\nOther=1\n";
    EXPECT_EQ(fw::readRegString("ReceiverEmail", ""), "lab@example.org");
    EXPECT_EQ(fw::readRegInteger("Count", 0), 9);

    fw::IniFile stored(file_);
    EXPECT_FALSE(stored.hasSection(legacy));
    EXPECT_EQ(stored.value("frostwick", "ReceiverEmail"), "lab@example.org");
    EXPECT_EQ(stored.value("HKEY_LOCAL_MACHINE\\Software\\Frostwick", "Other"), "1");
    // Later writes go to the plain section.
    fw::writeRegString("ReceiverEmail", "new@example.org");
    EXPECT_EQ(fw::IniFile(file_).value("frostwick", "ReceiverEmail"), "new@example.org");
}

TEST_F(RegistryStoreTest, WritesAreSeenByLaterReadsAndRootsAreSeparate) {
    fw::writeRegString("Name", "machine", "Software\\Frostwick");
    fw::writeRegString("Name", "user", "Software\\Frostwick", fw::RegRoot::CurrentUser);
    fw::writeRegInteger("Number", -5, "Software\\Frostwick");
    fw::writeRegBool("On", false, "Software\\Frostwick");
    EXPECT_EQ(fw::readRegString("Name", "", "Software\\Frostwick"), "machine");
    EXPECT_EQ(fw::readRegString("Name", "", "Software\\Frostwick", fw::RegRoot::CurrentUser),
              "user");
    EXPECT_EQ(fw::readRegInteger("Number", 0, "Software\\Frostwick"), -5);
    EXPECT_FALSE(fw::readRegBool("On", true, "Software\\Frostwick"));

    // A value that is not a number reads as the default and is left alone.
    fw::writeRegString("Number", "garbage", "Software\\Frostwick");
    EXPECT_EQ(fw::readRegInteger("Number", 3, "Software\\Frostwick"), 3);
    EXPECT_EQ(fw::readRegString("Number", "", "Software\\Frostwick"), "garbage");
}

TEST_F(RegistryStoreTest, KeyThatCannotBeOpenedGivesDefaultsAndWritesNothing) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "blocker") << "x";
    fw::setRegistryStore(fw::RegistryStore(dir_ / "blocker" / "registry.ini", "frostwick"));
    EXPECT_EQ(fw::readRegString("A", "default"), "default");
    EXPECT_EQ(fw::readRegInteger("B", 4), 4);
    EXPECT_FALSE(fw::registryStore().writeString("A", "value"));
    EXPECT_EQ(fw::readRegString("A", "default"), "default");

    fw::setRegistryStore({});
    EXPECT_EQ(fw::readRegString("A", "unset store"), "unset store");
}

// The per-machine file holds the site password's hash: only its owner may read it, whether the
// program made it, rewrote it, or found it left readable by an older version.
TEST_F(RegistryStoreTest, FileIsReadableByItsOwnerOnly) {
    auto mode = [this] {
        struct stat st {};
        EXPECT_EQ(::stat(file_.c_str(), &st), 0);
        return st.st_mode & 0777;
    };
    EXPECT_TRUE(fw::registryStore().makePrivate()); // no file yet
    EXPECT_EQ(fw::readRegInteger("Count", 7), 7);   // made by a read that stores the default
    EXPECT_EQ(mode(), 0600u);

    ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
    fw::writeRegString("LockDown", "x");
    EXPECT_EQ(mode(), 0600u);

    ASSERT_EQ(::chmod(file_.c_str(), 0664), 0);
    EXPECT_TRUE(fw::registryStore().makePrivate());
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(fw::readRegString("LockDown", ""), "x");
}

} // namespace
