#include "core/file_naming.h"

#include "core/date_time.h"
#include "core/ini_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- Sequence number -----------------------------------------------------------------------

TEST(NextSequenceNumber, CountsFromOneAndLeavesTheNextStored) {
    fw::test::TempDir dir;
    fw::IniFile ini(dir.file("user.ini"));
    EXPECT_EQ(fw::nextSequenceNumber(&ini), "0001");
    EXPECT_EQ(fw::nextSequenceNumber(&ini), "0002");
    EXPECT_EQ(fw::nextSequenceNumber(&ini), "0003");
    // Kept in the settings file on disk, not only in memory.
    fw::IniFile reread(dir.file("user.ini"));
    EXPECT_EQ(reread.value("Global", "NextDBNumber"), "4");
}

TEST(NextSequenceNumber, FourDigitsOfTheStoredNumber) {
    struct Case {
        const char* stored;
        const char* text;
        const char* next;
    };
    const Case cases[] = {
        {"7", "0007", "8"},
        {"99", "0099", "100"},
        {"999", "0999", "1000"},
        {"10000", "0000", "10001"},
        {"12345", "2345", "12346"},
        {"-5", "-5", "-4"},
        {"not a number", "0001", "2"},
        // The top of the range goes on with the same digits instead of overflowing.
        {"2147483647", "3647", "3648"},
    };
    for (const Case& c : cases) {
        fw::IniFile ini;
        ini.setValue("Global", "NextDBNumber", c.stored);
        EXPECT_EQ(fw::nextSequenceNumber(&ini), c.text) << c.stored;
        EXPECT_EQ(ini.value("Global", "NextDBNumber"), c.next) << c.stored;
    }
}

TEST(NextSequenceNumber, SourceForCallbacks) {
    fw::IniFile ini;
    ini.setValue("Global", "NextDBNumber", "41");
    const auto next = fw::sequenceNumberSource(&ini);
    EXPECT_EQ(next(), "0041");
    EXPECT_EQ(next(), "0042");
}

// --- Cleaning ------------------------------------------------------------------------------

TEST(CleanUpFileName, ReplacesAndDropsCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"x/y z", "x_y_z"},
        {"/\\?*$|:;\"<> %#&", "_______________"},
        {"Fridge 3", "Fridge_3"},
        {std::string("\x01\x02\t\r\n", 5), "Unknown"},
        {"", "Unknown"},
        // Characters 28-31 and 127 are control characters too.
        {std::string("a\x1c\x1f\x7f"
                     "b",
                     5),
         "ab"},
        // Accented letters whose code ends in a byte above 126 go; others stay whole.
        {"K\xc3\xbchlraum", "Khlraum"}, // u-umlaut U+00FC
        {"\xc5\x81"
         "odz",
         "\xc5\x81"
         "odz"}, // L-stroke U+0141 (low byte 0x41)
        {"a\xff\xfe"
         "b\xc3",
         "ab"}, // invalid UTF-8
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xae"
         "c",
         "abc"}, // line separator, right-to-left override
        {"a.b", "a.b"},
        // A spreadsheet would take a leading = + - @ for a formula.
        {"=1+2", "_1+2"},
        {"+A1", "_A1"},
        {"-5 C", "_5_C"},
        {"@SUM(A2:A3)", "_SUM(A2_A3)"},
        {"\x01=x", "_x"},
        {"a=b-c", "a=b-c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::cleanUpFileName(c.in), c.out) << c.in;
}

TEST(CleanUpFileName, HostileDescriptionsStayOneNameInTheFolder) {
    const std::vector<std::string> hostile = {
        "..",
        ".",
        "...",
        "../../etc/passwd",
        "..\\..\\boot.ini",
        "/etc/passwd",
        "C:\\Windows",
        "a/../../b",
        "\xc0\xaf..", // overlong "/"
        std::string(".\0.", 3),
        "\xef\xbc\x8f..", // full-width solidus
    };
    for (const std::string& h : hostile) {
        const std::string name = fw::cleanUpFileName(h);
        EXPECT_EQ(name.find('/'), std::string::npos) << h;
        EXPECT_EQ(name.find('\\'), std::string::npos) << h;
        EXPECT_NE(name.find_first_not_of('.'), std::string::npos) << h;
        const fs::path folder = "/data/results";
        EXPECT_EQ((folder / name).parent_path(), folder) << h;
        EXPECT_EQ((folder / name).filename(), name) << h;
    }
    EXPECT_EQ(fw::cleanUpFileName(".."), "Unknown");
}

