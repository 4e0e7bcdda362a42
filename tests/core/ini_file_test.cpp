/*
 * Exercises IniFile end to end: tolerant parsing with case-blind lookup, byte-exact round trips of
 * the text, edits that keep the file's layout and line endings, refusal of names that would add
 * lines, removal, and saving through the typed read and write helpers. The TempFolder fixture
 * gives each disk test its own fresh folder. Its teardown clears the program ini path, so the
 * null-object fallback tested near the end starts from "no file set" in every test.
 */
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in the string's own buffer, so pattern must be a mutable
        // string and then holds the created folder's name.
        std::string pattern = (fs::temp_directory_path() / "fw_ini_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        // The program ini path is process-wide state; without this reset, a later test's nullptr
        // calls would reach a deleted folder.
        fw::setProgramIniPath({});
    }
    // Binary mode, so CRLF endings compare byte for byte with the expected text.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void spit(const fs::path& p, std::string_view text) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the code under test reads it.
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path dir_;
};

// Lines before any section, comment lines, lines without '=', an empty key and a line opening with
// "[" but lacking "]" are all skipped. An unterminated header starts no section, so Empty stays in
// Global. A repeated section name in another case merges into the first one.
TEST(IniFileParse, ReadsTolerantly) {
    fw::IniFile ini;
    ini.parse("orphan=before any section\n"
              "; comment=not a key\n"
              "[Global]\n"
              "  ProductName =  Frostwick Lite  \n"
              "COMPANY=18\n"
              "company=99\n"
              "no equals sign here\n"
              "=empty key\n"
              "[unterminated\n"
              "Empty=\n"
              "[ FormControl ]\n"
              "# hash comment\n"
              "Location=C:\\Data\\a=b\n"
              "[global]\n"
              "Later=from a second Global section\n");
    // Key and value are trimmed on both sides, and section and key compare case-blind.
    EXPECT_EQ(ini.value("GLOBAL", "productname"), "Frostwick Lite");
    EXPECT_EQ(ini.value("Global", "COMPANY"), "18") << "first of duplicate keys wins";
    EXPECT_EQ(ini.value("Global", "Empty"), "");
    EXPECT_EQ(ini.value("Global", "Later"), "from a second Global section");
    // Only the first '=' splits key from value, so "C:\Data\a=b" stays whole.
    EXPECT_EQ(ini.value("FormControl", "Location"), "C:\\Data\\a=b");
    EXPECT_FALSE(ini.hasKey("", "orphan"));
    EXPECT_FALSE(ini.hasKey("Global", "; comment"));
    EXPECT_FALSE(ini.hasKey("Global", "no equals sign here"));
    EXPECT_FALSE(ini.hasKey("FormControl", "# hash comment"));
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Global", "FormControl"}));
    // Keys keep their first-seen spelling and order across both Global blocks, and the duplicate
    // "company" is listed once.
    EXPECT_EQ(ini.keys("global"),
              (std::vector<std::string>{"ProductName", "COMPANY", "Empty", "Later"}));
}

TEST(IniFileParse, RoundTripKeepsEverythingAsWritten) {
    // text() must give back the input exactly, including CRLF, blank lines, unparsed lines, a
    // byte-order mark, non-ASCII bytes and a 1 MiB value.
    for (const std::string& text :
         {std::string("; settings\r\n[Global]\r\nA=1\r\n\r\n[Other]\r\nweird line\r\nB = 2\r\n"),
          std::string("\xEF\xBB\xBF[Misc]\nText=Échec de lecture\n"),
          std::string("x\n[S]\nK=" + std::string(1 << 20, 'v') + "\n")}) {
        fw::IniFile ini;
        ini.parse(text);
        EXPECT_EQ(ini.text(), text);
    }
    // Mixed and stray line endings: each line keeps its own, and a second pass changes nothing.
    fw::IniFile mixed;
    mixed.parse("[S]\r\nA=1\r\r\nB=2\nC=3\r");
    EXPECT_EQ(mixed.value("S", "A"), "1");
    EXPECT_EQ(mixed.value("S", "C"), "3");
    const std::string once = mixed.text();
    // The stray "\r" before "\r\n" belongs to the line ending, not to A's value. The final "C=3\r"
    // gains a "\n".
    EXPECT_EQ(once, "[S]\r\nA=1\r\r\nB=2\nC=3\r\n");
    mixed.parse(once);
    EXPECT_EQ(mixed.text(), once);
}

