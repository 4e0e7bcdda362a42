/*
 * Pure listing logic behind the Home tab's file list, with no widget involved.
 * `searchResultsFiles` walks one folder, keeps the names that match the pattern built by
 * `namePattern`, using `wildcardMatch`, and the times inside the range. It gives each file a name
 * from `listedName`, sorts by path and then calls `sortResults`. `sortResults` uses a stable sort,
 * so entries with equal keys stay in path order. The order enum pairs each column with its
 * ascending and descending order; `columnOfOrder`, `isDescending` and `orderForHeaderClick`
 * translate between the two.
 */
#include "app/file_list_model.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <numeric>

namespace fw::app {

QStringList fileSortCaptions() {
    return {"Date (Oldest first)", "Date (Newest first)", "Name (A-Z)",
            "Name (Z-A)",          "File Name (A-Z)",     "File Name (Z-A)"};
}

FileListColumn columnOfOrder(FileSortOrder order) {
    switch (order) {
    case FileSortOrder::DateOldestFirst:
    case FileSortOrder::DateNewestFirst:
        return FileListColumn::Date;
    case FileSortOrder::NameAZ:
    case FileSortOrder::NameZA:
        return FileListColumn::Name;
    case FileSortOrder::FileNameAZ:
    case FileSortOrder::FileNameZA:
        return FileListColumn::FileName;
    }
    // Reached only for a value outside the enumerators.
    return FileListColumn::Date;
}

bool isDescending(FileSortOrder order) {
    return order == FileSortOrder::DateNewestFirst || order == FileSortOrder::NameZA ||
           order == FileSortOrder::FileNameZA;
}

// Example: clicking Name while sorted `NameAZ` gives `NameZA`, and clicking again gives `NameAZ`.
// Clicking Date while sorted `NameZA` starts over at `DateOldestFirst`.
FileSortOrder orderForHeaderClick(FileListColumn column, FileSortOrder current) {
    FileSortOrder first = FileSortOrder::DateOldestFirst;
    switch (column) {
    case FileListColumn::Date:
        first = FileSortOrder::DateOldestFirst;
        break;
    case FileListColumn::Name:
        first = FileSortOrder::NameAZ;
        break;
    case FileListColumn::FileName:
        first = FileSortOrder::FileNameAZ;
        break;
    }
    // Each column's two orders sit next to each other: first, then its reverse.
    if (current == first) return static_cast<FileSortOrder>(static_cast<int>(first) + 1);
    return first;
}

namespace {

// A whole number as a classic integer conversion accepts it: an optional sign and decimal
// digits, within 32 bits.
bool isInteger(QStringView text) {
    // The sign is skipped only for the digit check, so "+" or "-" alone leaves no digits and
    // fails.
    const QStringView digits =
        (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) ? text.mid(1) : text;
    if (digits.isEmpty()) return false;
    for (QChar c : digits)
        if (c < '0' || c > '9') return false;
    bool ok = false;
    (void)text.toInt(&ok, 10);
    return ok;
}

} // namespace

QString listedName(const QString& fileName) {
    // Up to 4 characters are dropped whatever the extension is, so a name of 4 characters or fewer
    // lists as empty.
    QString name = fileName.chopped(std::min<qsizetype>(4, fileName.size()));
    const qsizetype space = name.indexOf(' ');
    // `space > 0` keeps names that start with a space. Example: "-5 Cold room.sav" lists as "Cold
    // room", while "Fridge 3.sav" keeps "Fridge 3" because "Fridge" is not a number.
    if (space > 0 && isInteger(QStringView(name).left(space))) name = name.mid(space + 1);
    return name;
}

QString namePattern(const QString& nameFilter) {
    // The filter goes in unescaped, so any "*" or "?" it holds act as wildcards.
    return nameFilter.isEmpty() ? QStringLiteral("*.sav") : "*" + nameFilter + "*.sav";
}

// The match is greedy and backtracks only to the most recent "*". Trace of "*.sav" against
// "a.SAV": the "*" is noted at n=0; '.' does not match 'a', so the star takes 'a' and matching
// resumes at n=1. Then ".", "s", "a", "v" match case-folded, and p reaches the end: true.
bool wildcardMatch(QStringView pattern, QStringView name) {
    const auto same = [](QChar a, QChar b) {
        return a == b || a.toCaseFolded() == b.toCaseFolded();
    };
    qsizetype p = 0, n = 0;
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // Let the last "*" take one more character and try again from there.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder, so "ab*" matches "ab" and an empty name matches
    // only an all-star pattern.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<FileSearchResult> searchResultsFiles(const FileSearch& search) {
    std::vector<FileSearchResult> found;
    // No folder means no list, never the files of whatever folder the program runs in.
    if (search.folder.isEmpty()) return found;
    QString folder = search.folder;
    // The separator is added only for the paths built from the folder; the iterator is given the
    // folder as it was passed.
    if (!folder.endsWith('/') && !folder.endsWith('\\')) folder += '/';
    const QString pattern = namePattern(search.nameFilter);

    // `Files` leaves out directories, including ones named like results files, while `Hidden`
    // keeps hidden files. The iterator does not recurse.
    QDirIterator it(search.folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!wildcardMatch(pattern, name)) continue;
        const QDateTime written = it.fileInfo().lastModified();
        // Both bounds are exclusive: a file written exactly at `from` or `to` is not listed, and
        // neither is one with an invalid time.
        if (!written.isValid() || !(written > search.from) || !(written < search.to)) continue;
        found.push_back({written, listedName(name), folder + name});
    }
    // Directory order differs between file systems: find files in file-name order so that the
    // list (and its ties) come out the same everywhere.
    std::sort(found.begin(), found.end(), [](const FileSearchResult& a, const FileSearchResult& b) {
        return a.fileName < b.fileName;
    });
    sortResults(found, search.order);
    return found;
}

// An index array is sorted rather than the entries themselves; the entries are then moved into
// their new order once.
void sortResults(std::vector<FileSearchResult>& entries, FileSortOrder order) {
    const bool descending = isDescending(order);
    std::vector<std::size_t> index(entries.size());
    std::iota(index.begin(), index.end(), std::size_t{0});

    switch (columnOfOrder(order)) {
    case FileListColumn::Date: {
        // Compare plain numbers: turning a local time into an instant for every comparison
        // would cost more than the whole listing.
        std::vector<qint64> key(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            key[i] = entries[i].date.toMSecsSinceEpoch();
        // Each time is converted to milliseconds once, and the comparisons run on those plain
        // numbers.
        std::stable_sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) {
            return descending ? key[b] < key[a] : key[a] < key[b];
        });
        break;
    }
    case FileListColumn::Name:
    case FileListColumn::FileName: {
        const bool byName = columnOfOrder(order) == FileListColumn::Name;
        const auto text = [&](std::size_t i) -> const QString& {
            return byName ? entries[i].name : entries[i].fileName;
        };
        std::stable_sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) {
            // A case-sensitive compare goes by UTF-16 code, so "Zebra" sorts before "apple".
            return descending ? QString::compare(text(b), text(a), Qt::CaseSensitive) < 0
                              : QString::compare(text(a), text(b), Qt::CaseSensitive) < 0;
        });
        break;
    }
    }

    std::vector<FileSearchResult> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : index)
        sorted.push_back(std::move(entries[i]));
    // Every entry was moved into `sorted`, and this replaces the moved-from vector wholesale.
    entries = std::move(sorted);
}

} // namespace fw::app
