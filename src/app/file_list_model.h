#pragma once
// The list of saved results files in the data folder: which files it shows (name filter, date
// range) and in which order. Plain logic over Qt Core types, tested without a window; the
// Home tab's file list widget only shows what this finds.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace fw::app {

// One listed results file.
struct FileSearchResult {
    QDateTime date;   // the file's last-write time
    QString name;     // shown name: file name without ".sav" and without a leading number
    QString fileName; // full path
};

// The orders of the "Sort by" list (cbSort), in its order.
enum class FileSortOrder {
    DateOldestFirst = 0, // "Date (Oldest first)"
    DateNewestFirst = 1, // "Date (Newest first)" (the default)
    NameAZ = 2,          // "Name (A-Z)"
    NameZA = 3,          // "Name (Z-A)"
    FileNameAZ = 4,      // "File Name (A-Z)"
    FileNameZA = 5,      // "File Name (Z-A)"
};

// The captions of the orders, in list order (not yet translated).
QStringList fileSortCaptions();

// The columns of the list.
enum class FileListColumn { Date = 0, Name = 1, FileName = 2 };

// The order a click on a column header picks: that column's first order (oldest first, A-Z);
// a second click on the column already sorted that way turns the order round.
FileSortOrder orderForHeaderClick(FileListColumn column, FileSortOrder current);
// The column an order sorts by and whether it runs downwards (newest first, Z-A).
FileListColumn columnOfOrder(FileSortOrder order);
bool isDescending(FileSortOrder order);

// The shown name of a results file name: the last 4 characters (".sav") go, and when the name
// has a space and the part before the first space is a whole number, that part and the space
// go too ("0012 Fridge 3.sav" is listed as "Fridge 3").
QString listedName(const QString& fileName);

// The file-name pattern of a name filter: "*" + filter + "*.sav", or "*.sav" with no filter.
QString namePattern(const QString& nameFilter);
// Matches a file name against a pattern of "*" (any run) and "?" (one character), case-blind
// as the usual desktop file systems compare names.
bool wildcardMatch(QStringView pattern, QStringView name);

struct FileSearch {
    QString folder;     // the data folder
    QString nameFilter; // part of the name; may hold "*" and "?"
    QDateTime from;     // files written after this time ...
    QDateTime to;       // ... and before this one are listed
    FileSortOrder order = FileSortOrder::DateNewestFirst;
};

// The results files of the folder that match the filter and lie strictly inside the date
// range, in the chosen order. Only the folder itself is looked at (never a sub-folder, and the
// filter can never lead out of it); folders named like results files are skipped.
std::vector<FileSearchResult> searchResultsFiles(const FileSearch& search);

// Puts `entries` into `order`. Equal entries keep their present order; the search finds files
// in file-name order, so equal entries stay in file-name order. Names compare case-sensitively,
// by character code.
void sortResults(std::vector<FileSearchResult>& entries, FileSortOrder order);

} // namespace fw::app
