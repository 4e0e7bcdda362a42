/*
 * Small helpers that turn what the user hands the window (dropped paths, command-line words, the
 * save state and option, a results file name) into the window's choices.
 */
#include "desk/results_file_choices.h"

#include <QFileInfo>

namespace fw::desk {

QString droppedResultsFile(const QStringList& files) {
    QString chosen;
    for (const QString& f : files)
        if (f.toLower().endsWith("sav") && QFileInfo(f).isFile()) chosen = f;
    return chosen;
}

QString CommandLineOpen::csvFile() const {
    QString target = file;
    // Every ".sav" in the path is replaced, in any case: "A.SAV" gives "A.csv".
    target.replace(".sav", ".csv", Qt::CaseInsensitive);
    return target;
}

CommandLineOpen commandLineOpen(const std::vector<std::string>& words) {
    CommandLineOpen open;
    if (words.empty()) return open;
    std::size_t first = 0;
    // Only the first word is tested, exactly "/o" or "/O": {"/o", "My", "Run.sav"} gives convert
    // true and file "My Run.sav".
    open.convert = words[0] == "/o" || words[0] == "/O";
    if (open.convert) first = 1;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (!open.file.isEmpty()) open.file += ' ';
        open.file += QString::fromStdString(words[i]);
    }
    return open;
}

SaveCheck saveCheck(bool saved, int autoSaveOption) {
    if (saved) return SaveCheck::Nothing;
    switch (autoSaveOption) {
    case 1:
        return SaveCheck::Save;
    case 2:
        return SaveCheck::Ask;
    default:
        return SaveCheck::Nothing;
    }
}

QString textExportName(const QString& resultsFile) {
    if (resultsFile.size() < 3) return {};
    // "run.sav" (7 characters) keeps "run." and gives "run.txt".
    return resultsFile.left(resultsFile.size() - 3) + "txt";
}

} // namespace fw::desk