TEST(CleanUpFileName, LongTextIsCutOnWholeCharacters) {
    const std::string longAscii(300, 'a');
    EXPECT_EQ(fw::cleanUpFileName(longAscii), std::string(fw::kMaxCleanNameBytes, 'a'));
    std::string lStrokes;
    for (int i = 0; i < 80; ++i)
        lStrokes += "\xc5\x81";
    const std::string cut = fw::cleanUpFileName("a" + lStrokes);
    EXPECT_EQ(cut.size(), 99u); // "a" and 49 two-byte characters: the 50th would pass 100
}

// --- Patterns ------------------------------------------------------------------------------

TEST(FileNamePatterns, AllTwelveAndTheFallback) {
    // 5 March 2024 14:07
    const double when = *fw::encodeDateTime({2024, 3, 5, 14, 7, 0, 0});
    const std::string t = fw::fileNameDateText(when);
    EXPECT_EQ(t, "05-Mar-24 1407");

    const char* expected[] = {
        "0001 Fridge_3",           // Number + Description
        "0001 Req",                // Number + Request
        "0001",                    // Number only
        "05-Mar-24 1407 Fridge_3", // Date + Description
        "05-Mar-24 1407 Req",      // Date + Request
        "Fridge_3 0001",           // Description + Number
        "Fridge_3",                // Description Only
        "Fridge_3 05-Mar-24 1407", // Description + Date
        "Fridge_3 Req",            // Description + Request
        "Req",                     // Request
        "Req 05-Mar-24 1407",      // Request + Date
        "Req Fridge_3",            // Request + Description
    };
    for (int pattern = -1; pattern <= 12; ++pattern) {
        int numbers = 0, requests = 0;
        const std::string name = fw::buildFileName(
            pattern, "Fridge 3",
            [&] {
                ++numbers;
                return std::string("0001");
            },
            [&] {
                ++requests;
                return std::string("Req");
            },
            t);
        const int index = (pattern < 0 || pattern > 11) ? 0 : pattern;
        EXPECT_EQ(name, expected[index]) << pattern;
        // A pattern without a number must not use one up; one without a request must not ask.
        EXPECT_EQ(numbers, fw::patternUsesNumber(pattern) ? 1 : 0) << pattern;
        EXPECT_EQ(requests, fw::patternUsesRequest(pattern) ? 1 : 0) << pattern;
        EXPECT_EQ(numbers, std::string(expected[index]).find("0001") != std::string::npos);
    }
}

// --- getFileName ---------------------------------------------------------------------------

class GetFileNameTest : public ::testing::Test {
protected:
    GetFileNameTest() {
        options_.folder = dir_.path() / "data";
        options_.confirmBeforeSave = false;
        hooks_.nextNumber = fw::sequenceNumberSource(&ini_);
        hooks_.now = [] { return *fw::encodeDateTime({2024, 3, 5, 14, 7, 0, 0}); };
        hooks_.showError = [this](const std::string& m) { errors_.push_back(m); };
        hooks_.askRequest = [this](const std::string& d) -> std::optional<std::string> {
            asked_.push_back(d);
            return answer_;
        };
        hooks_.askSaveAs = [this](const fs::path& folder, const std::string& name,
                                  const std::string& filterName,
                                  const std::string& filterPattern) -> std::optional<fs::path> {
            dialogs_.push_back({folder, name, filterName + "|" + filterPattern});
            return saveAnswer_;
        };
    }
    struct Dialog {
        fs::path folder;
        std::string name;
        std::string filter;
    };
    fw::test::TempDir dir_;
    fw::IniFile ini_;
    fw::FileNameOptions options_;
    fw::FileNameHooks hooks_;
    std::vector<std::string> errors_;
    std::vector<std::string> asked_;
    std::optional<std::string> answer_ = "Bay 4";
    std::vector<Dialog> dialogs_;
    std::optional<fs::path> saveAnswer_;
};

