#pragma once
// The data folder results files are saved in, and the folder chores around it: making a
// whole folder path, testing that files can be written there, and the "[MyDocuments]"
// placeholder a stored location may hold.

#include <filesystem>
#include <string>
#include <string_view>

namespace fw {

class IniFile;

// The placeholder a stored location may contain for the user's documents folder.
inline constexpr std::string_view kMyDocumentsToken = "[MyDocuments]";

// `location` with every "[MyDocuments]" (any case) replaced by `documents` and one separator.
// A separator ("/" or "\") right after the placeholder is dropped, so "[MyDocuments]\Frostwick"
// and "[MyDocuments]Frostwick" both name the Frostwick folder inside the documents folder.
std::string expandMyDocuments(std::string_view location, std::string_view documents);

// The data folder: the options' Location (section FormControl) with "[MyDocuments]" replaced;
// the documents folder itself when no location is stored.
std::string resolveDataFolder(const IniFile* settings, std::string_view documents);

// `folder` ending in one separator ("/" added unless it already ends in "/" or "\").
std::string withTrailingSeparator(std::string folder);

// Makes every missing folder along `dir`, from the left. False at the first folder that cannot
// be made (or when a part of the path is a file, or the path is empty); true when the whole
// path exists as a folder at the end.
bool createFullDirectory(const std::filesystem::path& dir);

// True when a file can be created, written, closed and deleted in `directory`. The test file
// is "test.txt", or "test<n>.txt" when that name is taken: a file of the user's is never
// overwritten or deleted, and nothing is left behind.
bool testFileLocation(const std::filesystem::path& directory);

} // namespace fw
