/*
 * Finds the language and help folders. Files beside the program, as in a build, win over the
 * installed share folder derived from the program's folder.
 */
#include "app/shared_data.h"

#include <QDir>
#include <QFileInfo>

namespace fw::app {

namespace {

bool hasLanguageFiles(const QString& folder) {
    return QFileInfo(QDir(folder).filePath("English.ini")).isFile();
}

} // namespace

QString installedDataFolder(const QString& programFolder) {
    // cleanPath folds the "..": a program in /usr/bin gives /usr/share/frostwick.
    return QDir::cleanPath(programFolder + "/../share/frostwick");
}

QString shippedLanguageFolder(const QString& programFolder) {
    if (hasLanguageFiles(programFolder)) return programFolder;
    const QString installed = installedDataFolder(programFolder) + "/lang";
    // Only English.ini is probed; when neither place has it, the program's folder is returned
    // anyway.
    return hasLanguageFiles(installed) ? installed : programFolder;
}

QString shippedHelpFolder(const QString& programFolder) {
    const QString beside = programFolder + "/help";
    if (QFileInfo(beside).isDir()) return beside;
    return installedDataFolder(programFolder) + "/help";
}

} // namespace fw::app
