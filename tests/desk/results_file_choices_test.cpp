// What the window does with the files the user hands it: the file a drop reloads, the command
// line's file and conversion, and the save check's answer to the options.
#include "desk/results_file_choices.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace fw::desk;

namespace {

// Real files are made in a temporary folder because the drop check looks at the disk as well as
// the name. "SECOND.SAV" counts despite its upper-case suffix, while "notes.txt" never does.
TEST(ResultsFileChoices, ADropReloadsItsLastResultsFile) {
    fw::test::TempDir dir;
    // Writing one byte makes the file exist. The lambda returns the file's full path as the
    // QString that a drop hands over.
    const auto make = [&](const char* name) {
        std::ofstream(dir.file(name)) << "x";
        return QString::fromStdString(dir.file(name).string());
    };
    const QString first = make("first.sav");
    const QString second = make("SECOND.SAV");
    const QString text = make("notes.txt");
    const QString missing = QString::fromStdString(dir.file("gone.sav").string());
    // The name has the results suffix, but the next line creates it as a directory, so only a
    // check on the disk can reject it.
    const QString folder = QString::fromStdString(dir.file("folder.sav").string());
    std::filesystem::create_directory(dir.file("folder.sav"));

    EXPECT_EQ(droppedResultsFile({first, second, text}), second) << "the last one, any case";
    // Here "first" comes after "second", so it is expected: the last existing results file wins,
    // and the missing file and the folder after it are skipped.
    EXPECT_EQ(droppedResultsFile({second, first, missing, folder}), first)
        << "a missing file or a folder is passed over";
    // A drop with no results file in it gives an empty string, the same as an empty drop.
    EXPECT_EQ(droppedResultsFile({text}), QString());
    EXPECT_EQ(droppedResultsFile({}), QString());
}

TEST(ResultsFileChoices, TheCommandLineNamesAFileAndMayConvertIt) {
    // The arguments arrive split at blanks and are expected back joined by single spaces into one
    // path.
    const CommandLineOpen plain = commandLineOpen({"/data/cold", "room.sav"});
    EXPECT_FALSE(plain.convert);
    EXPECT_EQ(plain.file, "/data/cold room.sav") << "words joined by blanks";

    // "/o", in either case, as the first word sets convert and is kept out of the file name.
    for (const char* flag : {"/o", "/O"}) {
        const CommandLineOpen convert = commandLineOpen({flag, "/data/Cold", "Room.SAV"});
        EXPECT_TRUE(convert.convert) << flag;
        EXPECT_EQ(convert.file, "/data/Cold Room.SAV");
        // csvFile swaps the ".SAV" ending for ".csv" and keeps the rest of the name's case.
        EXPECT_EQ(convert.csvFile(), "/data/Cold Room.csv");
    }
    EXPECT_EQ(commandLineOpen({"/o"}).file, QString()) << "nothing named";
    EXPECT_EQ(commandLineOpen({}).file, QString());
    EXPECT_FALSE(commandLineOpen({"/x", "a.sav"}).convert);
}

TEST(ResultsFileChoices, SaveCheckFollowsTheAutoSaveOption) {
    // For unsaved results, option 1 gives Save, option 2 gives Ask, and 0, 3 and -1 give Nothing;
    // once saved, options 0 to 2 all give Nothing.
    EXPECT_EQ(saveCheck(false, 1), SaveCheck::Save);
    EXPECT_EQ(saveCheck(false, 2), SaveCheck::Ask);
    for (int option : {0, 3, -1})
        EXPECT_EQ(saveCheck(false, option), SaveCheck::Nothing) << option;
    for (int option : {0, 1, 2})
        EXPECT_EQ(saveCheck(true, option), SaveCheck::Nothing) << "saved already";
}

TEST(ResultsFileChoices, TextExportIsNamedBesideTheResultsFile) {
    EXPECT_EQ(textExportName("/data/0001.sav"), "/data/0001.txt");
    EXPECT_EQ(textExportName("/data/a.SAV"), "/data/a.txt");
    // A name without the ".sav" ending, such as "ab", gives an empty string.
    EXPECT_EQ(textExportName("ab"), QString());
}

} // namespace