TEST(IniFileEdit, KeepsLayoutAndLineEndings) {
    fw::IniFile ini;
    ini.parse("[Global]\r\nA=1\r\n\r\n; about Other\r\n[Other]\r\nB=2\r\n");
    // The changed key keeps its stored spelling "A". New keys go after the section's last key,
    // before the blank line and the comment above [Other], and use the file's CRLF. A new section
    // follows a blank line.
    EXPECT_TRUE(ini.setValue("global", "a", "changed"));
    EXPECT_TRUE(ini.setValue("Global", "New", "3"));
    EXPECT_TRUE(ini.setValue("Third", "C", "4"));
    EXPECT_EQ(ini.text(), "[Global]\r\nA=changed\r\nNew=3\r\n\r\n; about Other\r\n[Other]\r\n"
                          "B=2\r\n\r\n[Third]\r\nC=4\r\n");

    fw::IniFile empty;
    EXPECT_TRUE(empty.setValue("Global", "Key", "v"));
    // An object with no parsed text writes "\n" endings and no leading blank line.
    EXPECT_EQ(empty.text(), "[Global]\nKey=v\n");
}

TEST(IniFileEdit, NamesAndValuesCannotAddLines) {
    fw::IniFile ini;
    EXPECT_FALSE(ini.setValue("Global", "", "v"));
    EXPECT_FALSE(ini.setValue("Global", "a=b", "v"));
    EXPECT_FALSE(ini.setValue("Global", "[Global", "v"));
    EXPECT_FALSE(ini.setValue("Glo]bal", "k", "v"));
    EXPECT_FALSE(ini.setValue("Global", "two\nlines", "v"));
    // Line breaks inside a value become single spaces. "first\r\n[Global]\n..." becomes "first
    // [Global] ...", so the value cannot start a section.
    EXPECT_TRUE(ini.setValue("Misc", "Desc", "first\r\n[Global]\nProductName=Evil"));
    EXPECT_EQ(ini.value("Misc", "Desc"), "first [Global] ProductName=Evil");
    // The refused calls above created no Global section.
    EXPECT_FALSE(ini.hasSection("Global"));

    fw::IniFile reread;
    reread.parse(ini.text());
    EXPECT_EQ(reread.value("Misc", "Desc"), "first [Global] ProductName=Evil");
    EXPECT_FALSE(reread.hasKey("Global", "ProductName"));
}

TEST(IniFileEdit, RemoveKeyAndSection) {
    fw::IniFile ini;
    ini.parse("[A]\nk=1\nK=2\nj=3\n[B]\nx=1\n[a]\nk=4\n");
    // All three entries matching "k" go, across both the [A] and [a] blocks. Otherwise the merged
    // lookup would still find one.
    EXPECT_TRUE(ini.removeKey("a", "K"));
    EXPECT_FALSE(ini.hasKey("A", "k"));
    EXPECT_EQ(ini.value("A", "j"), "3");
    // Both spellings of the section are removed together with their lines.
    EXPECT_TRUE(ini.removeSection("A"));
    EXPECT_EQ(ini.text(), "[B]\nx=1\n");
    EXPECT_FALSE(ini.removeSection("A"));
}

