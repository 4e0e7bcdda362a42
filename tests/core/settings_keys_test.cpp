#include "core/ini_file.h"
#include "core/settings_areas.h"
#include "core/settings_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

using fw::IniFile;
using fw::SettingKey;
namespace settings = fw::settings;

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string named(const SettingKey& key) {
    return std::string(key.section) + "/" + std::string(key.name);
}

// Every entry is written and read back through a file's text, under exactly the spelling a
// user's file has, and no other entry's value leaks into it.
TEST(SettingsKeys, EveryEntryRoundTripsThroughTheFileUnderItsStoredSpelling) {
    IniFile written;
    int n = 0;
    for (const SettingKey& key : settings::allKeys())
        ASSERT_TRUE(written.setValue(key.section, key.name, std::string("v") + std::to_string(n++)))
            << named(key);
    const std::string text = written.text();

    IniFile read;
    read.parse(text);
    n = 0;
    for (const SettingKey& key : settings::allKeys()) {
        EXPECT_EQ(read.value(key.section, key.name), std::string("v") + std::to_string(n++))
            << named(key);
        EXPECT_NE(text.find(std::string("[") + std::string(key.section) + "]"), std::string::npos);
        EXPECT_NE(text.find(std::string("\n") + std::string(key.name) + "=v"), std::string::npos)
            << named(key);
        EXPECT_EQ(settings::findKey(folded(key.section), folded(key.name)), &key) << named(key);
    }
}

// Sections and keys compare case-blind in a settings file, so two entries that differ only in
// case would be one setting under two names.
TEST(SettingsKeys, NoTwoEntriesNameTheSameSetting) {
    std::set<std::string> seen;
    for (const SettingKey& key : settings::allKeys()) {
        EXPECT_FALSE(key.section.empty());
        EXPECT_FALSE(key.name.empty());
        EXPECT_TRUE(seen.insert(folded(named(key))).second) << "twice: " << named(key);
    }
    EXPECT_EQ(settings::findKey("Global", "NoSuchSetting"), nullptr);
}

TEST(SettingsKeys, NumberedKeysAndProfileSections) {
    EXPECT_EQ(settings::numbered(settings::analysis::UseStage, 2), "UseStage2");
    EXPECT_EQ(settings::numbered(settings::analysis::TargetTemperatureFail, 4),
              "TargetTemperatureFail4");
    EXPECT_EQ(settings::profileSection("Vaccines"), "Profile Vaccines");
    EXPECT_EQ(settings::numbered(settings::analysis::UseControl, 4), "TA_Use4");
    EXPECT_EQ(settings::rangeKey(settings::mission::LimitsControl.name, settings::RangeModel),
              "TCLimits_Model");
    // The keys made from the stems are stored keys of the table too.
    for (const char* made : {"TA_Use4", "TA_Stop1", "TCLimits_Left", "TCLimits_Model"})
        EXPECT_NE(settings::findKey(settings::FormControl, made), nullptr) << made;
    EXPECT_NE(settings::findKey(settings::AnalysisSection, "UseStage3"), nullptr);
}

// The typed areas of this library, from a settings file as an older version left it (keys in
// another case, the connect time-out in hexadecimal) and from one without them.
TEST(SettingsAreas, DatabaseAndEvidenceLoadWhatOlderFilesHold) {
    IniFile old;
    old.parse("[formcontrol]\r\nUSEDATABASE=1\r\nDatabaseName=postgresql://db.example/cold\r\n"
              "DatabaseConnectTimeout=$1E\r\n[Evidence]\r\naskreason=1\r\nTimeBasis=utc\r\n");
    const auto database = fw::DatabaseSettings::load(&old);
    EXPECT_TRUE(database.use);
    EXPECT_EQ(database.nameInUse(), "postgresql://db.example/cold");
    EXPECT_EQ(database.connectTimeoutSeconds, 30);
    const auto evidence = fw::EvidenceSettings::load(&old);
    EXPECT_TRUE(evidence.askReason);
    EXPECT_EQ(evidence.timeBasis, "utc");

    IniFile empty;
    empty.parse("[FormControl]\nDatabaseName=/tmp/off.sqlite\nDatabaseConnectTimeout=soon\n");
    const auto off = fw::DatabaseSettings::load(&empty);
    EXPECT_FALSE(off.use);
    EXPECT_EQ(off.nameInUse(), "");
    EXPECT_FALSE(off.connectTimeoutSeconds.has_value());
    EXPECT_FALSE(fw::EvidenceSettings::load(&empty).askReason);
    EXPECT_EQ(fw::EvidenceSettings::load(&empty).timeBasis, "logger");

    IniFile stored;
    database.store(stored);
    evidence.store(stored);
    EXPECT_EQ(stored.text(),
              "[FormControl]\nUseDatabase=1\nDatabaseName=postgresql://db.example/cold\n"
              "DatabaseConnectTimeout=30\n\n[Evidence]\nAskReason=1\nTimeBasis=utc\n");
}

} // namespace