TEST_F(GetFileNameTest, MakesTheFolderAndNamesTheFile) {
    fw::FileNamer namer(hooks_);
    EXPECT_EQ(namer.getFileName("Fridge 3", false, options_),
              options_.folder / "0001 Fridge_3.sav");
    EXPECT_TRUE(fs::is_directory(options_.folder));
    EXPECT_EQ(namer.getFileName("Fridge 3", false, options_),
              options_.folder / "0002 Fridge_3.sav");
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(asked_.empty());
}

TEST_F(GetFileNameTest, RequestAsksWithTheSlotDefault) {
    options_.fileFormat = 9;
    fw::FileNamer namer(hooks_);
    EXPECT_EQ(namer.getFileName("Fridge", false, options_, "Slot one"),
              options_.folder / "Bay_4.sav");
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], "Slot one");
    // A cancelled input box keeps its default, like the classic input box.
    answer_.reset();
    namer.setHooks(hooks_);
    EXPECT_EQ(namer.getFileName("Fridge", false, options_, "Slot one"),
              options_.folder / "Slot_one.sav");
    // A hostile answer stays a name inside the folder.
    answer_ = "..";
    namer.setHooks(hooks_);
    EXPECT_EQ(namer.getFileName("Fridge", false, options_), options_.folder / "Unknown.sav");
    EXPECT_EQ(ini_.value("Global", "NextDBNumber"), std::nullopt); // no number taken
}

TEST_F(GetFileNameTest, SerialReadersHaveNoExtensionAndTheirOwnDescription) {
    options_.fileFormat = 6;
    options_.loggerType = 1;
    fw::FileNamer namer(hooks_);
    options_.serialProtocol = 3;
    EXPECT_EQ(namer.getFileName("Fridge", false, options_), options_.folder / "Texmate");
    options_.serialProtocol = 4;
    EXPECT_EQ(namer.getFileName("Fridge", false, options_), options_.folder / "Logtag");
    options_.serialProtocol = 0;
    EXPECT_EQ(namer.getFileName("Fridge", false, options_), options_.folder / "Fridge");
    // Without an extension a description of dots would have named the folder above.
    EXPECT_EQ(namer.getFileName("..", false, options_), options_.folder / "Unknown");
}

TEST_F(GetFileNameTest, FolderThatCannotBeMadeGivesNoNameAndTakesNoNumber) {
    fw::test::writeFileText(dir_.file("file"), "x");
    options_.folder = dir_.file("file") / "sub";
    fw::FileNamer namer(hooks_);
    EXPECT_TRUE(namer.getFileName("Fridge", true, options_).empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "Failed to write to file. \r\nEnsure that the file name is valid and is "
                          "not a write protected file. Directory not found");
    EXPECT_TRUE(dialogs_.empty());
    EXPECT_FALSE(ini_.hasKey("Global", "NextDBNumber"));

    options_.folder.clear(); // never a name relative to wherever the program runs
    EXPECT_TRUE(namer.getFileName("Fridge", false, options_).empty());
    EXPECT_EQ(errors_.size(), 2u);
}

TEST_F(GetFileNameTest, SaveDialogProposesTheNameAndRemembersItsFolder) {
    fw::FileNamer namer(hooks_);
    // "Confirm before save" shows the dialog like Save as does.
    options_.confirmBeforeSave = true;
    saveAnswer_ = dir_.path() / "elsewhere" / "mine.sav";
    EXPECT_EQ(namer.getFileName("Fridge", false, options_), *saveAnswer_);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].folder, options_.folder);
    EXPECT_EQ(dialogs_[0].name, "0001 Fridge.sav");
    EXPECT_EQ(dialogs_[0].filter, "Saved files|*.sav");

    // Cancel: no name (and so nothing is written).
    options_.confirmBeforeSave = false;
    saveAnswer_.reset();
    EXPECT_TRUE(namer.getFileName("Fridge", true, options_).empty());
    ASSERT_EQ(dialogs_.size(), 2u);
    EXPECT_EQ(dialogs_[1].folder, dir_.path() / "elsewhere");
}

} // namespace