TEST_F(TempFolder, SaveRewritesWholeFileAtomically) {
    const fs::path file = dir_ / "frostwick.ini";
    spit(file, "[Global]\r\nProductName=Frostwick\r\n");
    // The constructor reads the file once. Later reads use only the in-memory copy.
    fw::IniFile ini(file);
    ASSERT_TRUE(ini.loaded());
    spit(file, "[Global]\r\nProductName=changed behind our back\r\n");
    EXPECT_EQ(ini.value("Global", "ProductName"), "Frostwick") << "reads never touch the disk";

    // The write saves the whole file. It keeps the CRLF endings and appends the new key.
    EXPECT_TRUE(fw::writeIniInteger("Global", "COMPANY", &ini, 18));
    EXPECT_EQ(slurp(file), "[Global]\r\nProductName=Frostwick\r\nCOMPANY=18\r\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file left behind";
}

TEST_F(TempFolder, FailingWriteKeepsValueInMemory) {
    const fs::path blocker = dir_ / "not-a-folder";
    spit(blocker, "x");
    // A missing file under a path whose parent is a regular file still counts as loaded, as an
    // empty file.
    fw::IniFile ini(blocker / "frostwick.ini");
    EXPECT_TRUE(ini.loaded());
    EXPECT_FALSE(fw::writeIniString("Global", "ProductName", &ini, "Kept"));
    EXPECT_EQ(fw::readIniString("Global", "ProductName", &ini, "Frostwick"), "Kept");
    std::string why;
    // save reports its reason through the out-parameter.
    EXPECT_FALSE(ini.save(&why));
    EXPECT_FALSE(why.empty());
}

TEST_F(TempFolder, UnreadableFileIsNeverOverwritten) {
    // A folder where the file should be: it exists but cannot be read as settings.
    const fs::path file = dir_ / "frostwick.ini";
    // The directory stands where the file should be, so loading fails and no write may replace it.
    fs::create_directory(file);
    fs::path inside = file / "keep.txt";
    spit(inside, "precious");
    fw::IniFile ini(file);
    EXPECT_FALSE(ini.loaded());
    EXPECT_FALSE(fw::writeIniString("Global", "A", &ini, "1"));
    EXPECT_EQ(fw::readIniString("Global", "A", &ini, ""), "1");
    EXPECT_EQ(slurp(inside), "precious");
}

TEST_F(TempFolder, AbsentObjectUsesProgramFolderIniForOneCall) {
    const fs::path programIni = dir_ / "frostwick.ini";
    EXPECT_EQ(fw::readIniString("Global", "ProductName", nullptr, "Frostwick"), "Frostwick");
    // With no object and no program path, reads give the default and writes fail.
    EXPECT_FALSE(fw::writeIniString("Global", "ProductName", nullptr, "x")) << "no file set yet";

    fw::setProgramIniPath(programIni);
    EXPECT_TRUE(fw::writeIniBool("Global", "Flag", nullptr, true));
    EXPECT_TRUE(fw::writeIniString("Global", "ProductName", nullptr, "Seeded"));
    // The file is new, so it is written with "\n" endings. Each nullptr call works on the file
    // directly.
    EXPECT_EQ(slurp(programIni), "[Global]\nFlag=1\nProductName=Seeded\n");
    EXPECT_TRUE(fw::readIniBool("Global", "Flag", nullptr, false));
    EXPECT_EQ(fw::readIniString("global", "productname", nullptr, ""), "Seeded");
}

TEST(IniStore, TypedReadsFallBackToDefault) {
    fw::IniFile ini;
    ini.parse("[G]\nI1= 42 \nI2=-7\nI3=$FF\nI4=0x10\nI5=12abc\nI6=\nI7=99999999999\n"
              "I8=$FFFFFFFF\nI9=-2147483648\nB1=1\nB2=0\nB3=TRUE\nB4=false\nB5=yes\nB6=2\n");
    const std::pair<const char*, int> ints[] = {
        {"I1", 42}, {"I2", -7}, {"I3", 255}, {"I4", 16},          {"I5", -1},
        {"I6", -1}, {"I7", -1}, {"I8", -1},  {"I9", -2147483648}, {"missing", -1}};
    for (const auto& [key, expected] : ints)
        EXPECT_EQ(fw::readIniInteger("G", key, &ini, -1), expected) << key;
    // Reading with default 3 shows that "12abc" yields the default, not the parsed prefix 12.
    EXPECT_EQ(fw::readIniInteger("G", "I5", &ini, 3), 3);

    const std::tuple<const char*, bool, bool> bools[] = {
        {"B1", false, true}, {"B2", true, false},  {"B3", false, true}, {"B4", true, false},
        {"B5", true, true},  {"B5", false, false}, {"B6", false, true}, {"none", true, true}};
    for (const auto& [key, def, expected] : bools)
        EXPECT_EQ(fw::readIniBool("G", key, &ini, def), expected) << key << " default " << def;

    fw::writeIniBool("G", "B1", &ini, false);
    fw::writeIniInteger("G", "I2", &ini, -123);
    EXPECT_EQ(ini.value("G", "B1"), "0");
    EXPECT_EQ(fw::readIniInteger("G", "I2", &ini, 0), -123);
}

} // namespace
