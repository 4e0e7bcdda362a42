#pragma once
// What the window does with results files the user hands it: the file a drop reloads, the
// command line's file and conversion, the save check before results in memory are replaced, and
// the names of the files written beside a results file.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace fw::desk {

// The results file a drop reloads: the last of `files` whose name ends in "sav" (any case) and
// which is a file. Empty: nothing to reload.
QString droppedResultsFile(const QStringList& files);

// The command line's words: "/o" (or "/O") first converts; the other words joined by blanks
// name a file to reload.
struct CommandLineOpen {
    QString file;         // empty: none named
    bool convert = false; // the readings written as a spreadsheet text file, then the program ends
    // The conversion's file: the results file's name with ".csv" for ".sav".
    QString csvFile() const;
};
CommandLineOpen commandLineOpen(const std::vector<std::string>& words);

// Before results in memory are replaced: nothing when they were saved, else as the option
// OptAutoSave says (1 save, 2 ask; anything else nothing).
enum class SaveCheck { Nothing, Save, Ask };
SaveCheck saveCheck(bool saved, int autoSaveOption);

// The text export written beside a results file: its name with "txt" for its last three
// letters; empty for a name too short to have them.
QString textExportName(const QString& resultsFile);

} // namespace fw::desk
