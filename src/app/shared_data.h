#pragma once
// Where the program's data files are. In a build they sit beside the program (<build>/bin);
// installed, the program is <prefix>/bin/frostwick and its data is in <prefix>/share/frostwick
// (lang/, reports/, help/).

#include <QString>

namespace fw::app {

// <prefix>/share/frostwick for a program in <prefix>/bin (whether it exists or not).
QString installedDataFolder(const QString& programFolder);

// The folder holding the language files (English.ini, ...): the program's own folder when
// they are there, else the installed lang/ folder when they are there, else the program's
// own folder.
QString shippedLanguageFolder(const QString& programFolder);

// The folder of the help pages: help/ beside the program when it is there, else the installed
// help/ folder (whether it exists or not).
QString shippedHelpFolder(const QString& programFolder);

} // namespace fw::app
